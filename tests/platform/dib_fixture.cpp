// Encoder for the hand-made test bitmaps.
#include "dib_fixture.h"

#include <cstdlib>

void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> EncodeDib(const DibSpec& spec) {
    const int rows = std::abs(spec.height);
    const size_t stride = (static_cast<size_t>(spec.width) * spec.bitsPerPixel + 31) / 32 * 4;
    std::vector<uint8_t> bytes(kDibInfoHeaderSize + spec.palette.size() * 4 + stride * rows, 0);
    PutU32(bytes, kDibHeaderSizeOffset, kDibInfoHeaderSize);
    PutU32(bytes, kDibWidthOffset, static_cast<uint32_t>(spec.width));
    PutU32(bytes, kDibHeightOffset, static_cast<uint32_t>(spec.height));
    PutU16(bytes, kDibPlanesOffset, 1);
    PutU16(bytes, kDibBitCountOffset, static_cast<uint16_t>(spec.bitsPerPixel));
    PutU32(bytes, kDibColorsUsedOffset, spec.colorsUsed);
    size_t at = kDibInfoHeaderSize;
    for (uint32_t rgb : spec.palette) {
        bytes[at++] = static_cast<uint8_t>(rgb);
        bytes[at++] = static_cast<uint8_t>(rgb >> 8);
        bytes[at++] = static_cast<uint8_t>(rgb >> 16);
        bytes[at++] = 0;
    }
    for (int y = 0; y < rows; ++y) {
        const int stored = spec.height > 0 ? rows - 1 - y : y;
        uint8_t* row = bytes.data() + at + stored * stride;
        for (int x = 0; x < spec.width; ++x) {
            const uint32_t value = spec.pixels[static_cast<size_t>(y) * spec.width + x];
            if (spec.bitsPerPixel == 24) {
                row[3 * x] = static_cast<uint8_t>(value);
                row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
            } else {
                const int bit = x * spec.bitsPerPixel;
                row[bit / 8] |= static_cast<uint8_t>(value << (8 - spec.bitsPerPixel - bit % 8));
            }
        }
    }
    return bytes;
}
