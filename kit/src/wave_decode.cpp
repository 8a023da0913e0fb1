// RIFF WAVE PCM decoding, checking every size against the bytes present.
#include "wave_decode.h"

#include <cstring>

namespace {

constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr size_t kPcmFormatBytes = 16;
constexpr uint16_t kFormatTagPcm = 1;
constexpr int kUnsigned8Centre = 128;
constexpr int kBitsPerByte = 8;
constexpr int kWidenShift = 8;

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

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
    const uint16_t formatTag = ReadLe16(fmt);
    const int channels = ReadLe16(fmt + 2);
    const uint32_t rate = ReadLe32(fmt + 4);
    const int blockAlign = ReadLe16(fmt + 12);
    const int bits = ReadLe16(fmt + 14);
    if (formatTag != kFormatTagPcm) return false;
    if (channels != 1 && channels != 2) return false;
    if (bits != 8 && bits != 16) return false;
    if (rate < static_cast<uint32_t>(KitMinWaveRate) || rate > static_cast<uint32_t>(KitMaxWaveRate)) return false;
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
            wave->bitsPerSample = bits;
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
    const size_t first = firstFrame * static_cast<size_t>(wave.channels);
    if (wave.bitsPerSample == 8) {
        const uint8_t* in = wave.samples + first;
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>((in[i] - kUnsigned8Centre) * (1 << kWidenShift));
    } else {
        const uint8_t* in = wave.samples + first * 2;
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(ReadLe16(in + 2 * i));
    }
}
