// Byte builders for the kit's tests.
#include "kit_bytes.h"

#include <cstring>

namespace kit_bytes {

namespace {

constexpr uint16_t kFormatTagExtensible = 0xFFFE;
constexpr uint16_t kExtensionBytes = 22;
constexpr uint8_t kSubFormatGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t kFrontSpeakers = 0x3;
constexpr int kBitsPerByte = 8;
constexpr size_t kRiffPreambleBytes = 8;  // "RIFF" and its size

void AppendTag(std::vector<uint8_t>& bytes, const std::string& tag) { bytes.insert(bytes.end(), tag.begin(), tag.end()); }

void AppendChunk(std::vector<uint8_t>& bytes, const std::string& tag, const std::vector<uint8_t>& body) {
    AppendTag(bytes, tag);
    AppendLe32(bytes, static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) bytes.push_back(0);
}

std::vector<uint8_t> Riff(const std::vector<uint8_t>& fmt, const std::vector<Chunk>& before,
                          const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes;
    AppendTag(bytes, "RIFF");
    AppendLe32(bytes, 0);
    AppendTag(bytes, "WAVE");
    AppendChunk(bytes, "fmt ", fmt);
    for (const Chunk& chunk : before) AppendChunk(bytes, chunk.tag, chunk.body);
    AppendChunk(bytes, "data", data);
    PutLe32(bytes, kRiffSizeAt, static_cast<uint32_t>(bytes.size() - kRiffPreambleBytes));
    return bytes;
}

std::vector<uint8_t> Format(uint16_t formatTag, bool extensible, int channels, int rate, int bits) {
    const int blockAlign = channels * bits / kBitsPerByte;
    std::vector<uint8_t> fmt;
    AppendLe16(fmt, extensible ? kFormatTagExtensible : formatTag);
    AppendLe16(fmt, static_cast<uint16_t>(channels));
    AppendLe32(fmt, static_cast<uint32_t>(rate));
    AppendLe32(fmt, static_cast<uint32_t>(rate * blockAlign));
    AppendLe16(fmt, static_cast<uint16_t>(blockAlign));
    AppendLe16(fmt, static_cast<uint16_t>(bits));
    if (extensible) {
        AppendLe16(fmt, kExtensionBytes);
        AppendLe16(fmt, static_cast<uint16_t>(bits));  // valid bits
        AppendLe32(fmt, channels == 1 ? 0x4 : kFrontSpeakers);
        AppendLe16(fmt, formatTag);
        fmt.insert(fmt.end(), std::begin(kSubFormatGuidTail), std::end(kSubFormatGuidTail));
    }
    return fmt;
}

}  // namespace

void AppendLe16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendLe32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> Make(int channels, int rate, int bits, const std::vector<int>& samples,
                          const std::vector<Chunk>& before) {
    std::vector<uint8_t> data;
    for (int sample : samples) {
        if (bits == 8) data.push_back(static_cast<uint8_t>(sample));
        else AppendLe16(data, static_cast<uint16_t>(static_cast<int16_t>(sample)));
    }
    return Riff(Format(kFormatTagPcm, false, channels, rate, bits), before, data);
}

std::vector<uint8_t> MakeEncoded(uint16_t formatTag, bool extensible, int channels, int rate, int bits,
                                 const std::vector<uint8_t>& data) {
    return Riff(Format(formatTag, extensible, channels, rate, bits), {}, data);
}

std::vector<uint8_t> Pcm24(const std::vector<int32_t>& samples) {
    std::vector<uint8_t> bytes;
    for (int32_t sample : samples)
        for (int i = 0; i < 3; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(sample) >> (8 * i)));
    return bytes;
}

std::vector<uint8_t> Pcm32(const std::vector<int32_t>& samples) {
    std::vector<uint8_t> bytes;
    for (int32_t sample : samples) AppendLe32(bytes, static_cast<uint32_t>(sample));
    return bytes;
}

std::vector<uint8_t> Float32(const std::vector<float>& samples) {
    std::vector<uint8_t> bytes;
    for (float sample : samples) {
        uint32_t bits;
        std::memcpy(&bits, &sample, sizeof(bits));
        AppendLe32(bytes, bits);
    }
    return bytes;
}

std::vector<int> Ramp(size_t count, int step, int start) {
    std::vector<int> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = start + static_cast<int>(i) * step;
    return samples;
}

std::vector<uint8_t> Id3v2Tag(size_t bodyBytes, bool footer, uint8_t fill) {
    constexpr uint8_t kVersion4 = 4, kFooterFlag = 0x10;
    std::vector<uint8_t> tag = {'I', 'D', '3', kVersion4, 0, static_cast<uint8_t>(footer ? kFooterFlag : 0)};
    for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<uint8_t>((bodyBytes >> shift) & 0x7F));
    const std::vector<uint8_t> size(tag.begin() + 6, tag.end());
    tag.insert(tag.end(), bodyBytes, fill);
    if (footer) {
        const uint8_t footerStart[] = {'3', 'D', 'I', kVersion4, 0, kFooterFlag};
        tag.insert(tag.end(), std::begin(footerStart), std::end(footerStart));
        tag.insert(tag.end(), size.begin(), size.end());
    }
    return tag;
}

std::vector<uint8_t> MpegFrames(const std::array<uint8_t, 4>& header, size_t frameBytes, int count) {
    std::vector<uint8_t> frames;
    for (int i = 0; i < count; ++i) {
        frames.insert(frames.end(), header.begin(), header.end());
        frames.insert(frames.end(), frameBytes - header.size(), 0);
    }
    return frames;
}

}  // namespace kit_bytes
