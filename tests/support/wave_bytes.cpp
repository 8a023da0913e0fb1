// RIFF WAVE files for the tests.
#include "wave_bytes.h"

#include <cstring>
#include <iterator>

namespace test_bytes {

namespace {

constexpr uint16_t kFormatTagExtensible = 0xFFFE;
constexpr uint16_t kExtensionBytes = 22;
// The sub-format GUID after its first two bytes, which carry the format tag.
constexpr uint8_t kSubFormatGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t kFrontCentreSpeaker = 0x4;
constexpr uint32_t kFrontSpeakers = 0x3;
constexpr int kBitsPerByte = 8;
constexpr int kBytesPer24BitSample = 3;

Bytes Format(uint16_t formatTag, bool extensible, int channels, int rate, int bits) {
    using namespace little_endian;
    Bytes format = WaveFormatChunk(extensible ? kFormatTagExtensible : formatTag, channels, rate, bits);
    if (extensible) {
        Append16(format, kExtensionBytes);
        Append16(format, static_cast<uint16_t>(bits));  // valid bits
        Append32(format, channels == 1 ? kFrontCentreSpeaker : kFrontSpeakers);
        Append16(format, formatTag);
        format.insert(format.end(), std::begin(kSubFormatGuidTail), std::end(kSubFormatGuidTail));
    }
    return format;
}

}  // namespace

Bytes Make(int channels, int rate, int bits, const std::vector<int>& samples, const std::vector<RiffChunk>& before) {
    Bytes data;
    for (int sample : samples) {
        if (bits == kBitsPerByte)
            data.push_back(static_cast<uint8_t>(sample));
        else
            little_endian::Append16(data, static_cast<uint16_t>(static_cast<int16_t>(sample)));
    }
    return EncodeWave(Format(kWaveFormatPcm, false, channels, rate, bits), before, data);
}

Bytes MakeEncoded(uint16_t formatTag, bool extensible, int channels, int rate, int bits, const Bytes& data) {
    return EncodeWave(Format(formatTag, extensible, channels, rate, bits), {}, data);
}

Bytes Pcm24(const std::vector<int32_t>& samples) {
    Bytes bytes;
    for (int32_t sample : samples)
        for (int i = 0; i < kBytesPer24BitSample; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(sample) >> (kBitsPerByte * i)));
    return bytes;
}

Bytes Pcm32(const std::vector<int32_t>& samples) {
    Bytes bytes;
    for (int32_t sample : samples) little_endian::Append32(bytes, static_cast<uint32_t>(sample));
    return bytes;
}

Bytes Float32(const std::vector<float>& samples) {
    Bytes bytes;
    for (float sample : samples) {
        uint32_t bits;
        std::memcpy(&bits, &sample, sizeof(bits));
        little_endian::Append32(bytes, bits);
    }
    return bytes;
}

std::vector<int> Ramp(size_t count, int step, int start) {
    std::vector<int> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = start + static_cast<int>(i) * step;
    return samples;
}

}  // namespace test_bytes
