// The four bitmaps' storage: sizes, header fields, file headers, palettes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "asset_files.h"

namespace {

struct BitmapFormat {
    const char* file;
    int width;
    int height;
    int bitsPerPixel;
    uint32_t imageSize;
    size_t resourceBytes;
};

const BitmapFormat kBitmaps[] = {
    {"back.bmp", 512, 448, 8, 229376, 230440},
    {"back2.bmp", 512, 448, 8, 229376, 230440},
    {"black.bmp", 512, 480, 1, 30720, 30768},
    {"talvek.bmp", 768, 900, 24, 2073600, 2073640},
};

class BitmapFormatTest : public testing::TestWithParam<BitmapFormat> {};

TEST_P(BitmapFormatTest, InfoHeaderDescribesAnUncompressedBottomUpImage) {
    const BitmapFormat& format = GetParam();
    const Bytes dib = ReadResourceBytes(format.file);
    ASSERT_EQ(dib.size(), format.resourceBytes);
    EXPECT_EQ(Read32(dib, 0), kDibInfoHeaderSize);
    EXPECT_EQ(static_cast<int32_t>(Read32(dib, 4)), format.width);
    EXPECT_EQ(static_cast<int32_t>(Read32(dib, 8)), format.height) << "a positive height stores rows bottom-up";
    EXPECT_EQ(Read16(dib, 12), 1) << "planes";
    EXPECT_EQ(Read16(dib, 14), format.bitsPerPixel);
    EXPECT_EQ(Read32(dib, 16), 0u) << "BI_RGB";
    EXPECT_EQ(Read32(dib, 20), format.imageSize);
    EXPECT_EQ(Read32(dib, 24), 0u) << "horizontal resolution";
    EXPECT_EQ(Read32(dib, 28), 0u) << "vertical resolution";
    EXPECT_EQ(Read32(dib, 32), 0u) << "colours used";
    // The header's own fields account for every byte: the full palette its
    // bit count implies, then rows of its width padded to four bytes.
    const uint16_t bits = Read16(dib, 14);
    const size_t paletteBytes = bits <= 8 ? (size_t{4} << bits) : 0;
    const size_t stride = (size_t{Read32(dib, 4)} * bits + 31) / 32 * 4;
    EXPECT_EQ(Read32(dib, 20), stride * Read32(dib, 8)) << "image size against width, height and bit count";
    EXPECT_EQ(kDibInfoHeaderSize + paletteBytes + Read32(dib, 20), dib.size());
}

TEST_P(BitmapFormatTest, FileHeaderPointsAtThePixelsAndCountsTheWholeFile) {
    const BitmapFormat& format = GetParam();
    const Bytes file = ReadGeneratedFile(format.file);
    ASSERT_EQ(file.size(), format.resourceBytes + kBmpFileHeaderSize);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Read32(file, 2), file.size());
    EXPECT_EQ(Read32(file, 6), 0u) << "reserved";
    EXPECT_EQ(Read32(file, 10), file.size() - format.imageSize);
}

TEST_P(BitmapFormatTest, PaletteEntriesEndInAZeroByte) {
    const Bytes dib = ReadResourceBytes(GetParam().file);
    const DibImage image(dib);
    for (int i = 0; i < image.PaletteEntries(); ++i) EXPECT_EQ(dib[kDibInfoHeaderSize + 4 * i + 3], 0) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(EmbeddedBitmaps, BitmapFormatTest, testing::ValuesIn(kBitmaps),
                         [](const testing::TestParamInfo<BitmapFormat>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(BackgroundPalette, BothFramesShareOnePalette) {
    const Bytes a = ReadResourceBytes("back.bmp");
    const Bytes b = ReadResourceBytes("back2.bmp");
    constexpr size_t kPaletteEnd = kDibInfoHeaderSize + 256 * 4;
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + kPaletteEnd, b.begin()));
}

TEST(MaskBitmap, PaletteIsBlackThenWhiteAndEveryPixelIsBlack) {
    const DibImage mask(ReadResourceBytes("black.bmp"));
    EXPECT_EQ(mask.PaletteColour(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(mask.PaletteColour(1), (Rgb{255, 255, 255}));
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) {
            if (mask.Index(x, y) != 0) FAIL() << "mask pixel (" << x << ", " << y << ") is not black";
        }
    }
}

}  // namespace
