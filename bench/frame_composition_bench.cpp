// The cost of one frame (RenderFrame, then PresentFrame) on the software
// device, beside the cost of writing the same number of bytes with memcpy:
// the memory-bandwidth floor for producing a 640 x 480 x 32-bit frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game_setup.h"
#include "graphics/frame_composition.h"
#include "null_host.h"

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr size_t kFrameBytes = size_t{kFrameWidth} * kFrameHeight * sizeof(uint32_t);
constexpr int kKeyX = 0x58;  // held, so the player jumps and lands over and over
constexpr int kKeyL = 0x4C;  // held, so the jumps also move the player

void BM_RenderAndPresentFrame(benchmark::State& state) {
    NullHostSetKeyDown(kKeyX, true);
    NullHostSetKeyDown(kKeyL, true);
    for (auto _ : state) {
        RenderFrame();
        PresentFrame();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_RenderAndPresentFrame);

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
