// The Linux process entry: hands over to the game's WinMain as Windows would.
#include <windows.h>

namespace {

// Stands for the executable's module; only its identity matters, as nothing
// looks inside a module handle here.
char g_moduleIdentity;
char g_emptyCommandLine[] = "";

}  // namespace

int main(int, char**) {
    return WinMain(reinterpret_cast<HINSTANCE>(&g_moduleIdentity), nullptr, g_emptyCommandLine, SW_SHOWDEFAULT);
}
