// The two background frames as data: the palette they share and the fill of
// every band of image rows. Read by the asset generator, by the tests, and
// by the screen harness (tests/support/screen.py), which parses this file.
#pragma once

#include <cstdint>

constexpr int kBackgroundWidth = 512;
constexpr int kBackgroundHeight = 448;

struct PaletteColour {
    uint8_t r, g, b;
};

// Indices into the shared 256-entry palette; entries past the last are black.
enum BackgroundColourIndex : uint8_t {
    kIndexBlack = 0,
    kIndexDeepBlue = 1,
    kIndexDitherBlue = 2,
    kIndexBlue = 3,
    kIndexLightBlue = 4,
    kIndexGrey = 5,
    kIndexWhite = 6,
    kBackgroundColourCount = 7,
};

constexpr PaletteColour kBackgroundColours[kBackgroundColourCount] = {
    {0, 0, 0},        // black: the sky and the gaps near the horizon
    {32, 0, 176},     // deep blue: between the stripes and the solid band
    {40, 0, 184},     // dither blue: mixed into deep blue on the dither rows
    {64, 64, 255},    // blue stripe, frame A
    {80, 128, 255},   // light-blue stripe, frame A
    {176, 176, 176},  // grey: frame B's blue stripe
    {255, 255, 255},  // white: frame B's light-blue stripe
};

// What fills a row. The stripes take their colour from the frame; the rest
// is the same in both frames.
enum class RowFill {
    Black,
    SparseDither,  // deep blue, dither blue at every fourth x from 0
    DenseDither,   // deep blue, dither blue at every even x
    DeepBlue,
    Stripe,        // blue in frame A, grey in frame B
    LightStripe,   // light blue in frame A, white in frame B
};

constexpr int kSparseDitherStep = 4;
constexpr int kDenseDitherStep = 2;

struct BackgroundBand {
    int firstRow;  // image rows from the top, both ends included
    int lastRow;
    RowFill fill;
};

// Black sky, the horizon at row 188, stripes thickening towards the viewer,
// and the solid deep-blue band from row 368.
constexpr BackgroundBand kBackgroundBands[] = {
    {0, 187, RowFill::Black},
    {188, 188, RowFill::SparseDither},
    {189, 189, RowFill::DenseDither},
    {190, 191, RowFill::Black},
    {192, 193, RowFill::Stripe},
    {194, 195, RowFill::Black},
    {196, 197, RowFill::LightStripe},
    {198, 199, RowFill::Black},
    {200, 200, RowFill::SparseDither},
    {201, 203, RowFill::DeepBlue},
    {204, 207, RowFill::Stripe},
    {208, 211, RowFill::DeepBlue},
    {212, 215, RowFill::LightStripe},
    {216, 221, RowFill::DeepBlue},
    {222, 227, RowFill::Stripe},
    {228, 228, RowFill::SparseDither},
    {229, 233, RowFill::DeepBlue},
    {234, 241, RowFill::LightStripe},
    {242, 249, RowFill::DeepBlue},
    {250, 263, RowFill::Stripe},
    {264, 274, RowFill::DeepBlue},
    {275, 275, RowFill::DenseDither},
    {276, 285, RowFill::LightStripe},
    {286, 291, RowFill::Stripe},
    {292, 303, RowFill::LightStripe},
    {304, 321, RowFill::DeepBlue},
    {322, 327, RowFill::Stripe},
    {328, 331, RowFill::LightStripe},
    {332, 343, RowFill::Stripe},
    {344, 353, RowFill::LightStripe},
    {354, 367, RowFill::Stripe},
    {368, 368, RowFill::SparseDither},
    {369, 447, RowFill::DeepBlue},
};

enum class BackgroundFrame { A, B };

// The colour of each stripe fill in each frame: the only rows in which the
// frames differ.
struct StripeColours {
    RowFill fill;
    BackgroundColourIndex frameA;
    BackgroundColourIndex frameB;
};

constexpr StripeColours kStripeColours[] = {
    {RowFill::Stripe, kIndexBlue, kIndexGrey},
    {RowFill::LightStripe, kIndexLightBlue, kIndexWhite},
};

// The palette index of a stripe fill in the given frame.
constexpr uint8_t StripeIndex(RowFill fill, BackgroundFrame frame) {
    for (const StripeColours& stripe : kStripeColours)
        if (stripe.fill == fill) return frame == BackgroundFrame::A ? stripe.frameA : stripe.frameB;
    return kIndexBlack;
}
