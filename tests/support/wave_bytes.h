// RIFF WAVE files of every encoding the kit reads, for the tests, with the
// offsets of the fields that the malformed cases overwrite. Built on the
// asset encoders (tools/asset_generator/wave_encoder.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "little_endian.h"
#include "wave_encoder.h"

namespace test_bytes {

// Offsets in a WAVE from Make with a 16-byte "fmt " chunk.
constexpr size_t kRiffSizeAt = 4;
constexpr size_t kFmtSizeAt = 16;
constexpr size_t kFormatTagAt = 20;
constexpr size_t kChannelsAt = 22;
constexpr size_t kRateAt = 24;
constexpr size_t kBlockAlignAt = 32;
constexpr size_t kBitsAt = 34;
constexpr size_t kFirstChunkAfterFmtAt = 36;

// A well-formed PCM file: "fmt " then `before` chunks then "data". Samples
// are interleaved; for 8 bits each value is stored as one unsigned byte.
Bytes Make(int channels, int rate, int bits, const std::vector<int>& samples,
           const std::vector<RiffChunk>& before = {});

// A file whose "data" is `data` as given, in `formatTag` with `bits` per
// sample; extensible wraps the format in WAVE_FORMAT_EXTENSIBLE.
Bytes MakeEncoded(uint16_t formatTag, bool extensible, int channels, int rate, int bits, const Bytes& data);

// Samples as little-endian bytes.
Bytes Pcm24(const std::vector<int32_t>& samples);
Bytes Pcm32(const std::vector<int32_t>& samples);
Bytes Float32(const std::vector<float>& samples);

// 16-bit samples start, start + step, ... (count of them): every value
// distinct, so a sample shows exactly where in the sound it came from.
std::vector<int> Ramp(size_t count, int step, int start = 0);

}  // namespace test_bytes
