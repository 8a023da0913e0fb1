// The frame schedule. Frame n is due n * 1000 / 60 ms after the schedule's
// start, compared in whole numbers so the 16 2/3 ms period never drifts:
// three frames take exactly 50 ms. The millisecond count wraps at 2^32, so
// elapsed time grows by the unsigned difference between readings.
#include "app/frame_clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

constexpr int64_t kMsPerSecond = 1000;

DWORD g_lastClockReading = 0;  // last timeGetTime value seen
int64_t g_elapsedMs = 0;       // since the schedule started
int64_t g_framesScheduled = 0; // frames rendered since the schedule started

}  // namespace

void StartFrameClock() {
    g_lastClockReading = timeGetTime();
    g_elapsedMs = 0;
    g_framesScheduled = 0;
}

bool IsFrameDue() {
    const DWORD now = timeGetTime();
    g_elapsedMs += static_cast<DWORD>(now - g_lastClockReading);
    g_lastClockReading = now;

    // How far the clock is past the next frame's due time, in 1/60 ms.
    const int64_t lag = g_elapsedMs * kFramesPerSecond - g_framesScheduled * kMsPerSecond;
    if (lag > kMaxCatchUpMs * kFramesPerSecond) {
        g_elapsedMs = 0;
        g_framesScheduled = 0;
        return true;
    }
    return lag >= 0;
}

void AdvanceFrameSchedule() { ++g_framesScheduled; }
