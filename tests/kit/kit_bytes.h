// Byte builders for the kit's tests, all in one place: little-endian fields,
// RIFF WAVE files of every encoding the kit reads, ID3v2 tags and MPEG frames,
// plus the offsets of the fields that the malformed cases overwrite.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit_bytes {

void AppendLe16(std::vector<uint8_t>& bytes, uint16_t value);
void AppendLe32(std::vector<uint8_t>& bytes, uint32_t value);
void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

// Offsets in a WAVE from Make with a 16-byte "fmt " chunk.
constexpr size_t kRiffSizeAt = 4;
constexpr size_t kFmtSizeAt = 16;
constexpr size_t kFormatTagAt = 20;
constexpr size_t kChannelsAt = 22;
constexpr size_t kRateAt = 24;
constexpr size_t kBlockAlignAt = 32;
constexpr size_t kBitsAt = 34;
constexpr size_t kFirstChunkAfterFmtAt = 36;
constexpr size_t kDataSizeAt = 40;

constexpr uint16_t kFormatTagPcm = 1;
constexpr uint16_t kFormatTagFloat = 3;

struct Chunk {
    std::string tag;  // four characters
    std::vector<uint8_t> body;
};

// A well-formed PCM file: "fmt " then `before` chunks then "data". Samples
// are interleaved; for 8 bits each value is stored as one unsigned byte.
std::vector<uint8_t> Make(int channels, int rate, int bits, const std::vector<int>& samples,
                          const std::vector<Chunk>& before = {});

// A file whose "data" is `data` as given, in `formatTag` with `bits` per
// sample; extensible wraps the format in WAVE_FORMAT_EXTENSIBLE.
std::vector<uint8_t> MakeEncoded(uint16_t formatTag, bool extensible, int channels, int rate, int bits,
                                 const std::vector<uint8_t>& data);

// Samples as little-endian bytes.
std::vector<uint8_t> Pcm24(const std::vector<int32_t>& samples);
std::vector<uint8_t> Pcm32(const std::vector<int32_t>& samples);
std::vector<uint8_t> Float32(const std::vector<float>& samples);

// 16-bit samples start, start + step, ... (count of them): every value
// distinct, so a sample shows exactly where in the sound it came from.
std::vector<int> Ramp(size_t count, int step, int start = 0);

// An ID3v2.4 tag with a body of `bodyBytes` copies of `fill` and, when asked,
// the footer that its flags announce.
std::vector<uint8_t> Id3v2Tag(size_t bodyBytes, bool footer = false, uint8_t fill = 0);

// `count` MPEG frames of `frameBytes` each, every one starting with `header`
// and filled with zeros.
std::vector<uint8_t> MpegFrames(const std::array<uint8_t, 4>& header, size_t frameBytes, int count);

}  // namespace kit_bytes
