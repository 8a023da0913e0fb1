// The waveform-audio output on a device that plays into nothing (Wine with
// ALSA's null PCM): it opens at the kit's format, and the worker's service
// calls keep the ring going, each finished buffer refilled through the pull.
#include "check_harness.h"
#include "output.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

constexpr kit::OutputFormat kWanted{44100, 2};
// More pulls than the ring holds buffers proves buffers come back and are
// refilled; the ring has six.
constexpr int kPullsProvingRefill = 24;
constexpr int kServiceDeadlineMs = 60000;
constexpr DWORD kWorkerPeriodMs = 17;

int g_pulls = 0;
int g_framesPerPull = 0;
void CountingPull(int16_t* samples, int frames) {
    for (int i = 0; i < frames * kWanted.channels; ++i) samples[i] = 0;
    g_framesPerPull = frames;
    ++g_pulls;
}

}  // namespace

CHECK_CASE(OutputOpensAndTheWorkerKeepsItFed) {
    if (waveOutGetNumDevs() == 0) CHECK_SKIP("no waveform audio device (run with the null ALSA device)");
    kit::OutputFormat granted{0, 0};
    REQUIRE(kit::OutputOpen(kWanted, &granted, CountingPull));
    CHECK(granted.sampleRate == kWanted.sampleRate);
    CHECK(granted.channels == kWanted.channels);
    const DWORD start = GetTickCount();
    while (g_pulls < kPullsProvingRefill && GetTickCount() - start < kServiceDeadlineMs) {
        kit::OutputService();
        Sleep(kWorkerPeriodMs);
    }
    CHECK(g_pulls >= kPullsProvingRefill);
    CHECK(g_framesPerPull > 0);
}
