// Device-independent bitmaps as a bitmap resource stores them, and the .bmp
// file form that the resource compiler reads.
#pragma once

#include <vector>

#include "little_endian_writer.h"

struct DibPaletteEntry {
    uint8_t r, g, b;
};

// Info header, palette and rows. `bottomUpRows` holds the rows as stored,
// bottom row first, each already padded to a multiple of four bytes.
Bytes MakeDib(int width, int height, int bitsPerPixel, const std::vector<DibPaletteEntry>& palette,
              const Bytes& bottomUpRows);

// The 14-byte file header in front of a DIB made by MakeDib.
Bytes MakeBmpFile(const Bytes& dib);
