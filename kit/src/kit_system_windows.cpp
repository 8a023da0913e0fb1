// What the kit's start-up asks of Windows beyond sound output: COM on the
// calling thread, the finest timer resolution for the run, and the window
// brought to the top once.
#include "kit_system.h"

#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>

#include <cstdlib>

#include "kit_state.h"

namespace {

// Hands back the period KitSystemStart set (kept in KitState), when the
// process exits.
void EndTimerPeriod() {
    kit::KitAccess kit;
    if (kit->system.timerPeriod != 0) timeEndPeriod(kit->system.timerPeriod);
}

}  // namespace

// Called once by KitInit on the program's thread. COM already running on this
// thread in another mode still serves, so only a real failure is reported.
bool kit::KitSystemStart(HWND window, SystemState* state) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) return false;

    TIMECAPS caps{};
    if (state->timerPeriod == 0 && timeGetDevCaps(&caps, sizeof(caps)) == MMSYSERR_NOERROR &&
        timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR) {
        state->timerPeriod = caps.wPeriodMin;
        std::atexit(EndTimerPeriod);
    }

    if (window) SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
}
