// Fuzzes the RIFF WAVE decoder with arbitrary bytes: whatever it accepts must
// convert, every frame, without reading outside the bytes given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wave_decode.h"

namespace {

using kit::ConvertWaveFrames;
using kit::DecodeWave;
using kit::WaveView;

constexpr size_t kFramesPerConversion = 256;
constexpr int kMaxChannels = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so any read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    WaveView wave{};
    if (!DecodeWave(bytes.data(), bytes.size(), &wave)) return 0;
    if (wave.channels < 1 || wave.channels > kMaxChannels || wave.frames < 1) __builtin_trap();
    int16_t out[kFramesPerConversion * kMaxChannels];
    for (size_t first = 0; first < wave.frames; first += kFramesPerConversion) {
        const size_t frames = wave.frames - first < kFramesPerConversion ? wave.frames - first : kFramesPerConversion;
        ConvertWaveFrames(wave, first, frames, out);
    }
    return 0;
}
