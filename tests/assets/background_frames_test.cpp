// The background frames against the picture they have to show, and the row
// table (at build time) against the counts the picture has.
#include <gtest/gtest.h>

#include <string>

#include "asset_files.h"
#include "background_rows.h"

namespace {

const Rgb kBlack{0, 0, 0};
const Rgb kDeepBlue{32, 0, 176};
const Rgb kDitherBlue{40, 0, 184};
const Rgb kBlue{64, 64, 255};
const Rgb kLightBlue{80, 128, 255};
const Rgb kGrey{176, 176, 176};
const Rgb kWhite{255, 255, 255};

const DibImage& FrameA() {
    static const DibImage image(ReadResourceBytes("back.bmp"));
    return image;
}

const DibImage& FrameB() {
    static const DibImage image(ReadResourceBytes("back2.bmp"));
    return image;
}

constexpr int CountRows(RowFill fill) {
    int rows = 0;
    for (const BackgroundBand& band : kBackgroundBands) {
        if (band.fill == fill) rows += band.lastRow - band.firstRow + 1;
    }
    return rows;
}

constexpr bool CoversEveryRowOnceInOrder() {
    int nextRow = 0;
    for (const BackgroundBand& band : kBackgroundBands) {
        if (band.firstRow != nextRow || band.lastRow < band.firstRow) return false;
        nextRow = band.lastRow + 1;
    }
    return nextRow == kBackgroundHeight;
}

// The row table is constant: checked where it is compiled.
static_assert(CoversEveryRowOnceInOrder(), "the bands cover every image row once, in order");
static_assert(CountRows(RowFill::SparseDither) + CountRows(RowFill::DenseDither) == 6, "six dither rows");
static_assert(CountRows(RowFill::Stripe) == 64, "64 blue (grey) stripe rows");
static_assert(CountRows(RowFill::LightStripe) == 50, "50 light-blue (white) stripe rows");

// Spot pixels of every kind of row, the dither rows at the x positions that
// tell a sparse pattern from a dense one and from a shifted one.
struct SpotPixel {
    int x, y;
    Rgb frameA, frameB;
};

const SpotPixel kSpotPixels[] = {
    {0, 0, kBlack, kBlack},           {511, 187, kBlack, kBlack},       // sky
    {0, 188, kDitherBlue, kDitherBlue}, {1, 188, kDeepBlue, kDeepBlue},  // horizon, sparse
    {2, 188, kDeepBlue, kDeepBlue},   {4, 188, kDitherBlue, kDitherBlue}, {508, 188, kDitherBlue, kDitherBlue},
    {0, 189, kDitherBlue, kDitherBlue}, {2, 189, kDitherBlue, kDitherBlue},  // dense
    {3, 189, kDeepBlue, kDeepBlue},   {511, 189, kDeepBlue, kDeepBlue},
    {100, 190, kBlack, kBlack},       {100, 192, kBlue, kGrey},          {300, 196, kLightBlue, kWhite},
    {6, 200, kDeepBlue, kDeepBlue},   {8, 200, kDitherBlue, kDitherBlue},  // sparse
    {0, 201, kDeepBlue, kDeepBlue},   {0, 263, kBlue, kGrey},            {40, 275, kDitherBlue, kDitherBlue},
    {41, 275, kDeepBlue, kDeepBlue},  {0, 276, kLightBlue, kWhite},      {511, 303, kLightBlue, kWhite},
    {200, 367, kBlue, kGrey},         {12, 368, kDitherBlue, kDitherBlue}, {14, 368, kDeepBlue, kDeepBlue},
    {0, 369, kDeepBlue, kDeepBlue},   {511, 447, kDeepBlue, kDeepBlue},
};

TEST(BackgroundFrames, SpotPixelsHaveTheirRowsColours) {
    for (const SpotPixel& spot : kSpotPixels) {
        EXPECT_EQ(FrameA().At(spot.x, spot.y), spot.frameA) << "frame A at (" << spot.x << ", " << spot.y << ")";
        EXPECT_EQ(FrameB().At(spot.x, spot.y), spot.frameB) << "frame B at (" << spot.x << ", " << spot.y << ")";
    }
}

// The picture row by row, written here from its description and not from
// the generator's table: each band as a count of rows and a letter for its
// fill, from the top. K black, s sparse dither, d dense dither, D deep blue,
// b blue (grey in frame B), l light blue (white in frame B).
constexpr const char* kRowRuns[] = {
    "188K", "1s", "1d", "2K", "2b", "2K", "2l", "2K", "1s", "3D", "4b", "4D", "4l", "6D", "6b", "1s", "5D",
    "8l",   "8D", "14b", "11D", "1d", "10l", "6b", "12l", "18D", "6b", "4l", "12b", "10l", "14b", "1s", "79D",
};

// Every pixel of both frames against that: uniform rows one colour, dither
// rows dither blue exactly at every fourth or every second x from 0.
TEST(BackgroundFrames, EveryPixelIsThatOfItsRow) {
    int y = 0;
    for (const char* run : kRowRuns) {
        const std::string text(run);
        const int rows = std::stoi(text);
        const char fill = text.back();
        for (int end = y + rows; y < end; ++y) {
            ASSERT_LT(y, kBackgroundHeight);
            for (int x = 0; x < kBackgroundWidth; ++x) {
                Rgb a{}, b{};
                switch (fill) {
                    case 'K': a = b = kBlack; break;
                    case 'D': a = b = kDeepBlue; break;
                    case 's': a = b = x % 4 == 0 ? kDitherBlue : kDeepBlue; break;
                    case 'd': a = b = x % 2 == 0 ? kDitherBlue : kDeepBlue; break;
                    case 'b': a = kBlue, b = kGrey; break;
                    case 'l': a = kLightBlue, b = kWhite; break;
                    default: FAIL() << "no fill " << fill;
                }
                if (FrameA().At(x, y) != a || FrameB().At(x, y) != b) {
                    FAIL() << "(" << x << ", " << y << "): frame A " << FrameA().At(x, y) << ", frame B "
                           << FrameB().At(x, y) << ", expected " << a << " and " << b;
                }
            }
        }
    }
    EXPECT_EQ(y, kBackgroundHeight);
}

TEST(BackgroundFrames, DifferInExactlyTheStripePixels) {
    int differing = 0;
    for (int y = 0; y < kBackgroundHeight; ++y) {
        for (int x = 0; x < kBackgroundWidth; ++x) differing += FrameA().Index(x, y) != FrameB().Index(x, y);
    }
    EXPECT_EQ(differing, 58368);
}

}  // namespace
