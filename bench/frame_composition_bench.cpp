// The cost of one frame (RenderFrame, then PresentFrame) on the software
// device, two ways: as the game runs, drawn again and handed over only where
// it changed, and composed whole (the device told before each frame that
// its back buffer is lost, as after a reset); beside the cost of writing the
// same number of bytes with memcpy, the memory-bandwidth floor for producing
// a 640 x 480 x 32-bit frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game_setup.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"
#include "null_host.h"

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr size_t kFrameBytes = size_t{kFrameWidth} * kFrameHeight * sizeof(uint32_t);
constexpr int kKeyX = 0x58;  // held, so the player jumps and lands over and over
constexpr int kKeyL = 0x4C;  // held, so the jumps also move the player

// The player's box changes every frame, and the background every 30 frames.
void BM_FrameWhereItChanged(benchmark::State& state) {
    null_host::SetKeyDown(kKeyX, true);
    null_host::SetKeyDown(kKeyL, true);
    for (auto _ : state) {
        RenderFrame();
        PresentFrame();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_FrameWhereItChanged);

// Every pixel drawn and handed over: the cost the damage path saves, and a
// frame's cost when everything in it changes.
void BM_FrameComposedWhole(benchmark::State& state) {
    null_host::SetKeyDown(kKeyX, true);
    null_host::SetKeyDown(kKeyL, true);
    for (auto _ : state) {
        g_device->Reset(&g_presentParams);
        RenderFrame();
        PresentFrame();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_FrameComposedWhole);

void BM_MemcpyOneFrame(benchmark::State& state) {
    std::vector<uint32_t> source(kFrameBytes / sizeof(uint32_t), 0x00336699u);
    std::vector<uint32_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kFrameBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_MemcpyOneFrame);

}  // namespace

int main(int argc, char** argv) {
    if (!StartGameForBenchmark()) return EXIT_FAILURE;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
