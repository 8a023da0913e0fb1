// The all-black mask bitmap that the frame's black strips are cut from.
#include "mask_bitmap.h"

#include "dib_encoder.h"

namespace {

constexpr int kMaskWidth = 512;
constexpr int kMaskHeight = 480;
constexpr int kBitsPerPixel = 1;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

Bytes MakeMaskDib() {
    // Every pixel is palette entry 0, black; entry 1 is white but unused.
    BitmapLayout layout;
    layout.width = kMaskWidth;
    layout.height = kMaskHeight;
    layout.bitsPerPixel = kBitsPerPixel;
    layout.palette = {kBlack, kWhite};
    layout.pixels.assign(static_cast<size_t>(kMaskWidth) * kMaskHeight, 0);
    return EncodeDib(layout);
}
