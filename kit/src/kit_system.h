// What the kit's start-up asks of the operating system beyond sound output,
// one implementation per platform. Called once by KitInit.
#pragma once

#include <windows.h>

namespace kit {

// Windows: initialises COM on the calling thread, sets the finest system timer
// resolution for the run (given back at exit) and brings the window to the
// top once. Linux: nothing to do. False only when COM cannot be initialised.
bool KitSystemStart(HWND window);

}  // namespace kit
