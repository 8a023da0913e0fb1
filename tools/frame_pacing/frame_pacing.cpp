// The real game, host and kit with every presented frame timed: runs the game
// loop on the real clock for a given number of seconds after the first frame,
// then writes when each frame was shown and what the process used, and exits.
// Frames are observed through the host's present seam
// (platform/present_observer.h); the game is unchanged.
//
// Usage: frame_pacing SECONDS [TIMESTAMP_FILE]
// Prints on standard output, one "name value" a line:
//   first_present_realtime_ns  CLOCK_REALTIME of the first frame (start-up
//                              is this minus the launcher's own reading)
//   frames                     frames presented in the run
//   cpu_seconds                user + system CPU time of the whole process
//                              from the first frame to the end
//   wall_seconds               elapsed time over the same span
//   max_rss_kb                 peak resident size of the process
// TIMESTAMP_FILE gets each frame's CLOCK_MONOTONIC time in ns, one a line.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/entry.h"
#include "platform/present_observer.h"

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr double kMicrosecondsPerSecond = 1e6;
constexpr int kMaxRecordedFrames = 60 * 60 * 60;  // an hour at 60 frames a second

// Written by the presents on the game's one thread.
int64_t g_presentedNs[kMaxRecordedFrames];
int g_frames = 0;
int64_t g_runNs = 0;  // how long to run after the first frame
rusage g_usageAtFirstFrame{};
const char* g_timestampFile = nullptr;

int64_t ClockNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t{now.tv_sec} * kNanosecondsPerSecond + now.tv_nsec;
}

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / kMicrosecondsPerSecond;
}

[[noreturn]] void ReportAndExit() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("frames %d\n", g_frames);
    std::printf("cpu_seconds %.6f\n", CpuSeconds(usage) - CpuSeconds(g_usageAtFirstFrame));
    std::printf("wall_seconds %.6f\n",
                static_cast<double>(g_presentedNs[g_frames - 1] - g_presentedNs[0]) / kNanosecondsPerSecond);
    std::printf("max_rss_kb %ld\n", usage.ru_maxrss);
    std::fflush(stdout);
    if (g_timestampFile != nullptr) {
        FILE* out = std::fopen(g_timestampFile, "w");
        if (out == nullptr) std::exit(EXIT_FAILURE);
        for (int i = 0; i < g_frames; ++i) std::fprintf(out, "%lld\n", static_cast<long long>(g_presentedNs[i]));
        std::fclose(out);
    }
    std::exit(EXIT_SUCCESS);
}

}  // namespace

// Called by the SDL host after each present.
void HostFramePresented() {
    const int64_t now = ClockNs(CLOCK_MONOTONIC);
    if (g_frames == 0) {
        std::printf("first_present_realtime_ns %lld\n", static_cast<long long>(ClockNs(CLOCK_REALTIME)));
        getrusage(RUSAGE_SELF, &g_usageAtFirstFrame);
    }
    if (g_frames < kMaxRecordedFrames) g_presentedNs[g_frames++] = now;
    if (now - g_presentedNs[0] >= g_runNs || g_frames == kMaxRecordedFrames) ReportAndExit();
}

int main(int argc, char** argv) {
    if (argc < 2 || std::atof(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: frame_pacing SECONDS [TIMESTAMP_FILE]\n");
        return EXIT_FAILURE;
    }
    g_runNs = static_cast<int64_t>(std::atof(argv[1]) * kNanosecondsPerSecond);
    if (argc > 2) g_timestampFile = argv[2];
    return EnterWinMain();
}
