// The delay from PlayLandingSound() to the first of its samples leaving the
// mixer towards the device, on the real kit over SDL audio (run it with
// SDL_AUDIODRIVER=dummy or disk for a device that pulls at the real pace).
// The mixer is observed through the kit's mix observer, which the game's kit
// leaves empty and this program defines (audio_kit_observed).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "audio/game_audio.h"
#include "mix_observer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTrials = 50;
constexpr int kSilentPullsBetweenTrials = 3;  // the sound has ended before the next trial
constexpr int kMaxPhaseShiftUs = 12000;       // about one device pull: start at every phase
constexpr auto kPollPeriod = std::chrono::microseconds(200);

std::atomic<int64_t> g_firstSoundNs{0};  // written by the device thread, 0 until sound
std::atomic<int> g_silentPulls{0};       // consecutive pulls without sound

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

// Each buffer the device thread pulls, watched for the first sound.
void kit::ObserveMixed(const int16_t* samples, int frames, int channels) {
    const int16_t* begin = samples;
    const int16_t* end = samples + static_cast<ptrdiff_t>(frames) * channels;
    const bool sounding = std::any_of(begin, end, [](int16_t sample) { return sample != 0; });
    if (!sounding) {
        g_silentPulls.fetch_add(1);
        return;
    }
    g_silentPulls.store(0);
    int64_t none = 0;
    g_firstSoundNs.compare_exchange_strong(none, NowNs());
}

int main() {
    if (!InitAudio(nullptr) || g_landingSound < 0) {
        std::fprintf(stderr, "landing_latency: no audio device or no landing sound\n");
        return EXIT_FAILURE;
    }
    std::mt19937 random(1);
    std::uniform_int_distribution<int> phase(0, kMaxPhaseShiftUs);
    std::vector<double> latenciesMs;
    for (int trial = 0; trial < kTrials; ++trial) {
        while (g_silentPulls.load() < kSilentPullsBetweenTrials) std::this_thread::sleep_for(kPollPeriod);
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        g_firstSoundNs.store(0);
        const int64_t started = NowNs();
        PlayLandingSound();
        while (g_firstSoundNs.load() == 0) std::this_thread::sleep_for(kPollPeriod);
        latenciesMs.push_back(static_cast<double>(g_firstSoundNs.load() - started) / 1e6);
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    std::printf("landing_latency_median_ms %.3f\n", latenciesMs[latenciesMs.size() / 2]);
    std::printf("landing_latency_max_ms %.3f\n", latenciesMs.back());
    return EXIT_SUCCESS;
}
