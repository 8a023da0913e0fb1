// RIFF WAVE files built in memory for the kit's tests, plus the offsets of
// the fields that the malformed cases overwrite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wave_bytes {

constexpr size_t kRiffSizeAt = 4;
constexpr size_t kFmtSizeAt = 16;
constexpr size_t kFormatTagAt = 20;
constexpr size_t kChannelsAt = 22;
constexpr size_t kRateAt = 24;
constexpr size_t kBlockAlignAt = 32;
constexpr size_t kBitsAt = 34;
constexpr size_t kFirstChunkAfterFmtAt = 36;

struct Chunk {
    std::string tag;  // four characters
    std::vector<uint8_t> body;
};

// A well-formed PCM file: "fmt " then `before` chunks then "data". Samples
// are interleaved; for 8 bits each value is stored as one unsigned byte.
std::vector<uint8_t> Make(int channels, int rate, int bits, const std::vector<int>& samples,
                          const std::vector<Chunk>& before = {});

void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

// 16-bit samples 0, step, 2*step, ... (frames * channels of them): every
// value distinct, so a sample shows exactly where in the sound it came from.
std::vector<int> Ramp(size_t count, int step, int start = 0);

}  // namespace wave_bytes
