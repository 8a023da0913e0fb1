// RIFF WAVE decoding, checking every size against the bytes present.
#include "wave_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kit {

namespace {

constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr size_t kPcmFormatBytes = 16;
constexpr uint16_t kFormatTagPcm = 1;
constexpr uint16_t kFormatTagFloat = 3;
constexpr uint16_t kFormatTagExtensible = 0xFFFE;
// WAVE_FORMAT_EXTENSIBLE: after the 16 PCM bytes, the extension's size (at
// least 22), valid bits, channel mask and the sub-format's GUID, whose first
// two bytes are a format tag and whose other 14 are fixed.
constexpr size_t kExtensibleFormatBytes = 40;
constexpr size_t kExtensionSizeAt = 16;
constexpr uint16_t kExtensionBytes = 22;
constexpr size_t kSubFormatAt = 24;
constexpr uint8_t kSubFormatGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr int kUnsigned8Centre = 128;
constexpr int kBitsPerByte = 8;
constexpr int kWidenShift = 8;
constexpr int kNarrow24Shift = 8;
constexpr int kNarrow32Shift = 16;
constexpr float kFloatFullScale = 32768.0f;

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The encoding of a format tag and sample size, false when unsupported.
bool EncodingOf(uint16_t formatTag, int bits, SampleEncoding* encoding) {
    if (formatTag == kFormatTagFloat) {
        *encoding = SampleEncoding::Float32;
        return bits == 32;
    }
    if (formatTag != kFormatTagPcm) return false;
    switch (bits) {
    case 8: *encoding = SampleEncoding::Unsigned8; return true;
    case 16: *encoding = SampleEncoding::Signed16; return true;
    case 24: *encoding = SampleEncoding::Signed24; return true;
    case 32: *encoding = SampleEncoding::Signed32; return true;
    default: return false;
    }
}

int16_t Clip16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

// Rounds a wider sample to 16 bits: half a step up, then the top bits.
int16_t Narrow(int64_t value, int shift) { return Clip16((value + (int64_t{1} << (shift - 1))) >> shift); }

int16_t FromFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    if (std::isnan(value)) return 0;
    const float scaled = std::clamp(value * kFloatFullScale, static_cast<float>(INT16_MIN), static_cast<float>(INT16_MAX));
    return static_cast<int16_t>(std::lrint(scaled));
}

int16_t ConvertSample(SampleEncoding encoding, const uint8_t* p) {
    switch (encoding) {
    case SampleEncoding::Unsigned8: return static_cast<int16_t>((p[0] - kUnsigned8Centre) * (1 << kWidenShift));
    case SampleEncoding::Signed16: return static_cast<int16_t>(ReadLe16(p));
    case SampleEncoding::Signed24: {
        // The three bytes as the top of a 32-bit word, then back down with the sign.
        const uint32_t top = (uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24);
        return Narrow(static_cast<int32_t>(top) / (1 << kNarrow24Shift), kNarrow24Shift);
    }
    case SampleEncoding::Signed32: return Narrow(static_cast<int32_t>(ReadLe32(p)), kNarrow32Shift);
    case SampleEncoding::Float32: return FromFloat(ReadLe32(p));
    }
    return 0;
}

}  // namespace

bool DecodeWave(const uint8_t* bytes, size_t size, WaveView* wave) {
    if (bytes == nullptr || size < kRiffHeaderBytes + kChunkHeaderBytes + kPcmFormatBytes) return false;
    if (!TagIs(bytes, "RIFF") || !TagIs(bytes + 8, "WAVE")) return false;
    // The form ends where its size says; it must not claim more than is there.
    const uint64_t formEnd = uint64_t{ReadLe32(bytes + 4)} + kChunkHeaderBytes;
    if (formEnd > size) return false;
    const size_t end = static_cast<size_t>(formEnd);

    size_t at = kRiffHeaderBytes;
    if (end < at + kChunkHeaderBytes + kPcmFormatBytes) return false;
    if (!TagIs(bytes + at, "fmt ")) return false;
    const uint32_t fmtSize = ReadLe32(bytes + at + 4);
    if (fmtSize < kPcmFormatBytes || fmtSize > end - at - kChunkHeaderBytes) return false;
    const uint8_t* fmt = bytes + at + kChunkHeaderBytes;
    uint16_t formatTag = ReadLe16(fmt);
    const int channels = ReadLe16(fmt + 2);
    const uint32_t rate = ReadLe32(fmt + 4);
    const int blockAlign = ReadLe16(fmt + 12);
    const int bits = ReadLe16(fmt + 14);
    if (formatTag == kFormatTagExtensible) {
        if (fmtSize < kExtensibleFormatBytes || ReadLe16(fmt + kExtensionSizeAt) < kExtensionBytes) return false;
        if (std::memcmp(fmt + kSubFormatAt + 2, kSubFormatGuidTail, sizeof(kSubFormatGuidTail)) != 0) return false;
        formatTag = ReadLe16(fmt + kSubFormatAt);
    }
    SampleEncoding encoding;
    if (!EncodingOf(formatTag, bits, &encoding)) return false;
    if (channels != 1 && channels != 2) return false;
    if (rate < static_cast<uint32_t>(kMinWaveRate) || rate > static_cast<uint32_t>(kMaxWaveRate)) return false;
    if (blockAlign != channels * bits / kBitsPerByte) return false;

    // Chunks are word-aligned: an odd-sized body is followed by a pad byte.
    at += kChunkHeaderBytes + fmtSize + (fmtSize & 1u);
    while (at <= end && end - at >= kChunkHeaderBytes) {
        const uint32_t chunkSize = ReadLe32(bytes + at + 4);
        if (chunkSize > end - at - kChunkHeaderBytes) return false;
        if (TagIs(bytes + at, "data")) {
            const size_t frames = chunkSize / static_cast<size_t>(blockAlign);
            if (frames == 0) return false;
            wave->channels = channels;
            wave->sampleRate = static_cast<int>(rate);
            wave->encoding = encoding;
            wave->bytesPerSample = bits / kBitsPerByte;
            wave->samples = bytes + at + kChunkHeaderBytes;
            wave->frames = frames;
            return true;
        }
        at += kChunkHeaderBytes + chunkSize + (chunkSize & 1u);
    }
    return false;
}

void ConvertWaveFrames(const WaveView& wave, size_t firstFrame, size_t frames, int16_t* out) {
    const size_t count = frames * static_cast<size_t>(wave.channels);
    const size_t step = static_cast<size_t>(wave.bytesPerSample);
    const uint8_t* in = wave.samples + firstFrame * static_cast<size_t>(wave.channels) * step;
    if (wave.encoding == SampleEncoding::Signed16) {
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(ReadLe16(in + 2 * i));
        return;
    }
    for (size_t i = 0; i < count; ++i) out[i] = ConvertSample(wave.encoding, in + i * step);
}

}  // namespace kit
