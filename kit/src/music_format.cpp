// Music format from content: RIFF WAVE, or MPEG audio with optional ID3v2 tags.
#include "music_format.h"

#include <cstring>

namespace {

constexpr size_t kId3HeaderBytes = 10;
constexpr size_t kId3FooterBytes = 10;
constexpr uint8_t kId3FooterFlag = 0x10;
constexpr uint8_t kSyncSafeMask = 0x80;
constexpr size_t kMpegHeaderBytes = 4;

// Bitrates in kbit/s by [MPEG-1 or not][layer 1..3][index]; index 0 (free
// format) and 15 (invalid) are refused before the lookup.
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};
constexpr int kVersionMpeg1 = 3, kVersionMpeg2 = 2, kVersionReserved = 1;
constexpr int kLayerReserved = 0, kLayerI = 3;
constexpr int kBitrateFree = 0, kBitrateBad = 15, kRateReserved = 3, kEmphasisReserved = 2;

// Frame length in bytes of a valid header, or 0 when the header is not one.
size_t MpegFrameBytes(const uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    if (version == kVersionReserved || layerBits == kLayerReserved) return 0;
    if (bitrateIndex == kBitrateFree || bitrateIndex == kBitrateBad || rateIndex == kRateReserved) return 0;
    if ((h[3] & 3) == kEmphasisReserved) return 0;
    const int layer = 4 - layerBits;  // 1, 2 or 3
    const bool mpeg1 = version == kVersionMpeg1;
    const int rateDivisor = mpeg1 ? 1 : (version == kVersionMpeg2 ? 2 : 4);
    const long rate = kMpeg1Rates[rateIndex] / rateDivisor;
    const long bitrate = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000L;
    if (layerBits == kLayerI) return static_cast<size_t>((12 * bitrate / rate + padding) * 4);
    const long samplesPerFrameOver8 = (layer == 3 && !mpeg1) ? 72 : 144;
    return static_cast<size_t>(samplesPerFrameOver8 * bitrate / rate + padding);
}

}  // namespace

size_t SkipId3v2Tags(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (size - at >= kId3HeaderBytes && std::memcmp(data + at, "ID3", 3) == 0) {
        const uint8_t* sizeBytes = data + at + 6;
        size_t body = 0;
        for (int i = 0; i < 4; ++i) {
            if (sizeBytes[i] & kSyncSafeMask) return size;  // not a tag we can measure
            body = (body << 7) | sizeBytes[i];
        }
        const size_t tag = kId3HeaderBytes + body + ((data[at + 5] & kId3FooterFlag) ? kId3FooterBytes : 0);
        if (tag > size - at) return size;
        at += tag;
    }
    return at;
}

MusicFormat DetectMusicFormat(const uint8_t* data, size_t size) {
    if (data == nullptr) return MusicFormat::Unknown;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return MusicFormat::Wave;
    const size_t audio = SkipId3v2Tags(data, size);
    const size_t searchEnd = (size - audio > KitMpegSyncSearchBytes) ? audio + KitMpegSyncSearchBytes : size;
    for (size_t at = audio; at + kMpegHeaderBytes <= searchEnd; ++at) {
        const size_t frame = MpegFrameBytes(data + at);
        if (frame == 0) continue;
        const size_t next = at + frame;
        if (next == size) return MusicFormat::Mpeg;
        if (next < size && size - next >= kMpegHeaderBytes && MpegFrameBytes(data + next) != 0)
            return MusicFormat::Mpeg;
    }
    return MusicFormat::Unknown;
}
