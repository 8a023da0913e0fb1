// What the kit's start-up asks of the operating system beyond sound output,
// one implementation per platform. Called once by KitInit.
#pragma once

#include <windows.h>

namespace kit {

// What the start-up keeps for the run, a member of KitState.
struct SystemState {
    unsigned timerPeriod = 0;  // Windows: the period set, handed back at exit; 0 when none
};

// Windows: initialises COM on the calling thread, sets the finest system timer
// resolution for the run (given back at exit) and brings the window to the
// top once. Linux: nothing to do. False only when COM cannot be initialised.
bool KitSystemStart(HWND window, SystemState* state);

}  // namespace kit
