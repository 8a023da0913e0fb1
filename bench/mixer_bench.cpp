// The mixer's cost for one second of device output (44.1 kHz stereo) with the
// looping MP3 music and the landing sound playing, in device-sized pulls with
// the worker's passes between them as the running kit does them. The limit
// beside it is the second itself: the share of one core that mixing takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/game_audio.h"
#include "audio_kit.h"
#include "game_setup.h"
#include "kit_test_controls.h"

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kPullFrames = 512;  // what the SDL output asks for per callback
constexpr int kPullsPerWorkerPass = 2;  // 17 ms of worker period over 11.6 ms pulls, rounded up

void BM_MixOneSecond(benchmark::State& state) {
    std::vector<int16_t> pull(static_cast<size_t>(kPullFrames) * kDeviceChannels);
    for (auto _ : state) {
        PlayLandingSound();
        int mixed = 0;
        for (int pulls = 0; mixed < kDeviceRate; ++pulls, mixed += kPullFrames) {
            kit_test::PullDevice(pull.data(), kPullFrames);
            if (pulls % kPullsPerWorkerPass == 0) kit_test::RunWorkerPass();
        }
        benchmark::DoNotOptimize(pull.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDeviceRate);
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

// argv[1]: the MP3 to loop as music.
int main(int argc, char** argv) {
    if (argc < 2 || !StartGameForBenchmark()) return EXIT_FAILURE;
    if (KitPlayMusic(argv[1], KitPlayLoop) != 0) return EXIT_FAILURE;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
