// Entering the game's WinMain with the arguments Windows would pass.
#include "platform/entry.h"

#include <windows.h>

namespace {

// Stands for the executable's module; only its identity matters, as nothing
// looks inside a module handle here.
char g_moduleIdentity;
char g_emptyCommandLine[] = "";

}  // namespace

int EnterWinMain() {
    return WinMain(reinterpret_cast<HINSTANCE>(&g_moduleIdentity), nullptr, g_emptyCommandLine, SW_SHOWDEFAULT);
}
