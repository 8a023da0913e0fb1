// The frame schedule. The millisecond count wraps at 2^32, so the clock keeps
// its own unwrapped time, grown by the unsigned difference between readings.
#include "app/frame_clock.h"

#include <mmsystem.h>

namespace {

DWORD g_lastClockReading = 0;  // last timeGetTime value seen
double g_clockMs = 0.0;        // unwrapped time of that reading
double g_nextFrameMs = 0.0;    // when the next frame is due, on that scale

double ReadClock() {
    const DWORD now = timeGetTime();
    g_clockMs += static_cast<double>(static_cast<DWORD>(now - g_lastClockReading));
    g_lastClockReading = now;
    return g_clockMs;
}

}  // namespace

void StartFrameClock() {
    g_lastClockReading = timeGetTime();
    g_clockMs = static_cast<double>(g_lastClockReading);
    g_nextFrameMs = g_clockMs;
}

bool IsFrameDue() {
    const double now = ReadClock();
    if (now - g_nextFrameMs > kMaxCatchUpMs) g_nextFrameMs = now;
    return now >= g_nextFrameMs;
}

void AdvanceFrameSchedule() { g_nextFrameMs += kFramePeriodMs; }
