// Linux stand-in for the multimedia timer that the frame clock and the audio
// kit use.
#pragma once

#include <windows.h>

typedef UINT MMRESULT;
#define TIMERR_NOERROR 0

// Milliseconds since an arbitrary start, as an unsigned 32-bit count that
// wraps after about 49.7 days. Called by the frame loop on every iteration.
DWORD timeGetTime();

// Timer resolution requests. Linux sleeps are already fine-grained, so these
// only keep the call balanced. Called by the audio kit at start-up and exit.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
