// The delay from PlayLandingSound() to the first of its samples in a buffer
// handed to the device, on the real kit over the system's audio engine, with
// every sample queued ahead of it counted as delay; and, over a longer run
// with music, whether the device ever ran out of sound. The buffers are
// observed where they reach the engine: the engine's objects come to the kit
// through a replaced CoCreateInstance import wrapped in decorators, which
// look at each buffer the kit releases and ask the engine, just before it
// takes the buffer, how much sound it still holds ahead of it. The kit and
// the game are unchanged.
//
// Usage: landing_latency_windows [soak SECONDS]
//   Plays bgm.mp3 from the working directory when there is one (a silent one
//   for the latency trials, so that the landing sound is the only sound).
//   Prints one "name value" a line.
#define CINTERFACE
#include <windows.h>
// The engine's ids, defined here: the C form of the interfaces has no __uuidof.
#include <initguid.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "audio/game_audio.h"
#include "com_decorator.h"
#include "import_replacement.h"

namespace {

constexpr int kTrials = 50;
constexpr int kSilentBuffersBetweenTrials = 3;  // the sound has ended before the next trial
constexpr int kMaxPhaseShiftUs = 12000;         // about one engine period: start at every phase
constexpr DWORD kPollMs = 1;
constexpr DWORD kTrialDeadlineMs = 5000;
// The first writes fill the queue from empty; the queue is judged after them.
constexpr int kStartupWrites = 100;
constexpr DWORD kLandingEveryMs = 700;  // about one jump's length
// The stream's first second may still be settling; the soak is judged after it.
constexpr DWORD kSoakSettleMs = 1000;
// The engine takes sound in whole periods (10 ms under Wine), so two
// readings of how far it lags the clock differ by up to two of them.
constexpr double kPositionGranularityMs = 22.0;
constexpr double kMsPerSecond = 1000.0;
// The encoder's quiet floor in a silent MP3 is a sample or two; the landing
// sound's first step off silence is one 8-bit step, 256 at 16 bits.
constexpr int kSilenceFloor = 64;

// --- Decorators of the engine's objects ---
// Made when the kit opens the device, never while sound plays.


decltype(&CoCreateInstance) g_realCoCreateInstance = nullptr;

// Written when the kit opens its stream, before the engine takes sound.
int g_sampleRate = 0;
int g_blockAlign = 0;
std::atomic<IAudioClient*> g_client{nullptr};  // the real client of the stream that plays last

// Touched only by the kit's refill thread, in its calls.
BYTE* g_bufferBeingFilled = nullptr;
int64_t g_lastWriteQpc = 0;

// Shared between the refill thread's calls and the main thread.
std::atomic<int64_t> g_playStartedQpc{0};  // 0: no trial waiting for its sound
std::atomic<int64_t> g_latencyNs{0};       // 0 until the trial's sound reached the device
std::atomic<int> g_silentBuffers{0};       // consecutive buffers without sound
std::atomic<int> g_writes{0};
std::atomic<int64_t> g_framesWritten{0};
std::atomic<int64_t> g_longestGapNs{0};  // between two writes, after start-up
int64_t g_qpcFrequency = 1;

int64_t NowQpc() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t QpcToNs(int64_t ticks) { return ticks * 1000000000 / g_qpcFrequency; }

// Frames the engine holds and has not played yet, by its own count.
UINT32 QueuedFrames() {
    IAudioClient* client = g_client.load();
    UINT32 padding = 0;
    if (client) client->lpVtbl->GetCurrentPadding(client, &padding);
    return padding;
}

// The first frame of `frames` holding a sample above the silence floor, or -1.
int FirstSoundingFrame(const BYTE* data, UINT32 frames) {
    const int16_t* samples = reinterpret_cast<const int16_t*>(data);
    const int count = static_cast<int>(frames) * g_blockAlign / static_cast<int>(sizeof(int16_t));
    const int16_t* found = std::find_if(samples, samples + count, [](int16_t s) { return std::abs(s) > kSilenceFloor; });
    if (found == samples + count) return -1;
    return static_cast<int>((found - samples) * static_cast<int>(sizeof(int16_t)) / g_blockAlign);
}

HRESULT WINAPI RenderGetBuffer(IAudioRenderClient* self, UINT32 frames, BYTE** data) {
    IAudioRenderClient* render = Inner(self);
    const HRESULT result = render->lpVtbl->GetBuffer(render, frames, data);
    g_bufferBeingFilled = SUCCEEDED(result) ? *data : nullptr;
    return result;
}

// The kit hands `frames` to the engine: everything the engine still holds
// is ahead of them.
HRESULT WINAPI RenderReleaseBuffer(IAudioRenderClient* self, UINT32 frames, DWORD flags) {
    const int64_t now = NowQpc();
    const UINT32 ahead = QueuedFrames();
    const int writes = g_writes.fetch_add(1) + 1;
    if (writes > kStartupWrites) {
        const int64_t gap = QpcToNs(now - g_lastWriteQpc);
        if (gap > g_longestGapNs.load()) g_longestGapNs.store(gap);
    }
    g_lastWriteQpc = now;

    const int first = (flags & AUDCLNT_BUFFERFLAGS_SILENT) || !g_bufferBeingFilled
                          ? -1
                          : FirstSoundingFrame(g_bufferBeingFilled, frames);
    if (first < 0) {
        g_silentBuffers.fetch_add(1);
    } else {
        g_silentBuffers.store(0);
        const int64_t started = g_playStartedQpc.load();
        if (started != 0 && g_latencyNs.load() == 0) {
            const int64_t queuedNs = (int64_t{ahead} + first) * 1000000000 / g_sampleRate;
            g_latencyNs.store(QpcToNs(now - started) + queuedNs);
        }
    }
    g_framesWritten.fetch_add(frames);
    IAudioRenderClient* render = Inner(self);
    return render->lpVtbl->ReleaseBuffer(render, frames, flags);
}

HRESULT WINAPI ClientInitialize(IAudioClient* self, AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME duration,
                                REFERENCE_TIME periodicity, const WAVEFORMATEX* format, LPCGUID session) {
    IAudioClient* client = Inner(self);
    const HRESULT result = client->lpVtbl->Initialize(client, mode, flags, duration, periodicity, format, session);
    if (SUCCEEDED(result)) {
        g_sampleRate = static_cast<int>(format->nSamplesPerSec);
        g_blockAlign = format->nBlockAlign;
    }
    return result;
}

HRESULT WINAPI ClientGetService(IAudioClient* self, REFIID iid, void** service) {
    IAudioClient* client = Inner(self);
    const HRESULT result = client->lpVtbl->GetService(client, iid, service);
    if (SUCCEEDED(result) && IsEqualIID(iid, IID_IAudioRenderClient)) {
        auto* decorator = Decorate<IAudioRenderClient, IAudioRenderClientVtbl>(static_cast<IAudioRenderClient*>(*service));
        decorator->table.GetBuffer = RenderGetBuffer;
        decorator->table.ReleaseBuffer = RenderReleaseBuffer;
        *service = decorator;
        // Held for the rest of the run: the main thread may still be asking
        // an earlier stream's client while the kit replaces it.
        client->lpVtbl->AddRef(client);
        g_client.store(client);
    }
    return result;
}

HRESULT WINAPI DeviceActivate(IMMDevice* self, REFIID iid, DWORD context, PROPVARIANT* parameters, void** made) {
    IMMDevice* device = Inner(self);
    const HRESULT result = device->lpVtbl->Activate(device, iid, context, parameters, made);
    if (SUCCEEDED(result) && IsEqualIID(iid, IID_IAudioClient)) {
        auto* decorator = Decorate<IAudioClient, IAudioClientVtbl>(static_cast<IAudioClient*>(*made));
        decorator->table.Initialize = ClientInitialize;
        decorator->table.GetService = ClientGetService;
        *made = decorator;
    }
    return result;
}

HRESULT WINAPI EnumeratorGetDefaultAudioEndpoint(IMMDeviceEnumerator* self, EDataFlow flow, ERole role,
                                                 IMMDevice** endpoint) {
    IMMDeviceEnumerator* devices = Inner(self);
    const HRESULT result = devices->lpVtbl->GetDefaultAudioEndpoint(devices, flow, role, endpoint);
    if (SUCCEEDED(result)) {
        auto* decorator = Decorate<IMMDevice, IMMDeviceVtbl>(*endpoint);
        decorator->table.Activate = DeviceActivate;
        *endpoint = reinterpret_cast<IMMDevice*>(decorator);
    }
    return result;
}

HRESULT WINAPI ObservedCoCreateInstance(REFCLSID type, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* made) {
    const HRESULT result = g_realCoCreateInstance(type, outer, context, iid, made);
    if (SUCCEEDED(result) && IsEqualCLSID(type, CLSID_MMDeviceEnumerator)) {
        auto* decorator = Decorate<IMMDeviceEnumerator, IMMDeviceEnumeratorVtbl>(static_cast<IMMDeviceEnumerator*>(*made));
        decorator->table.GetDefaultAudioEndpoint = EnumeratorGetDefaultAudioEndpoint;
        *made = decorator;
    }
    return result;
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

// Frames the engine has played: all it was given but what it still holds.
int64_t PlayedFrames() { return g_framesWritten.load() - QueuedFrames(); }

// An underrun shows as the engine's count of played frames falling behind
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

// CoCreateInstance takes its class and interface ids by reference (four
// bytes each on the stack), which REPLACE_IMPORT's count of argument bytes
// takes for the sixteen-byte ids themselves; its slot is defined here.
extern "C" {
decltype(&CoCreateInstance) g_importSlot_CoCreateInstance asm("__imp__CoCreateInstance@20") = ObservedCoCreateInstance;
}

int main(int argc, char** argv) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_qpcFrequency = frequency.QuadPart;
    g_realCoCreateInstance = RealImport<decltype(&CoCreateInstance)>("ole32.dll", "CoCreateInstance");
    if (!g_realCoCreateInstance) return EXIT_FAILURE;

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
