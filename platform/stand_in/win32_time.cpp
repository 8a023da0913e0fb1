// Win32 and multimedia-timer stand-ins: Sleep and timeGetTime.
#include "platform/host.h"
#include <mmsystem.h>
#include <windows.h>

// Called by the frame loop when no frame is due, and by GetMessage.
void Sleep(DWORD milliseconds) { HostSleep(milliseconds); }

// Called by the frame loop on every iteration; wraps at 2^32 as on Windows.
DWORD timeGetTime() { return HostMilliseconds(); }
