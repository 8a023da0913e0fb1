// The background frames against the row table, and the row table against the
// picture it has to describe.
#include <gtest/gtest.h>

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

int CountRows(RowFill fill) {
    int rows = 0;
    for (const BackgroundBand& band : kBackgroundBands) {
        if (band.fill == fill) rows += band.lastRow - band.firstRow + 1;
    }
    return rows;
}

TEST(BackgroundRowTable, CoversEveryRowOnceInOrder) {
    int nextRow = 0;
    for (const BackgroundBand& band : kBackgroundBands) {
        EXPECT_EQ(band.firstRow, nextRow);
        EXPECT_LE(band.firstRow, band.lastRow);
        nextRow = band.lastRow + 1;
    }
    EXPECT_EQ(nextRow, kBackgroundHeight);
}

TEST(BackgroundRowTable, HasSixDitherRowsAndTheStripeRowCounts) {
    EXPECT_EQ(CountRows(RowFill::SparseDither) + CountRows(RowFill::DenseDither), 6);
    EXPECT_EQ(CountRows(RowFill::Stripe), 64);
    EXPECT_EQ(CountRows(RowFill::LightStripe), 50);
}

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

// Every row of both frames against its band: uniform rows one colour, dither
// rows dither blue exactly at the multiples of their step.
TEST(BackgroundFrames, EveryRowMatchesTheRowTable) {
    for (const BackgroundBand& band : kBackgroundBands) {
        for (int y = band.firstRow; y <= band.lastRow; ++y) {
            for (int x = 0; x < kBackgroundWidth; ++x) {
                Rgb a{}, b{};
                switch (band.fill) {
                    case RowFill::Black: a = b = kBlack; break;
                    case RowFill::DeepBlue: a = b = kDeepBlue; break;
                    case RowFill::SparseDither: a = b = x % 4 == 0 ? kDitherBlue : kDeepBlue; break;
                    case RowFill::DenseDither: a = b = x % 2 == 0 ? kDitherBlue : kDeepBlue; break;
                    case RowFill::Stripe: a = kBlue, b = kGrey; break;
                    case RowFill::LightStripe: a = kLightBlue, b = kWhite; break;
                }
                if (FrameA().At(x, y) != a || FrameB().At(x, y) != b) {
                    FAIL() << "(" << x << ", " << y << "): frame A " << FrameA().At(x, y) << ", frame B "
                           << FrameB().At(x, y) << ", expected " << a << " and " << b;
                }
            }
        }
    }
}

TEST(BackgroundFrames, DifferInExactlyTheStripePixels) {
    int differing = 0;
    for (int y = 0; y < kBackgroundHeight; ++y) {
        for (int x = 0; x < kBackgroundWidth; ++x) differing += FrameA().Index(x, y) != FrameB().Index(x, y);
    }
    EXPECT_EQ(differing, 58368);
}

}  // namespace
