// What the game loop's clock and sleeps give on this system, with nothing
// drawn: how long Sleep(1) sleeps, how often timeGetTime moves on, and how
// late the loop's own way of waiting (Sleep(1) until timeGetTime reaches the
// frame's due millisecond) wakes against the exact 60 Hz schedule. The floor
// under the game's frame lateness, at the kit's finest timer period or at
// the system's default.
//
// Usage: timer_granularity finest|default
// Prints one "name value" a line (milliseconds).
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kSleeps = 1000;
constexpr DWORD kClockWatchMs = 300;
constexpr int kFrames = 600;  // ten seconds at 60 frames a second
constexpr int kFramesPerSecond = 60;
constexpr double kMsPerSecond = 1000.0;
constexpr double kP50 = 0.50;
constexpr double kP99 = 0.99;

double g_counterPerMs = 1.0;

double NowMs() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / g_counterPerMs;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void Report(const char* name, const std::vector<double>& values) {
    std::printf("%s_p50_ms %.3f\n", name, Percentile(values, kP50));
    std::printf("%s_p99_ms %.3f\n", name, Percentile(values, kP99));
    std::printf("%s_max_ms %.3f\n", name, *std::max_element(values.begin(), values.end()));
}

std::vector<double> SleepLengths() {
    std::vector<double> lengths;
    for (int i = 0; i < kSleeps; ++i) {
        const double before = NowMs();
        Sleep(1);
        lengths.push_back(NowMs() - before);
    }
    return lengths;
}

// The time between successive changes of timeGetTime's value, read without
// pause.
std::vector<double> ClockSteps() {
    std::vector<double> steps;
    DWORD last = timeGetTime();
    double lastChange = NowMs();
    const DWORD start = last;
    while (timeGetTime() - start < kClockWatchMs) {
        const DWORD now = timeGetTime();
        if (now == last) continue;
        const double at = NowMs();
        steps.push_back(at - lastChange);
        last = now;
        lastChange = at;
    }
    steps.erase(steps.begin());  // the first change ends a step begun before the watch
    return steps;
}

// The game loop's wait: frame n is due at the millisecond n * 1000 / 60
// after the start; the loop sleeps 1 ms at a time until timeGetTime reaches
// it. Lateness is against the exact schedule on the performance counter,
// anchored at the earliest frame, as the frame-pacing figures are.
std::vector<double> LoopWakeLateness() {
    const DWORD startTick = timeGetTime();
    while (timeGetTime() == startTick) {
    }
    const DWORD start = timeGetTime();
    const double startMs = NowMs();
    std::vector<double> offsets;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const DWORD due = start + static_cast<DWORD>(frame * static_cast<int>(kMsPerSecond) / kFramesPerSecond);
        while (static_cast<int>(timeGetTime() - due) < 0) Sleep(1);
        offsets.push_back(NowMs() - startMs - frame * kMsPerSecond / kFramesPerSecond);
    }
    const double earliest = *std::min_element(offsets.begin(), offsets.end());
    for (double& offset : offsets) offset -= earliest;
    return offsets;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "finest") != 0 && std::strcmp(argv[1], "default") != 0)) {
        std::fprintf(stderr, "usage: timer_granularity finest|default\n");
        return EXIT_FAILURE;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_counterPerMs = static_cast<double>(frequency.QuadPart) / kMsPerSecond;
    TIMECAPS caps{};
    timeGetDevCaps(&caps, sizeof(caps));
    const bool finest = std::strcmp(argv[1], "finest") == 0;
    if (finest) timeBeginPeriod(caps.wPeriodMin);
    std::printf("asked_timer_period_ms %u\n", finest ? caps.wPeriodMin : 0u);
    Report("sleep_1", SleepLengths());
    Report("clock_step", ClockSteps());
    Report("loop_wake_lateness", LoopWakeLateness());
    if (finest) timeEndPeriod(caps.wPeriodMin);
    return EXIT_SUCCESS;
}
