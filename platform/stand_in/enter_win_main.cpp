// Entering the game's WinMain with the arguments Windows would pass.
#include "platform/entry.h"

#include <windows.h>

#include "win32_state.h"

int EnterWinMain() {
    win32::ModuleState& module = win32::State().module;
    return WinMain(reinterpret_cast<HINSTANCE>(&module.identity), nullptr, module.emptyCommandLine, SW_SHOWDEFAULT);
}
