// The sound output on the system's audio engine, under Wine with ALSA's null
// PCM as the default device: it opens at the kit's format and keeps the
// engine fed on a thread of its own, through the pull, with no help from the
// kit's worker; it opens nothing without a device; and when the device goes
// away it says so, and each reopen the kit asks for opens the default device
// again, on the refill thread, until one finds it and the sound goes on; an
// engine that will not convert gets the engine's own format, and a lost
// signal costs no sound. The engine's failures are made by replacing entries
// of the method tables that the engine's objects of one kind share, found
// through objects this test makes.
#define CINTERFACE
#include <windows.h>
// The engine's ids, defined here: the C form of the interfaces has no __uuidof.
#include <initguid.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "check_harness.h"
#include "output.h"

namespace {

constexpr kit::OutputFormat kWanted{44100, 2};
// More pulls than the engine's buffer holds proves it comes back for more.
constexpr int kPullsProvingRefill = 24;
constexpr DWORD kDeadlineMs = 60000;
constexpr DWORD kPollMs = 10;
// A pull fills at most what is queued ahead of a new sound: under 25 ms.
constexpr int kMaxFramesPerPull = kWanted.sampleRate * 25 / 1000;

std::atomic<int> g_pulls{0};
std::atomic<int> g_largestPull{0};
std::atomic<DWORD> g_pullThread{0};
void CountingPull(int16_t* samples, int frames) {
    for (int i = 0; i < frames * kWanted.channels; ++i) samples[i] = 0;
    if (frames > g_largestPull.load()) g_largestPull.store(frames);
    g_pullThread.store(GetCurrentThreadId());
    g_pulls.fetch_add(1);
}

template <typename Done>
bool WaitFor(Done done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > kDeadlineMs) return false;
        Sleep(kPollMs);
    }
    return true;
}

// --- The engine's failures ---

using GetEndpointMethod = decltype(IMMDeviceEnumeratorVtbl::GetDefaultAudioEndpoint);
using GetPaddingMethod = decltype(IAudioClientVtbl::GetCurrentPadding);
using InitializeMethod = decltype(IAudioClientVtbl::Initialize);
using SetEventHandleMethod = decltype(IAudioClientVtbl::SetEventHandle);

GetEndpointMethod g_realGetEndpoint = nullptr;
GetPaddingMethod g_realGetPadding = nullptr;
InitializeMethod g_realInitialize = nullptr;
SetEventHandleMethod g_realSetEventHandle = nullptr;
std::atomic<int> g_endpointRequests{0};
std::atomic<bool> g_noDevice{false};
std::atomic<int> g_paddingFailures{0};  // calls still to fail, as when the device is unplugged
// An engine that does not convert (as before Windows 7): it refuses a stream
// asking it to, and what it was asked is kept.
std::atomic<bool> g_noConversion{false};
std::atomic<int> g_conversionsRefused{0};
std::atomic<DWORD> g_initializedFlags{0};
// An engine whose signal never comes: it is handed an event no one waits on.
std::atomic<bool> g_signalLost{false};
HANDLE g_unwatchedEvent = nullptr;
// The refill thread of an output a case is done with: its device is gone
// for good, and nothing it asks is counted.
std::atomic<DWORD> g_retiredThread{0};

bool Retired() { return g_retiredThread.load() == GetCurrentThreadId(); }

HRESULT STDMETHODCALLTYPE CountedGetEndpoint(IMMDeviceEnumerator* self, EDataFlow flow, ERole role,
                                             IMMDevice** device) {
    if (Retired() || g_noDevice.load()) {
        if (!Retired()) g_endpointRequests.fetch_add(1);
        *device = nullptr;
        return E_NOTFOUND;
    }
    g_endpointRequests.fetch_add(1);
    return g_realGetEndpoint(self, flow, role, device);
}

HRESULT STDMETHODCALLTYPE FailingGetPadding(IAudioClient* self, UINT32* padding) {
    if (Retired()) return AUDCLNT_E_DEVICE_INVALIDATED;
    int left = g_paddingFailures.load();
    while (left > 0)
        if (g_paddingFailures.compare_exchange_weak(left, left - 1)) return AUDCLNT_E_DEVICE_INVALIDATED;
    return g_realGetPadding(self, padding);
}

HRESULT STDMETHODCALLTYPE ObservedInitialize(IAudioClient* self, AUDCLNT_SHAREMODE mode, DWORD flags,
                                             REFERENCE_TIME duration, REFERENCE_TIME periodicity,
                                             const WAVEFORMATEX* format, LPCGUID session) {
    if (g_noConversion.load() && (flags & AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM) != 0) {
        g_conversionsRefused.fetch_add(1);
        return E_INVALIDARG;
    }
    const HRESULT result = g_realInitialize(self, mode, flags, duration, periodicity, format, session);
    if (SUCCEEDED(result)) g_initializedFlags.store(flags);
    return result;
}

HRESULT STDMETHODCALLTYPE ObservedSetEventHandle(IAudioClient* self, HANDLE event) {
    return g_realSetEventHandle(self, g_signalLost.load() ? g_unwatchedEvent : event);
}

// Puts `replacement` at `entry` of a method table (shared by every object of
// one kind); returns what was there.
template <typename Method>
Method ReplaceMethod(Method* entry, Method replacement) {
    DWORD protection = 0;
    VirtualProtect(entry, sizeof(Method), PAGE_READWRITE, &protection);
    const Method previous = *entry;
    *entry = replacement;
    VirtualProtect(entry, sizeof(Method), protection, &protection);
    return previous;
}

// The replacements, made once per process on objects of the test's own
// (kept, so that the engine's library stays loaded). False when the machine
// has no default output device.
bool g_prepared = false;
bool g_hasDevice = false;
kit::OutputFormat g_engineFormat{0, 0};  // the engine's own rate and channels
bool PrepareEngineFailures() {
    if (g_prepared) return g_hasDevice;
    g_prepared = true;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // as the kit's start-up does
    IMMDeviceEnumerator* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&devices))))
        return false;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    if (FAILED(devices->lpVtbl->GetDefaultAudioEndpoint(devices, eRender, eConsole, &device)) ||
        FAILED(device->lpVtbl->Activate(device, IID_IAudioClient, CLSCTX_ALL, nullptr,
                                        reinterpret_cast<void**>(&client))))
        return false;
    auto* devicesTable = const_cast<IMMDeviceEnumeratorVtbl*>(devices->lpVtbl);
    auto* clientTable = const_cast<IAudioClientVtbl*>(client->lpVtbl);
    g_realGetEndpoint = ReplaceMethod(&devicesTable->GetDefaultAudioEndpoint, &CountedGetEndpoint);
    g_realGetPadding = ReplaceMethod(&clientTable->GetCurrentPadding, &FailingGetPadding);
    g_realInitialize = ReplaceMethod(&clientTable->Initialize, &ObservedInitialize);
    g_realSetEventHandle = ReplaceMethod(&clientTable->SetEventHandle, &ObservedSetEventHandle);
    g_unwatchedEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    WAVEFORMATEX* mix = nullptr;
    if (SUCCEEDED(client->lpVtbl->GetMixFormat(client, &mix)))
        g_engineFormat = kit::OutputFormat{static_cast<int>(mix->nSamplesPerSec), mix->nChannels};
    CoTaskMemFree(mix);
    g_hasDevice = true;
    return true;
}

}  // namespace

// Runs before the case that opens the output: once open, it stays open.
CHECK_CASE(OutputWithoutADeviceOpensNothing) {
    if (!PrepareEngineFailures()) CHECK_SKIP("no audio device (run with the null ALSA device)");
    g_noDevice.store(true);
    const int requestsBefore = g_endpointRequests.load();
    kit::OutputFormat granted{0, 0};
    CHECK(!kit::OutputOpen(kWanted, &granted, CountingPull));
    CHECK(g_endpointRequests.load() > requestsBefore);
    CHECK(granted.sampleRate == 0);
    g_noDevice.store(false);
}

// An engine that will not convert the kit's format: the output opens at the
// engine's own rate and channels instead. And one whose signal never comes:
// the refill thread looks at the buffer all the same, often enough to keep
// the sound going. The output is then retired (its device gone for good),
// so that the next case's output is the only one refilling.
std::atomic<int> g_fallbackPulls{0};
std::atomic<DWORD> g_fallbackPullThread{0};
void FallbackPull(int16_t* samples, int frames) {
    for (int i = 0; i < frames * g_engineFormat.channels; ++i) samples[i] = 0;
    g_fallbackPullThread.store(GetCurrentThreadId());
    g_fallbackPulls.fetch_add(1);
}

CHECK_CASE(OutputTakesTheEnginesFormatAndRefillsWithoutItsSignal) {
    if (!PrepareEngineFailures()) CHECK_SKIP("no audio device (run with the null ALSA device)");
    // The engine as it was for the next case, however this one ends.
    struct EngineBackAtEnd {
        ~EngineBackAtEnd() {
            g_noConversion.store(false);
            g_signalLost.store(false);
            g_retiredThread.store(g_fallbackPullThread.load());
        }
    } engineBack;
    g_noConversion.store(true);
    g_signalLost.store(true);
    kit::OutputFormat granted{0, 0};
    REQUIRE(kit::OutputOpen(kWanted, &granted, FallbackPull));
    std::printf("  engine's format %d Hz, %d channels; conversions refused %d\n", g_engineFormat.sampleRate,
                g_engineFormat.channels, g_conversionsRefused.load());
    CHECK(g_conversionsRefused.load() >= 1);
    CHECK((g_initializedFlags.load() & AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM) == 0);
    CHECK(granted.sampleRate == g_engineFormat.sampleRate);
    CHECK(granted.channels == g_engineFormat.channels);
    CHECK(WaitFor([] { return g_fallbackPulls.load() >= kPullsProvingRefill; }));
}

CHECK_CASE(OutputRefillsOnItsOwnThreadAndOutlivesTheDevice) {
    if (!PrepareEngineFailures()) CHECK_SKIP("no audio device (run with the null ALSA device)");
    kit::OutputFormat granted{0, 0};
    kit::OutputState* output = kit::OutputOpen(kWanted, &granted, CountingPull);
    REQUIRE(output);
    CHECK(granted.sampleRate == kWanted.sampleRate);
    CHECK(granted.channels == kWanted.channels);
    CHECK(WaitFor([] { return g_pulls.load() >= kPullsProvingRefill; }));
    CHECK(g_largestPull.load() > 0);
    CHECK(g_largestPull.load() <= kMaxFramesPerPull);
    const DWORD refillThread = g_pullThread.load();
    CHECK(refillThread != GetCurrentThreadId());

    // The device goes away: the output says so. This thread stands in for
    // the kit's reopening thread: a reopen while there is no device finds
    // none, and the output stays lost; the next, with the device back, asks
    // for the default device again and the pulls go on, on the same thread.
    CHECK(!kit::OutputLost(output));
    g_paddingFailures.store(1);
    CHECK(WaitFor([&] { return g_paddingFailures.load() == 0 && kit::OutputLost(output); }));
    g_noDevice.store(true);
    int requestsBefore = g_endpointRequests.load();
    CHECK(!kit::OutputReopen(output));
    CHECK(g_endpointRequests.load() > requestsBefore);
    CHECK(kit::OutputLost(output));
    g_noDevice.store(false);
    requestsBefore = g_endpointRequests.load();
    const int pullsBefore = g_pulls.load();
    CHECK(kit::OutputReopen(output));
    CHECK(g_endpointRequests.load() > requestsBefore);
    CHECK(!kit::OutputLost(output));
    CHECK(WaitFor([&] { return g_pulls.load() >= pullsBefore + kPullsProvingRefill; }));
    CHECK(g_pullThread.load() == refillThread);
}
