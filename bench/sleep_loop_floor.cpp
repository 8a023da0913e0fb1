// The floor under the game's CPU figures: a loop that does nothing but what
// the frame loop does between frames, the host's 1 ms sleep (watching a
// descriptor, as the SDL host's sleeps watch the display connection) and a
// clock reading, for a given number of seconds. Prints the share of a core
// it used.
//
// Usage: sleep_loop_floor SECONDS
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/host.h"
#include "platform/sleep_watch.h"

namespace {

constexpr uint32_t kMillisecondsPerSecond = 1000;
constexpr double kMicrosecondsPerSecond = 1e6;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / kMicrosecondsPerSecond;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: sleep_loop_floor SECONDS\n");
        return EXIT_FAILURE;
    }
    int quiet[2];
    if (pipe(quiet) != 0) return EXIT_FAILURE;
    WatchDuringSleeps(quiet[0]);  // nothing is ever written: every sleep runs its length
    const uint32_t span = static_cast<uint32_t>(seconds * kMillisecondsPerSecond);
    const double cpuAtStart = CpuSeconds();
    const uint32_t start = HostMilliseconds();
    uint32_t passes = 0;
    while (HostMilliseconds() - start < span) {
        HostSleep(1);
        ++passes;
    }
    const double elapsed = static_cast<double>(HostMilliseconds() - start) / kMillisecondsPerSecond;
    std::printf("cpu_share %.6f\npasses %u\n", (CpuSeconds() - cpuAtStart) / elapsed, passes);
    return EXIT_SUCCESS;
}
