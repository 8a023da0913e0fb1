// The sound output on the system's audio engine, under Wine with ALSA's null
// PCM as the default device: it opens at the kit's format and keeps the
// engine fed on a thread of its own, through the pull, with no help from the
// kit's worker; it opens nothing without a device; and when the device goes
// away it says so, and each reopen the kit asks for opens the default device
// again, on the refill thread, until one finds it and the sound goes on. The engine's
// failures are made by replacing entries of the method tables that the
// engine's objects of one kind share, found through objects this test makes.
#define CINTERFACE
#include <windows.h>
// The engine's ids, defined here: the C form of the interfaces has no __uuidof.
#include <initguid.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstddef>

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

GetEndpointMethod g_realGetEndpoint = nullptr;
GetPaddingMethod g_realGetPadding = nullptr;
std::atomic<int> g_endpointRequests{0};
std::atomic<bool> g_noDevice{false};
std::atomic<int> g_paddingFailures{0};  // calls still to fail, as when the device is unplugged

HRESULT STDMETHODCALLTYPE CountedGetEndpoint(IMMDeviceEnumerator* self, EDataFlow flow, ERole role,
                                             IMMDevice** device) {
    g_endpointRequests.fetch_add(1);
    if (g_noDevice.load()) {
        *device = nullptr;
        return E_NOTFOUND;
    }
    return g_realGetEndpoint(self, flow, role, device);
}

HRESULT STDMETHODCALLTYPE FailingGetPadding(IAudioClient* self, UINT32* padding) {
    int left = g_paddingFailures.load();
    while (left > 0)
        if (g_paddingFailures.compare_exchange_weak(left, left - 1)) return AUDCLNT_E_DEVICE_INVALIDATED;
    return g_realGetPadding(self, padding);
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
