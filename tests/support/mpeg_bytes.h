// MPEG audio as the tests build it: ID3v2 tags and runs of frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "little_endian.h"

namespace test_bytes {

// An ID3v2.4 tag around `body` and, when asked, the footer that its flags
// announce.
Bytes Id3v2Tag(const Bytes& body, bool footer = false);

// The same with a body of `bodyBytes` copies of `fill`.
Bytes Id3v2Tag(size_t bodyBytes, bool footer = false, uint8_t fill = 0);

// An ID3v2.3 tag around `body` whose size field says `claimedBytes`.
Bytes Id3v2TagClaiming(const Bytes& body, size_t claimedBytes);

// `count` MPEG frames of `frameBytes` each, every one starting with `header`
// and filled with zeros.
Bytes MpegFrames(const std::array<uint8_t, 4>& header, size_t frameBytes, int count);

}  // namespace test_bytes
