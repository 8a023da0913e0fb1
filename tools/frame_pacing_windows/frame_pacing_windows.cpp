// The real Windows game and kit with every presented frame timed, under the
// real Direct3D (Wine's, when measured on Linux): runs the game loop for a
// given number of seconds after the first frame, then writes when each frame
// was shown and exits. Frames are timed by the recording decorators'
// present observer; the game is unchanged.
//
// Usage: frame_pacing_windows SECONDS [TIMESTAMP_FILE]
// Prints on standard output, one "name value" a line:
//   main_entered_unix_ns   wall-clock time the program's main began (what
//                          Wine's loading of the program takes is this minus
//                          the launcher's own reading)
//   first_present_unix_ns  wall-clock time of the first frame (start-up is
//                          this minus the launcher's own reading)
//   frames                 frames presented in the run
//   wall_seconds           from the first frame to the last
//   failed_presents        presents the device refused
//   present_p99_ms         99th percentile of the time Present itself took
//   startup_STEP_ms        from main to the start of each step of start-up
//                          (Direct3D, the device, the textures, the sprite
//                          batch, the first present)
//   texture_NAME_ms        how long making each texture took
// TIMESTAMP_FILE gets, a line a frame, the performance-counter times in ns
// when the frame was shown (Present returned) and when its drawing began
// (its Clear; the first frame, painted without drawing, gives its Present's).
// Whole-process CPU is read from outside, as the launcher sees the process.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "d3d_recording.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int);

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr int kMaxRecordedFrames = 60 * 60 * 60;  // an hour at 60 frames a second
// FILETIME counts 100 ns from 1601; the Unix epoch is this many of them later.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000;
constexpr int64_t kNanosecondsPer100ns = 100;
constexpr double kP99 = 0.99;

// Written by the presents on the game's one thread.
int64_t g_presentedNs[kMaxRecordedFrames];
int64_t g_drawStartedNs[kMaxRecordedFrames];
int64_t g_presentTicks[kMaxRecordedFrames];
int g_frames = 0;
int g_failedPresents = 0;
int64_t g_runNs = 0;
const char* g_timestampFile = nullptr;
int64_t g_counterFrequency = 1;
char g_emptyCommandLine[] = "";

int64_t g_mainTicks = 0;

int64_t TicksToNs(int64_t ticks) {
    const int64_t seconds = ticks / g_counterFrequency;
    const int64_t rest = ticks % g_counterFrequency;
    return seconds * kNanosecondsPerSecond + rest * kNanosecondsPerSecond / g_counterFrequency;
}

int64_t CounterNs() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return TicksToNs(now.QuadPart);
}

// Where start-up spends its time, from the first call of each kind the
// decorators logged; called when the first present has returned, before its
// own record is logged.
void ReportStartupSteps(int64_t firstPresentNs) {
    struct Step {
        D3DCall call;
        const char* name;
    };
    constexpr Step kSteps[] = {{D3DCall::Direct3DCreate, "direct3d"}, {D3DCall::CreateDevice, "device"},
                               {D3DCall::CreateTexture, "textures"}, {D3DCall::CreateSprite, "sprite_batch"}};
    for (const Step& step : kSteps) {
        for (int i = 0; i < D3DCallCount(); ++i) {
            if (D3DCallLog()[i].call != step.call) continue;
            const int64_t ns = TicksToNs(D3DCallLog()[i].calledTicks - g_mainTicks);
            std::printf("startup_%s_ms %.3f\n", step.name, static_cast<double>(ns) / 1e6);
            break;
        }
    }
    std::printf("startup_first_present_ms %.3f\n",
                static_cast<double>(firstPresentNs - TicksToNs(g_mainTicks)) / 1e6);
    // Each texture until the call after it (the next texture or the batch).
    for (int i = 0; i + 1 < D3DCallCount(); ++i) {
        const D3DCallRecord& made = D3DCallLog()[i];
        if (made.call != D3DCall::CreateTexture) continue;
        const int64_t ns = TicksToNs(D3DCallLog()[i + 1].calledTicks - made.calledTicks);
        std::printf("texture_%s_ms %.3f\n", made.resourceName, static_cast<double>(ns) / 1e6);
    }
}

// When the frame just presented began drawing: its Clear, the last one the
// decorators logged since the previous present. Null when it drew nothing.
const D3DCallRecord* DrawingStart() {
    for (int i = D3DCallCount() - 1; i >= 0; --i)
        if (D3DCallLog()[i].call == D3DCall::Clear) return &D3DCallLog()[i];
    return nullptr;
}

int64_t UnixNs() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const int64_t ticks = (int64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    return (ticks - kUnixEpochIn100ns) * kNanosecondsPer100ns;
}

[[noreturn]] void ReportAndExit() {
    std::printf("frames %d\n", g_frames);
    std::printf("wall_seconds %.6f\n",
                static_cast<double>(g_presentedNs[g_frames - 1] - g_presentedNs[0]) / kNanosecondsPerSecond);
    std::printf("failed_presents %d\n", g_failedPresents);
    std::sort(g_presentTicks, g_presentTicks + g_frames);
    const int64_t p99 = g_presentTicks[static_cast<int>(kP99 * (g_frames - 1))];
    std::printf("present_p99_ms %.3f\n", static_cast<double>(p99) * 1e3 / static_cast<double>(g_counterFrequency));
    std::fflush(stdout);
    if (g_timestampFile != nullptr) {
        FILE* out = std::fopen(g_timestampFile, "w");
        if (out == nullptr) std::exit(EXIT_FAILURE);
        for (int i = 0; i < g_frames; ++i)
            std::fprintf(out, "%lld %lld\n", static_cast<long long>(g_presentedNs[i]),
                         static_cast<long long>(g_drawStartedNs[i]));
        std::fclose(out);
    }
    std::exit(EXIT_SUCCESS);
}

// Called by the device decorator after each Present, on the game's thread.
void TimePresent(HRESULT result, LONGLONG presentTicks) {
    const int64_t now = CounterNs();
    if (FAILED(result)) ++g_failedPresents;
    if (g_frames == 0) {
        std::printf("first_present_unix_ns %lld\n", static_cast<long long>(UnixNs()));
        ReportStartupSteps(now);
        std::fflush(stdout);
    }
    const D3DCallRecord* drawing = DrawingStart();
    if (g_frames < kMaxRecordedFrames) {
        g_presentTicks[g_frames] = presentTicks;
        g_drawStartedNs[g_frames] = drawing ? TicksToNs(drawing->calledTicks) : now;
        g_presentedNs[g_frames++] = now;
    }
    // The log then holds one frame's calls at a time, however long the run.
    ClearD3DCallLog();
    if (now - g_presentedNs[0] >= g_runNs || g_frames == kMaxRecordedFrames) ReportAndExit();
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("main_entered_unix_ns %lld\n", static_cast<long long>(UnixNs()));
    if (argc < 2 || std::atof(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: frame_pacing_windows SECONDS [TIMESTAMP_FILE]\n");
        return EXIT_FAILURE;
    }
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    g_counterFrequency = frequency.QuadPart;
    g_mainTicks = now.QuadPart;
    g_runNs = static_cast<int64_t>(std::atof(argv[1]) * kNanosecondsPerSecond);
    if (argc > 2) g_timestampFile = argv[2];
    SetPresentObserver(TimePresent);
    return WinMain(GetModuleHandleA(nullptr), nullptr, g_emptyCommandLine, SW_SHOWDEFAULT);
}
