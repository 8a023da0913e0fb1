// Entering the game's WinMain with the arguments Windows would pass, once the
// stand-in's own assumption about addresses is known to hold.
#include "platform/entry.h"

#include <windows.h>

#include <cstdio>

#include "lowest_static_address.h"
#include "win32_state.h"

namespace {

// What the process ends with when the build breaks that assumption: a game
// start-up failure's code.
constexpr int kExitBrokenBuild = 1;

}  // namespace

int EnterWinMain() {
    // A class name or a resource name below 64 KiB would be taken for an
    // integer id: RegisterClassEx would refuse the game's window class with
    // a reason that points nowhere near the cause.
    if (IS_INTRESOURCE(LowestStaticAddress())) {
        std::fprintf(stderr, "sprite-demo: this build puts data below 64 KiB, where names read as resource ids\n");
        return kExitBrokenBuild;
    }
    win32::ModuleState& module = win32::State().module;
    return WinMain(reinterpret_cast<HINSTANCE>(&module.identity), nullptr, module.emptyCommandLine, SW_SHOWDEFAULT);
}
