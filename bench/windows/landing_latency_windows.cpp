// The delay from PlayLandingSound() to the first of its samples in a buffer
// handed to the device, on the real kit over waveform audio, with every
// sample queued ahead of it counted as delay; and, over a longer run with
// music, whether the device ever ran out of sound. The buffers are observed
// where they reach the device, through a replaced waveOutWrite import; the
// kit and the game are unchanged.
//
// Usage: landing_latency_windows [soak SECONDS]
//   Plays bgm.mp3 from the working directory when there is one (a silent one
//   for the latency trials, so that the landing sound is the only sound).
//   Prints one "name value" a line.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "audio/game_audio.h"
#include "import_replacement.h"

namespace {

constexpr int kTrials = 50;
constexpr int kSilentBuffersBetweenTrials = 3;  // the sound has ended before the next trial
constexpr int kMaxPhaseShiftUs = 12000;         // about one device wake-up: start at every phase
constexpr DWORD kPollMs = 1;
constexpr DWORD kTrialDeadlineMs = 5000;
// The first writes fill the ring from empty; the queue is judged after them.
constexpr int kStartupWrites = 100;
constexpr DWORD kLandingEveryMs = 700;  // about one jump's length
// The stream's first second may still be settling; the soak is judged after it.
constexpr DWORD kSoakSettleMs = 1000;
// The device counts played frames in steps of its period (about 10.6 ms
// under Wine), so two readings of the lag differ by up to two steps.
constexpr double kPositionGranularityMs = 22.0;
constexpr int kMaxTrackedBuffers = 64;
constexpr double kMsPerSecond = 1000.0;
// The encoder's quiet floor in a silent MP3 is a sample or two; the landing
// sound's first step off silence is one 8-bit step, 256 at 16 bits.
constexpr int kSilenceFloor = 64;

using WaveOutOpenFunction = decltype(&waveOutOpen);
using WaveOutWriteFunction = decltype(&waveOutWrite);

WaveOutOpenFunction g_realWaveOutOpen = nullptr;
WaveOutWriteFunction g_realWaveOutWrite = nullptr;

// Written by waveOutOpen on the kit's start-up, read by the writes.
int g_sampleRate = 0;
int g_blockAlign = 0;

// Touched only by the writes, on the output's own thread.
WAVEHDR* g_trackedBuffers[kMaxTrackedBuffers] = {};
int g_trackedCount = 0;
LARGE_INTEGER g_lastWrite{};

// Shared between the writes and the main thread.
std::atomic<int64_t> g_playStartedQpc{0};  // 0: no trial waiting for its sound
std::atomic<int64_t> g_latencyNs{0};       // 0 until the trial's sound reached the device
std::atomic<int> g_silentBuffers{0};       // consecutive buffers without sound
std::atomic<int> g_writes{0};
std::atomic<int64_t> g_longestGapNs{0};     // between two writes, after start-up
std::atomic<HWAVEOUT> g_device{nullptr};
int64_t g_qpcFrequency = 1;

int64_t NowQpc() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t QpcToNs(int64_t ticks) { return ticks * 1000000000 / g_qpcFrequency; }

MMRESULT WINAPI ObservedWaveOutOpen(LPHWAVEOUT device, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                                    DWORD_PTR instance, DWORD flags) {
    const MMRESULT result = g_realWaveOutOpen(device, id, format, callback, instance, flags);
    if (result == MMSYSERR_NOERROR) {
        g_sampleRate = static_cast<int>(format->nSamplesPerSec);
        g_blockAlign = format->nBlockAlign;
    }
    return result;
}

void Track(WAVEHDR* header) {
    for (int i = 0; i < g_trackedCount; ++i)
        if (g_trackedBuffers[i] == header) return;
    if (g_trackedCount < kMaxTrackedBuffers) g_trackedBuffers[g_trackedCount++] = header;
}

// Frames of every other buffer still queued at the device.
int QueuedFramesAhead(const WAVEHDR* writing) {
    int frames = 0;
    for (int i = 0; i < g_trackedCount; ++i) {
        const WAVEHDR* other = g_trackedBuffers[i];
        const DWORD flags = *static_cast<const volatile DWORD*>(&other->dwFlags);
        if (other != writing && (flags & WHDR_INQUEUE) && !(flags & WHDR_DONE))
            frames += static_cast<int>(other->dwBufferLength) / g_blockAlign;
    }
    return frames;
}

// The first frame of the buffer holding a sample above the silence floor, or -1.
int FirstSoundingFrame(const WAVEHDR* header) {
    const int16_t* samples = reinterpret_cast<const int16_t*>(header->lpData);
    const int count = static_cast<int>(header->dwBufferLength / sizeof(int16_t));
    const int16_t* found = std::find_if(samples, samples + count, [](int16_t s) { return std::abs(s) > kSilenceFloor; });
    if (found == samples + count) return -1;
    return static_cast<int>((found - samples) * static_cast<int>(sizeof(int16_t)) / g_blockAlign);
}

MMRESULT WINAPI ObservedWaveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    const int64_t now = NowQpc();
    g_device.store(device);
    Track(header);
    const int writes = g_writes.fetch_add(1) + 1;
    const int ahead = QueuedFramesAhead(header);
    if (writes > kStartupWrites) {
        const int64_t gap = QpcToNs(now - g_lastWrite.QuadPart);
        if (gap > g_longestGapNs.load()) g_longestGapNs.store(gap);
    }
    g_lastWrite.QuadPart = now;

    const int first = FirstSoundingFrame(header);
    if (first < 0) {
        g_silentBuffers.fetch_add(1);
    } else {
        g_silentBuffers.store(0);
        const int64_t started = g_playStartedQpc.load();
        if (started != 0 && g_latencyNs.load() == 0) {
            const int64_t queuedNs = int64_t{ahead + first} * 1000000000 / g_sampleRate;
            g_latencyNs.store(QpcToNs(now - started) + queuedNs);
        }
    }
    return g_realWaveOutWrite(device, header, size);
}

bool WaitFor(const std::atomic<int>& value, int atLeast) {
    const DWORD start = GetTickCount();
    while (value.load() < atLeast) {
        if (GetTickCount() - start > kTrialDeadlineMs) return false;
        Sleep(kPollMs);
    }
    return true;
}

int RunLatencyTrials() {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> phaseUs(0, kMaxPhaseShiftUs);
    std::vector<double> latenciesMs;
    for (int trial = 0; trial < kTrials; ++trial) {
        if (!WaitFor(g_silentBuffers, kSilentBuffersBetweenTrials)) {
            std::fprintf(stderr, "landing_latency_windows: the device stopped taking buffers\n");
            return EXIT_FAILURE;
        }
        const int64_t shiftEnd = NowQpc() + int64_t{phaseUs(random)} * g_qpcFrequency / 1000000;
        while (NowQpc() < shiftEnd) Sleep(0);
        g_latencyNs.store(0);
        g_playStartedQpc.store(NowQpc());
        PlayLandingSound();
        const DWORD start = GetTickCount();
        while (g_latencyNs.load() == 0) {
            if (GetTickCount() - start > kTrialDeadlineMs) {
                std::fprintf(stderr, "landing_latency_windows: the landing sound never reached the device\n");
                return EXIT_FAILURE;
            }
            Sleep(kPollMs);
        }
        g_playStartedQpc.store(0);
        latenciesMs.push_back(static_cast<double>(g_latencyNs.load()) / 1e6);
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    std::printf("landing_latency_median_ms %.3f\n", latenciesMs[latenciesMs.size() / 2]);
    std::printf("landing_latency_max_ms %.3f\n", latenciesMs.back());
    std::printf("trials %zu\n", latenciesMs.size());
    return EXIT_SUCCESS;
}

// Frames the device has played, by its own count.
int64_t PlayedFrames() {
    MMTIME position{};
    position.wType = TIME_SAMPLES;
    waveOutGetPosition(g_device.load(), &position, sizeof(position));
    return position.u.sample;
}

// An underrun shows as the device's count of played frames falling behind
// the clock: the device played silence it was not given. The lag is read
// once a second; a second in which it grew by more than the count's own
// granularity held an underrun.
int RunSoak(double seconds) {
    Sleep(kSoakSettleMs);
    const int64_t startQpc = NowQpc();
    const int64_t startFrames = PlayedFrames();
    const int64_t landingEvery = int64_t{kLandingEveryMs} * g_qpcFrequency / 1000;
    int64_t nextLanding = startQpc;
    double lagMs = 0.0;
    double worstStepMs = 0.0;
    int secondsWithUnderrun = 0;
    int secondsRun = 0;
    for (int64_t next = startQpc + g_qpcFrequency; secondsRun < seconds; next += g_qpcFrequency) {
        while (NowQpc() < next) {
            if (NowQpc() >= nextLanding) {
                PlayLandingSound();
                nextLanding += landingEvery;
            }
            Sleep(kPollMs);
        }
        ++secondsRun;
        const double elapsedMs = static_cast<double>(QpcToNs(NowQpc() - startQpc)) / 1e6;
        const double playedMs = static_cast<double>(PlayedFrames() - startFrames) * kMsPerSecond / g_sampleRate;
        const double step = (elapsedMs - playedMs) - lagMs;
        lagMs = elapsedMs - playedMs;
        if (step > kPositionGranularityMs) ++secondsWithUnderrun;
        worstStepMs = std::max(worstStepMs, step);
    }
    std::printf("soak_seconds %d\n", secondsRun);
    std::printf("played_behind_clock_ms %.3f\n", lagMs);
    std::printf("seconds_with_underrun %d\n", secondsWithUnderrun);
    std::printf("worst_second_lag_growth_ms %.3f\n", worstStepMs);
    std::printf("buffers_written %d\n", g_writes.load());
    std::printf("longest_gap_between_writes_ms %.3f\n", static_cast<double>(g_longestGapNs.load()) / 1e6);
    return g_writes.load() > kStartupWrites ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

REPLACE_IMPORT(waveOutOpen, 24, ObservedWaveOutOpen)
REPLACE_IMPORT(waveOutWrite, 12, ObservedWaveOutWrite)

int main(int argc, char** argv) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_qpcFrequency = frequency.QuadPart;
    g_realWaveOutOpen = RealImport<WaveOutOpenFunction>("winmm.dll", "waveOutOpen");
    g_realWaveOutWrite = RealImport<WaveOutWriteFunction>("winmm.dll", "waveOutWrite");
    if (!g_realWaveOutOpen || !g_realWaveOutWrite) return EXIT_FAILURE;

    if (!InitAudio(nullptr) || g_landingSound < 0 || g_sampleRate == 0) {
        std::fprintf(stderr, "landing_latency_windows: no audio device or no landing sound\n");
        return EXIT_FAILURE;
    }
    StartMusic();
    if (!WaitFor(g_writes, kStartupWrites)) {
        std::fprintf(stderr, "landing_latency_windows: the device takes no buffers\n");
        return EXIT_FAILURE;
    }
    std::printf("device_rate %d\n", g_sampleRate);
    if (argc > 2 && std::strcmp(argv[1], "soak") == 0) return RunSoak(std::atof(argv[2]));
    return RunLatencyTrials();
}
