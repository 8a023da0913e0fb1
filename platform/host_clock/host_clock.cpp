// The host's clock and sleeps on Linux: the monotonic clock in milliseconds,
// and sleeps that end on its ticks, optionally watching a descriptor
// meanwhile (platform/sleep_watch.h, for the SDL host's X11 server). Shared
// by the SDL host and the benchmarks' null host.
#include <poll.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/host.h"
#include "platform/sleep_watch.h"

namespace {

constexpr int64_t kNanosecondsPerMillisecond = 1000000;
constexpr int64_t kNanosecondsPerSecond = 1000000000;
// The least timer slack the kernel takes: by default a sleep may end up to
// 50 us after its deadline, so that timers can be served together; a frame
// waits for the end of each 1 ms sleep.
constexpr unsigned long kLeastTimerSlackNs = 1;

enum class SleepVerdict {
    Unknown,  // no sleep since the last question, or nothing watched
    NoInput,  // the last sleep ended with nothing to read
    Input,    // something came to read during the last sleep
};

// The clock's state, written and read on the game's one thread.
struct ClockState {
    int watched = -1;  // set by WatchDuringSleeps; -1: sleeps watch nothing
    SleepVerdict lastSleep = SleepVerdict::Unknown;  // set by a watched sleep, taken by DescriptorMayHaveInput
    bool slackAsked = false;  // the least timer slack asked for (once: a refusal stands)
};
ClockState g_clock;

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * kNanosecondsPerSecond + now.tv_nsec;
}

timespec ToTimespec(int64_t nanoseconds) {
    return timespec{static_cast<time_t>(nanoseconds / kNanosecondsPerSecond),
                    static_cast<long>(nanoseconds % kNanosecondsPerSecond)};
}

void SleepUntil(int64_t wakeNs) {
    const timespec wake = ToTimespec(wakeNs);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

// Waits on the watched descriptor until wakeNs (nowNs: the time read just
// before); input does not cut the sleep short (Sleep keeps its length), it is
// only noted.
SleepVerdict SleepWatching(int64_t nowNs, int64_t wakeNs) {
    pollfd watched{g_clock.watched, POLLIN, 0};
    for (int64_t left = wakeNs - nowNs;; left = wakeNs - MonotonicNanoseconds()) {
        if (left <= 0) return SleepVerdict::NoInput;
        const timespec timeout = ToTimespec(left);
        const int ready = ppoll(&watched, 1, &timeout, nullptr);
        if (ready > 0) {
            SleepUntil(wakeNs);
            return SleepVerdict::Input;
        }
        if (ready == 0) return SleepVerdict::NoInput;
        if (errno != EINTR) {
            SleepUntil(wakeNs);
            return SleepVerdict::Unknown;
        }
    }
}

}  // namespace

void WatchDuringSleeps(int descriptor) { g_clock.watched = descriptor; }

bool DescriptorMayHaveInput(int descriptor) {
    const SleepVerdict verdict = g_clock.lastSleep;
    g_clock.lastSleep = SleepVerdict::Unknown;
    if (verdict != SleepVerdict::Unknown) return verdict == SleepVerdict::Input;
    pollfd asked{descriptor, POLLIN, 0};
    return poll(&asked, 1, 0) != 0;
}

// Called by timeGetTime; wraps at 2^32 as the Windows count does.
uint32_t HostMilliseconds() {
    return static_cast<uint32_t>(MonotonicNanoseconds() / kNanosecondsPerMillisecond);
}

// Called by Sleep. Wakes on a tick of HostMilliseconds' clock, as Windows'
// Sleep wakes on a timer tick: Sleep(1) ends the moment the millisecond count
// moves on, so the frame loop sees a due frame within a tick, not a tick plus
// the sleep.
void HostSleep(uint32_t milliseconds) {
    // Slack is the calling thread's own; the game sleeps on its one thread.
    if (!g_clock.slackAsked) {
        prctl(PR_SET_TIMERSLACK, kLeastTimerSlackNs);
        g_clock.slackAsked = true;
    }
    const int64_t nowNs = MonotonicNanoseconds();
    const int64_t wakeNs = (nowNs / kNanosecondsPerMillisecond + milliseconds) * kNanosecondsPerMillisecond;
    if (g_clock.watched < 0) {
        SleepUntil(wakeNs);
        return;
    }
    g_clock.lastSleep = SleepWatching(nowNs, wakeNs);
}
