// Device-independent bitmaps as a bitmap resource stores them.
#include "dib_encoder.h"

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr uint16_t kPlanes = 1;
constexpr uint32_t kCompressionRgb = 0;
constexpr int kTrueColourBits = 24;
constexpr int kBitsPerByte = 8;
constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"

void PackRow(const BitmapLayout& layout, const uint32_t* pixels, uint8_t* row) {
    for (int x = 0; x < layout.width; ++x) {
        const uint32_t value = pixels[x];
        if (layout.bitsPerPixel == kTrueColourBits) {
            row[3 * x] = static_cast<uint8_t>(value);
            row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        } else {
            // Indices fill each byte from its high bits.
            const int bit = x * layout.bitsPerPixel;
            row[bit / kBitsPerByte] |=
                static_cast<uint8_t>(value << (kBitsPerByte - layout.bitsPerPixel - bit % kBitsPerByte));
        }
    }
}

}  // namespace

Bytes EncodeDib(const BitmapLayout& layout) {
    using namespace little_endian;
    const int rows = std::abs(layout.height);
    const size_t stride = DibStride(layout.width, layout.bitsPerPixel);
    if (layout.pixels.size() != static_cast<size_t>(layout.width) * rows)
        throw std::logic_error("pixel count does not match the image size");

    Bytes dib;
    dib.reserve(kDibInfoHeaderSize + layout.palette.size() * kDibPaletteEntrySize + stride * rows);
    Append32(dib, kDibInfoHeaderSize);
    Append32(dib, static_cast<uint32_t>(layout.width));
    Append32(dib, static_cast<uint32_t>(layout.height));
    Append16(dib, kPlanes);
    Append16(dib, static_cast<uint16_t>(layout.bitsPerPixel));
    Append32(dib, kCompressionRgb);
    Append32(dib, static_cast<uint32_t>(stride * rows));
    Append32(dib, 0);  // horizontal resolution
    Append32(dib, 0);  // vertical resolution
    Append32(dib, layout.colorsUsed);
    Append32(dib, 0);  // important colours
    for (uint32_t rgb : layout.palette) {
        dib.push_back(static_cast<uint8_t>(rgb));
        dib.push_back(static_cast<uint8_t>(rgb >> 8));
        dib.push_back(static_cast<uint8_t>(rgb >> 16));
        dib.push_back(0);
    }
    const size_t pixelsAt = dib.size();
    dib.resize(pixelsAt + stride * rows, 0);
    for (int y = 0; y < rows; ++y) {
        const int stored = layout.height > 0 ? rows - 1 - y : y;
        PackRow(layout, layout.pixels.data() + static_cast<size_t>(y) * layout.width, dib.data() + pixelsAt + stored * stride);
    }
    return dib;
}

Bytes EncodeBmpFile(const Bytes& dib) {
    using namespace little_endian;
    const uint32_t bits = Read16(dib, kDibBitCountOffset);
    const uint32_t colorsUsed = Read32(dib, kDibColorsUsedOffset);
    const uint32_t paletteEntries = colorsUsed != 0 ? colorsUsed : bits <= kBitsPerByte ? 1u << bits : 0;
    Bytes file;
    file.reserve(kBmpFileHeaderSize + dib.size());
    Append16(file, kBmpSignature);
    Append32(file, static_cast<uint32_t>(kBmpFileHeaderSize + dib.size()));
    Append32(file, 0);  // reserved
    Append32(file, static_cast<uint32_t>(kBmpFileHeaderSize + kDibInfoHeaderSize + paletteEntries * kDibPaletteEntrySize));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}
