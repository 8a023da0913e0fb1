// Sound output on Windows through the system's shared audio engine (the
// audio session API that waveform audio and DirectSound are themselves built
// on). The engine takes one period of sound from the stream's buffer per pass
// and then signals; a thread of the output's own waits for that signal and
// mixes straight into the engine's buffer just enough to keep two periods
// queued. A sound started now therefore waits for the next signal and then
// behind one period of queued sound, and a refill may come a whole period
// late before anything is heard missing.
//
// Threads: KitInit opens the stream on the program's thread (COM is already
// started there); from then on only the refill thread touches it. When the
// device goes away (a call fails: unplugged, disabled, the audio service
// restarted), the refill thread gives the stream up, says so (OutputLost),
// and waits; each reopen the kit asks for (OutputReopen, on the kit's
// reopening thread) is done by the refill thread, which the asking thread
// waits for. Everything is made at open (or at the reopen); nothing is
// allocated while sound plays.
//
// The refill thread is registered with the multimedia class scheduler (the
// "Pro Audio" task), which on Windows keeps audio threads on time when the
// machine is loaded; its functions are looked up at run time in avrt.dll, so
// a system without them, or one that refuses, leaves the thread at its own
// time-critical priority and the sound playing. As the process exits, the
// thread is stopped, hands the registration back and stops the stream.
#include "output.h"

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdlib>

// Written by OutputOpen before the refill thread starts; from then on used
// only by that thread (the stop event and the thread's handle also by the
// process's exit; the reopen's events, `lost` and `reopened` also by
// OutputLost and OutputReopen).
struct kit::OutputState {
    IAudioClient* client = nullptr;  // null while there is no device
    IAudioRenderClient* render = nullptr;
    HANDLE periodDone = nullptr;  // auto-reset; the engine sets it after each pass
    OutputPull pull = nullptr;
    OutputFormat format{0, 0};  // what the mixer was started at; a reopen keeps it
    UINT32 queuedFrames = 0;    // kept in the buffer after each refill
    HANDLE stop = nullptr;      // manual-reset; set as the process exits
    HANDLE thread = nullptr;
    std::atomic<bool> lost{false};  // the stream was given up; set by the refill thread
    HANDLE reopenAsked = nullptr;   // auto-reset; set by OutputReopen
    HANDLE reopenTried = nullptr;   // auto-reset; set by the refill thread after each try
    bool reopened = false;          // the last try's outcome, read once reopenTried is set
};

namespace {

// Sound kept queued in the engine's buffer after each refill, in engine
// periods: the one the engine takes next and one more for a late refill.
constexpr UINT32 kQueuedPeriods = 2;
// The buffer asked of the engine: the queue and a period to spare.
constexpr REFERENCE_TIME kBufferPeriods = 3;
constexpr REFERENCE_TIME kHundredNsPerSecond = 10000000;
constexpr int kMaxChannels = 2;
constexpr WORD kBitsPerSample = 16;
// The engine converts the kit's format to its own (rate, channels, sample
// type) when asked to; without that, only its own rate and channels work.
constexpr DWORD kConvertToEngineFormat = AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
// The refill thread also looks at the buffer this often without a signal,
// so a lost signal costs a few milliseconds of sound, never the stream.
constexpr DWORD kRefillSafetyWakeMs = 20;
// How long the process's exit waits for the refill thread to stop; it wakes
// at once on the stop event unless the engine is stuck in a call.
constexpr DWORD kStopWaitMs = 100;
constexpr wchar_t kSchedulerDll[] = L"\\avrt.dll";
constexpr wchar_t kSchedulerTask[] = L"Pro Audio";
using RegisterThread = HANDLE(WINAPI*)(LPCWSTR task, LPDWORD taskIndex);
using RevertThread = BOOL(WINAPI*)(HANDLE registration);

// The output the process's exit stops: std::atexit hands its function no
// argument. The state itself is KitState's.
kit::OutputState* g_stoppedAtExit = nullptr;

void ReleaseStream(kit::OutputState& engine) {
    if (engine.render) engine.render->Release();
    if (engine.client) engine.client->Release();
    engine.render = nullptr;
    engine.client = nullptr;
}

// The default output device's engine client, not yet initialised; null
// when there is no device.
IAudioClient* ActivateDefaultDevice() {
    IMMDeviceEnumerator* devices = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&devices))))
        return nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    if (SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device))) {
        if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client))))
            client = nullptr;
        device->Release();
    }
    devices->Release();
    return client;
}

// The engine's own rate and channel count, when the kit can mix at them.
bool EngineFormat(kit::OutputFormat* format) {
    IAudioClient* client = ActivateDefaultDevice();
    if (!client) return false;
    WAVEFORMATEX* mix = nullptr;
    const bool usable = SUCCEEDED(client->GetMixFormat(&mix)) && mix->nChannels >= 1 && mix->nChannels <= kMaxChannels;
    if (usable) *format = kit::OutputFormat{static_cast<int>(mix->nSamplesPerSec), mix->nChannels};
    CoTaskMemFree(mix);
    client->Release();
    return usable;
}

// Opens a stream of 16-bit frames at `format` on the default device, with
// the queue's worth of silence in it, and starts it.
bool StartStream(kit::OutputState& engine, const kit::OutputFormat& format, DWORD conversion) {
    IAudioClient* client = ActivateDefaultDevice();
    if (!client) return false;
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    wave.wBitsPerSample = kBitsPerSample;
    wave.nBlockAlign = static_cast<WORD>(format.channels * sizeof(int16_t));
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    REFERENCE_TIME period = 0;
    REFERENCE_TIME shortestPeriod = 0;
    UINT32 bufferFrames = 0;
    BYTE* silence = nullptr;
    IAudioRenderClient* render = nullptr;
    const bool started =
        SUCCEEDED(client->GetDevicePeriod(&period, &shortestPeriod)) &&
        SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | conversion,
                                     kBufferPeriods * period, 0, &wave, nullptr)) &&
        SUCCEEDED(client->GetBufferSize(&bufferFrames)) && SUCCEEDED(client->SetEventHandle(engine.periodDone)) &&
        SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&render)));
    const UINT32 periodFrames = static_cast<UINT32>(period * format.sampleRate / kHundredNsPerSecond);
    const UINT32 queuedFrames = kQueuedPeriods * periodFrames < bufferFrames ? kQueuedPeriods * periodFrames : bufferFrames;
    if (!started || queuedFrames == 0 || FAILED(render->GetBuffer(queuedFrames, &silence)) ||
        FAILED(render->ReleaseBuffer(queuedFrames, AUDCLNT_BUFFERFLAGS_SILENT)) || FAILED(client->Start())) {
        if (render) render->Release();
        client->Release();
        return false;
    }
    engine.client = client;
    engine.render = render;
    engine.format = format;
    engine.queuedFrames = queuedFrames;
    return true;
}

// Tops the buffer up to the queue, mixing straight into it. A failing call
// means the device went away: the stream is given up, to be reopened.
void RefillQueue(kit::OutputState& engine) {
    UINT32 padding = 0;
    if (FAILED(engine.client->GetCurrentPadding(&padding))) {
        ReleaseStream(engine);
        return;
    }
    if (padding >= engine.queuedFrames) return;
    const UINT32 frames = engine.queuedFrames - padding;
    BYTE* data = nullptr;
    if (FAILED(engine.render->GetBuffer(frames, &data))) {
        ReleaseStream(engine);
        return;
    }
    engine.pull(reinterpret_cast<int16_t*>(data), static_cast<int>(frames));
    if (FAILED(engine.render->ReleaseBuffer(frames, 0))) ReleaseStream(engine);
}

// The scheduler's registration of the calling thread, with what hands it
// back; a null registration when there is no scheduler or it refuses. The
// library stays loaded for the process.
struct SchedulerRegistration {
    HANDLE registration = nullptr;
    RevertThread revert = nullptr;
};

SchedulerRegistration RegisterWithScheduler() {
    SchedulerRegistration made;
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + sizeof(kSchedulerDll) / sizeof(wchar_t) > MAX_PATH) return made;
    lstrcpyW(path + length, kSchedulerDll);
    HMODULE scheduler = LoadLibraryW(path);
    if (!scheduler) return made;
    const auto registerThread =
        reinterpret_cast<RegisterThread>(reinterpret_cast<void*>(GetProcAddress(scheduler, "AvSetMmThreadCharacteristicsW")));
    const auto revert =
        reinterpret_cast<RevertThread>(reinterpret_cast<void*>(GetProcAddress(scheduler, "AvRevertMmThreadCharacteristics")));
    if (!registerThread || !revert) return made;
    DWORD taskIndex = 0;
    made.registration = registerThread(kSchedulerTask, &taskIndex);
    if (made.registration) made.revert = revert;
    return made;
}

// The refill thread, until the process exits. Its first pull waits for the
// kit's lock, which KitInit holds until the mixer is ready.
DWORD WINAPI RefillLoop(LPVOID output) {
    kit::OutputState& engine = *static_cast<kit::OutputState*>(output);
    // A refill late by more than a period is heard as a gap. Set here, before
    // the scheduler is asked, so that the thread never waits on the engine
    // below it, whatever the scheduler says.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const SchedulerRegistration scheduled = RegisterWithScheduler();
    const HANDLE wakeOn[] = {engine.periodDone, engine.stop};
    const HANDLE reopenOn[] = {engine.reopenAsked, engine.stop};
    for (;;) {
        if (engine.client) {
            if (WaitForMultipleObjects(2, wakeOn, FALSE, kRefillSafetyWakeMs) == WAIT_OBJECT_0 + 1) break;
            RefillQueue(engine);
            if (!engine.client) engine.lost.store(true);
        } else {
            // The default device again, at the same format, when the kit asks.
            if (WaitForMultipleObjects(2, reopenOn, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) break;
            engine.reopened = StartStream(engine, engine.format, kConvertToEngineFormat) ||
                              StartStream(engine, engine.format, 0);
            if (engine.reopened) engine.lost.store(false);
            SetEvent(engine.reopenTried);
        }
    }
    if (scheduled.registration) scheduled.revert(scheduled.registration);
    if (engine.client) engine.client->Stop();
    ReleaseStream(engine);
    return 0;
}

// Run by the process's exit (after the program's main has returned).
void StopRefillThread() {
    SetEvent(g_stoppedAtExit->stop);
    WaitForSingleObject(g_stoppedAtExit->thread, kStopWaitMs);
}

}  // namespace

// Called once by KitInit, on the program's thread with COM started and the
// kit's lock held. The kit's own format first, converted by the engine;
// failing that, the engine's own rate and channels.
kit::OutputState* kit::OutputOpen(const OutputFormat& wanted, OutputFormat* granted, OutputPull pull) {
    // Made once per process (KitInit opens the output once) and never freed:
    // the refill thread runs until the process exits.
    auto* engine = new OutputState;
    HANDLE* events[] = {&engine->periodDone, &engine->reopenAsked, &engine->reopenTried};
    for (HANDLE* event : events) *event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    engine->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const auto giveUp = [&] {
        for (HANDLE* event : events)
            if (*event) CloseHandle(*event);
        if (engine->stop) CloseHandle(engine->stop);
        delete engine;
        return nullptr;
    };
    OutputFormat engineFormat{0, 0};
    if (!engine->periodDone || !engine->reopenAsked || !engine->reopenTried || !engine->stop ||
        (!StartStream(*engine, wanted, kConvertToEngineFormat) &&
         !(EngineFormat(&engineFormat) && StartStream(*engine, engineFormat, 0))))
        return giveUp();
    engine->pull = pull;
    HANDLE thread = CreateThread(nullptr, 0, RefillLoop, engine, 0, nullptr);
    if (!thread) {
        engine->client->Stop();
        ReleaseStream(*engine);
        return giveUp();
    }
    engine->thread = thread;
    if (!g_stoppedAtExit) {
        g_stoppedAtExit = engine;
        std::atexit(StopRefillThread);
    }
    *granted = engine->format;
    return engine;
}

bool kit::OutputLost(OutputState* output) { return output->lost.load(); }

// The refill thread tries, on the thread that owns the stream and has COM;
// the kit's reopening thread waits for the answer, or for the refill thread's
// end as the process exits.
bool kit::OutputReopen(OutputState* output) {
    SetEvent(output->reopenAsked);
    const HANDLE answer[] = {output->reopenTried, output->thread};
    if (WaitForMultipleObjects(2, answer, FALSE, INFINITE) != WAIT_OBJECT_0) return false;
    return output->reopened;
}
