// Win32 and multimedia-timer stand-ins: Sleep, timeGetTime and the timer
// resolution requests.
#include "platform/host.h"
#include <mmsystem.h>
#include <windows.h>

// Called by the frame loop when no frame is due, and by GetMessage.
void Sleep(DWORD milliseconds) { HostSleep(milliseconds); }

// Called by the frame loop on every iteration; wraps at 2^32 as on Windows.
DWORD timeGetTime() { return HostMilliseconds(); }

// Called by the audio kit at start-up and exit. Host sleeps are already
// fine-grained, so there is nothing to change.
MMRESULT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT) { return TIMERR_NOERROR; }
