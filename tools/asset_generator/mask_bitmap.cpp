// The all-black mask bitmap that the frame's black strips are cut from.
#include "mask_bitmap.h"

namespace {

constexpr int kMaskWidth = 512;
constexpr int kMaskHeight = 480;
constexpr int kBitsPerPixel = 1;
constexpr int kBitsPerByte = 8;

}  // namespace

Bytes MakeMaskDib() {
    // Every pixel is palette entry 0, black; entry 1 is white but unused.
    const Bytes rows(static_cast<size_t>(kMaskWidth / kBitsPerByte) * kMaskHeight, 0);
    const std::vector<DibPaletteEntry> palette = {{0, 0, 0}, {255, 255, 255}};
    return MakeDib(kMaskWidth, kMaskHeight, kBitsPerPixel, palette, rows);
}
