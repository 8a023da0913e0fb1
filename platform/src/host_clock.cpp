// The host's clock and sleeps on Linux: the monotonic clock in milliseconds,
// and sleeps that end on its ticks. Shared by the SDL host and the
// benchmarks' display-less host.
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/host.h"

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;

int64_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * kMillisecondsPerSecond + now.tv_nsec / kNanosecondsPerMillisecond;
}

}  // namespace

// Called by timeGetTime; wraps at 2^32 as the Windows count does.
uint32_t HostMilliseconds() { return static_cast<uint32_t>(MonotonicMilliseconds()); }

// Called by Sleep. Wakes on a tick of HostMilliseconds' clock, as Windows'
// Sleep wakes on a timer tick: Sleep(1) ends the moment the millisecond count
// moves on, so the frame loop sees a due frame within a tick, not a tick plus
// the sleep.
void HostSleep(uint32_t milliseconds) {
    const int64_t wakeMs = MonotonicMilliseconds() + milliseconds;
    timespec wake{};
    wake.tv_sec = static_cast<time_t>(wakeMs / kMillisecondsPerSecond);
    wake.tv_nsec = static_cast<long>((wakeMs % kMillisecondsPerSecond) * kNanosecondsPerMillisecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}
