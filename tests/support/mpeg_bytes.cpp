// MPEG audio as the tests build it.
#include "mpeg_bytes.h"

#include <iterator>

namespace test_bytes {

namespace {

constexpr uint8_t kVersion3 = 3;
constexpr uint8_t kVersion4 = 4;
constexpr uint8_t kFooterFlag = 0x10;
constexpr int kSynchsafeBits = 7;
constexpr int kSizeBytes = 4;
constexpr uint8_t kSynchsafeMask = 0x7F;

Bytes Tag(uint8_t version, const Bytes& body, size_t claimedBytes, bool footer) {
    const uint8_t start[] = {'I', 'D', '3', version, 0, static_cast<uint8_t>(footer ? kFooterFlag : 0)};
    Bytes size;
    for (int i = kSizeBytes - 1; i >= 0; --i)
        size.push_back(static_cast<uint8_t>((claimedBytes >> (kSynchsafeBits * i)) & kSynchsafeMask));
    Bytes tag(std::begin(start), std::end(start));
    tag.insert(tag.end(), size.begin(), size.end());
    tag.insert(tag.end(), body.begin(), body.end());
    if (footer) {
        const uint8_t footerStart[] = {'3', 'D', 'I', version, 0, kFooterFlag};
        tag.insert(tag.end(), std::begin(footerStart), std::end(footerStart));
        tag.insert(tag.end(), size.begin(), size.end());
    }
    return tag;
}

}  // namespace

Bytes Id3v2Tag(const Bytes& body, bool footer) { return Tag(kVersion4, body, body.size(), footer); }

Bytes Id3v2Tag(size_t bodyBytes, bool footer, uint8_t fill) { return Id3v2Tag(Bytes(bodyBytes, fill), footer); }

Bytes Id3v2TagClaiming(const Bytes& body, size_t claimedBytes) { return Tag(kVersion3, body, claimedBytes, false); }

Bytes MpegFrames(const std::array<uint8_t, 4>& header, size_t frameBytes, int count) {
    Bytes frames;
    for (int i = 0; i < count; ++i) {
        frames.insert(frames.end(), header.begin(), header.end());
        frames.insert(frames.end(), frameBytes - header.size(), 0);
    }
    return frames;
}

}  // namespace test_bytes
