// Device-independent bitmaps as a bitmap resource stores them (info header,
// colour table, rows), and the .bmp file form that the resource compiler
// reads. Encodes the generated bitmaps and the tests' fixture bitmaps.
#pragma once

#include <vector>

#include "little_endian.h"

struct BitmapLayout {
    int width = 0;
    int height = 0;         // as stored: positive means bottom-up rows
    int bitsPerPixel = 24;  // 1, 4, 8 or 24
    // 0x00RRGGBB entries, written as B, G, R, 0.
    std::vector<uint32_t> palette;
    // Top-down, width * |height| of them: colour-table indices, or 0x00RRGGBB
    // at 24 bits.
    std::vector<uint32_t> pixels;
    // The header's count of colours used: 0 means the full table the depth
    // allows.
    uint32_t colorsUsed = 0;
};

// Info header, colour table and rows, each row padded to four bytes.
Bytes EncodeDib(const BitmapLayout& layout);

// The 14-byte file header in front of a DIB from EncodeDib.
Bytes EncodeBmpFile(const Bytes& dib);

// Offsets of the info-header fields, for the readers of bitmaps in the tests
// and for the malformed cases that overwrite them.
constexpr size_t kDibHeaderSizeOffset = 0;
constexpr size_t kDibWidthOffset = 4;
constexpr size_t kDibHeightOffset = 8;
constexpr size_t kDibPlanesOffset = 12;
constexpr size_t kDibBitCountOffset = 14;
constexpr size_t kDibCompressionOffset = 16;
constexpr size_t kDibColorsUsedOffset = 32;
constexpr size_t kDibInfoHeaderSize = 40;
constexpr size_t kDibPaletteEntrySize = 4;
constexpr size_t kBmpFileHeaderSize = 14;

// Bytes in one stored row: padded to a multiple of four.
constexpr size_t DibStride(int width, int bitsPerPixel) {
    return (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}
