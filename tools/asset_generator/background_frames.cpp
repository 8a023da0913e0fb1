// The two background frames, drawn from the row table in assets/.
#include "background_frames.h"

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
    std::vector<uint8_t> topDown(static_cast<size_t>(kBackgroundWidth) * kBackgroundHeight, kIndexBlack);
    for (const BackgroundBand& band : kBackgroundBands) {
        for (int y = band.firstRow; y <= band.lastRow; ++y) {
            for (int x = 0; x < kBackgroundWidth; ++x) topDown[y * kBackgroundWidth + x] = FillIndex(band.fill, frame, x);
        }
    }
    Bytes rows;
    rows.reserve(topDown.size());
    for (int y = kBackgroundHeight - 1; y >= 0; --y) {
        const auto row = topDown.begin() + y * kBackgroundWidth;
        rows.insert(rows.end(), row, row + kBackgroundWidth);
    }
    std::vector<DibPaletteEntry> palette(kPaletteSize, DibPaletteEntry{0, 0, 0});
    for (int i = 0; i < kBackgroundColourCount; ++i) {
        palette[i] = {kBackgroundColours[i].r, kBackgroundColours[i].g, kBackgroundColours[i].b};
    }
    return MakeDib(kBackgroundWidth, kBackgroundHeight, kBitsPerPixel, palette, rows);
}
