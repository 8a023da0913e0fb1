// Linux stand-in for the multimedia timer's clock, which the frame clock
// reads. (The timer-period requests are the Windows kit's alone: Linux sleeps
// are already fine-grained.)
#pragma once

#include <windows.h>

// Milliseconds since an arbitrary start, as an unsigned 32-bit count that
// wraps after about 49.7 days. Called by the frame loop on every iteration.
DWORD timeGetTime();
