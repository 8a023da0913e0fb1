// The process entry point on Linux: hands over to the game's WinMain, as the
// C runtime does on Windows. The command line is not passed on (the game
// ignores it).
#include <windows.h>

namespace {
// Any non-null handle serves: resources are looked up in the one table.
struct PlatformModuleTag {
} g_module;
}  // namespace

int main(int, char**) {
    char emptyCommandLine[] = "";
    return WinMain(reinterpret_cast<HINSTANCE>(&g_module), nullptr, emptyCommandLine, SW_SHOWDEFAULT);
}
