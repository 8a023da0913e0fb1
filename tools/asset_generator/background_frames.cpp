// The two background frames, drawn from the row table in assets/.
#include "background_frames.h"

#include "dib_encoder.h"

namespace {

constexpr int kPaletteSize = 256;
constexpr int kBitsPerPixel = 8;

uint8_t FillIndex(RowFill fill, BackgroundFrame frame, int x) {
    switch (fill) {
        case RowFill::Black: return kIndexBlack;
        case RowFill::DeepBlue: return kIndexDeepBlue;
        case RowFill::SparseDither: return x % kSparseDitherStep == 0 ? kIndexDitherBlue : kIndexDeepBlue;
        case RowFill::DenseDither: return x % kDenseDitherStep == 0 ? kIndexDitherBlue : kIndexDeepBlue;
        case RowFill::Stripe:
        case RowFill::LightStripe: return StripeIndex(fill, frame);
    }
    return kIndexBlack;
}

}  // namespace

Bytes MakeBackgroundDib(BackgroundFrame frame) {
    BitmapLayout layout;
    layout.width = kBackgroundWidth;
    layout.height = kBackgroundHeight;
    layout.bitsPerPixel = kBitsPerPixel;
    layout.palette.assign(kPaletteSize, 0);  // black
    for (int i = 0; i < kBackgroundColourCount; ++i) {
        const PaletteColour& c = kBackgroundColours[i];
        layout.palette[i] = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
    }
    layout.pixels.assign(static_cast<size_t>(kBackgroundWidth) * kBackgroundHeight, kIndexBlack);
    for (const BackgroundBand& band : kBackgroundBands) {
        for (int y = band.firstRow; y <= band.lastRow; ++y) {
            for (int x = 0; x < kBackgroundWidth; ++x) layout.pixels[y * kBackgroundWidth + x] = FillIndex(band.fill, frame, x);
        }
    }
    return EncodeDib(layout);
}
