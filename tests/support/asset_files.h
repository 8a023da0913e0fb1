// Reading the committed asset files (assets/generated/) for the tests: raw
// bytes, the resource form of a bitmap, and a reader for the bitmaps that
// turns their rows top-down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "dib_encoder.h"
#include "little_endian.h"

// In a namespace of their own: the platform library has types of the same
// names, and both end up in one test executable.
namespace asset_files {

using little_endian::Read16;
using little_endian::Read32;

// A file of assets/generated/, whole.
Bytes ReadGeneratedFile(const std::string& fileName);
// The bytes that the resource carries: a .bmp file without its file header.
Bytes ReadResourceBytes(const std::string& fileName);

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

// A DIB as a resource stores it, read with y counted from the top.
class DibImage {
public:
    explicit DibImage(Bytes dib);
    int Width() const { return width_; }
    int Height() const { return height_; }
    int PaletteEntries() const { return paletteEntries_; }
    Rgb PaletteColour(int index) const;
    // The palette index of a 1- or 8-bit pixel.
    int Index(int x, int y) const;
    // The colour of any pixel, through the palette where there is one.
    Rgb At(int x, int y) const;

private:
    const uint8_t* Row(int y) const;

    Bytes dib_;
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    int paletteEntries_ = 0;
    size_t stride_ = 0;
    size_t pixelOffset_ = 0;
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour);

}  // namespace asset_files

using namespace asset_files;
