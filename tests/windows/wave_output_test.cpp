// The waveform-audio output on a device that plays into nothing (Wine with
// ALSA's null PCM): it opens at the kit's format and keeps the ring going on
// its own, each buffer the device hands back refilled through the pull on
// the output's thread, with no help from the kit's worker.
#include "check_harness.h"
#include "output.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

namespace {

constexpr kit::OutputFormat kWanted{44100, 2};
// More pulls than the ring holds buffers proves buffers come back and are
// refilled.
constexpr int kPullsProvingRefill = 24;
constexpr DWORD kDeadlineMs = 60000;
constexpr DWORD kPollMs = 10;
// Buffers are a few milliseconds long, so a sound waits behind few of them.
constexpr int kMaxFramesPerPull = kWanted.sampleRate / 100;

std::atomic<int> g_pulls{0};
std::atomic<int> g_framesPerPull{0};
std::atomic<DWORD> g_pullThread{0};
void CountingPull(int16_t* samples, int frames) {
    for (int i = 0; i < frames * kWanted.channels; ++i) samples[i] = 0;
    g_framesPerPull.store(frames);
    g_pullThread.store(GetCurrentThreadId());
    g_pulls.fetch_add(1);
}

}  // namespace

CHECK_CASE(OutputOpensAndRefillsOnItsOwnThread) {
    if (waveOutGetNumDevs() == 0) CHECK_SKIP("no waveform audio device (run with the null ALSA device)");
    kit::OutputFormat granted{0, 0};
    REQUIRE(kit::OutputOpen(kWanted, &granted, CountingPull));
    CHECK(granted.sampleRate == kWanted.sampleRate);
    CHECK(granted.channels == kWanted.channels);
    const DWORD start = GetTickCount();
    while (g_pulls.load() < kPullsProvingRefill && GetTickCount() - start < kDeadlineMs) Sleep(kPollMs);
    CHECK(g_pulls.load() >= kPullsProvingRefill);
    CHECK(g_framesPerPull.load() > 0);
    CHECK(g_framesPerPull.load() <= kMaxFramesPerPull);
    CHECK(g_pullThread.load() != GetCurrentThreadId());
}
