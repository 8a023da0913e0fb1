// Device-independent bitmaps as a bitmap resource stores them.
#include "dib_writer.h"

#include <stdexcept>

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kPlanes = 1;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kPaletteEntrySize = 4;
constexpr uint32_t kBitsPerPixelOffset = 14;
constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"

}  // namespace

Bytes MakeDib(int width, int height, int bitsPerPixel, const std::vector<DibPaletteEntry>& palette,
              const Bytes& bottomUpRows) {
    const size_t stride = ((static_cast<size_t>(width) * bitsPerPixel + 31) / 32) * 4;
    if (bottomUpRows.size() != stride * height) throw std::logic_error("pixel rows do not match the image size");

    Bytes dib;
    AppendU32(dib, kInfoHeaderSize);
    AppendU32(dib, static_cast<uint32_t>(width));
    AppendU32(dib, static_cast<uint32_t>(height));  // positive: bottom-up
    AppendU16(dib, kPlanes);
    AppendU16(dib, static_cast<uint32_t>(bitsPerPixel));
    AppendU32(dib, kCompressionRgb);
    AppendU32(dib, static_cast<uint32_t>(bottomUpRows.size()));
    AppendU32(dib, 0);  // horizontal resolution
    AppendU32(dib, 0);  // vertical resolution
    AppendU32(dib, 0);  // colours used: 0 means the full palette
    AppendU32(dib, 0);  // important colours
    for (const DibPaletteEntry& entry : palette) {
        dib.push_back(entry.b);
        dib.push_back(entry.g);
        dib.push_back(entry.r);
        dib.push_back(0);
    }
    dib.insert(dib.end(), bottomUpRows.begin(), bottomUpRows.end());
    return dib;
}

Bytes MakeBmpFile(const Bytes& dib) {
    const uint32_t bitsPerPixel = dib[kBitsPerPixelOffset] | (dib[kBitsPerPixelOffset + 1] << 8);
    const uint32_t paletteEntries = bitsPerPixel <= 8 ? (1u << bitsPerPixel) : 0;
    Bytes file;
    AppendU16(file, kBmpSignature);
    AppendU32(file, static_cast<uint32_t>(kFileHeaderSize + dib.size()));
    AppendU32(file, 0);  // reserved
    AppendU32(file, kFileHeaderSize + kInfoHeaderSize + paletteEntries * kPaletteEntrySize);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}
