// Decoding of bitmap-resource bytes: row order, padding, depths, and every
// kind of malformed input refused without reading past the end.
#include <gtest/gtest.h>

#include "dib_decoder.h"
#include "dib_encoder.h"

namespace {

using little_endian::Put16;
using little_endian::Put32;

constexpr uint32_t kOpaque = 0xFF000000u;

BitmapLayout ThreeByTwoAt8Bits() {
    BitmapLayout layout;
    layout.width = 3;  // rows of 3 bytes padded to 4
    layout.height = 2;
    layout.bitsPerPixel = 8;
    layout.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    layout.colorsUsed = 4;
    layout.pixels = {1, 2, 3,
                   3, 0, 1};
    return layout;
}

TEST(DecodeDib, TurnsBottomUpRowsOverAndReadsTopDownAsStored) {
    for (int height : {2, -2}) {
        BitmapLayout layout = ThreeByTwoAt8Bits();
        layout.height = height;
        const std::vector<uint8_t> bytes = EncodeDib(layout);
        DibImage image;
        ASSERT_TRUE(DecodeDib(bytes.data(), bytes.size(), &image)) << height;
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        const std::vector<uint32_t> expected = {
            kOpaque | 0xFF0000, kOpaque | 0x00FF00, kOpaque | 0x0000FF,
            kOpaque | 0x0000FF, kOpaque | 0x000000, kOpaque | 0xFF0000,
        };
        EXPECT_EQ(image.pixels, expected) << height;
    }
}

TEST(DecodeDib, ReadsEachDepthWithItsPackingAndPadding) {
    struct Case {
        int bitsPerPixel;
        std::vector<uint32_t> palette;
        std::vector<uint32_t> pixels;  // one row
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        // 9 pixels at 1 bit spill into a second byte.
        {1, {0x000000, 0xFFFFFF}, {1, 0, 0, 0, 0, 0, 0, 1, 1},
         {0xFFFFFF, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF}},
        {4, {0x000000, 0x112233, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x445566}, {15, 1, 0},
         {0x445566, 0x112233, 0x000000}},
        {24, {}, {0x80C0E0, 0x010203}, {0x80C0E0, 0x010203}},
    };
    for (const Case& c : cases) {
        BitmapLayout layout;
        layout.width = static_cast<int>(c.pixels.size());
        layout.height = 1;
        layout.bitsPerPixel = c.bitsPerPixel;
        layout.palette = c.palette;
        layout.pixels = c.pixels;
        const std::vector<uint8_t> bytes = EncodeDib(layout);
        DibImage image;
        ASSERT_TRUE(DecodeDib(bytes.data(), bytes.size(), &image)) << c.bitsPerPixel;
        ASSERT_EQ(image.pixels.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(image.pixels[i], kOpaque | c.expected[i]) << c.bitsPerPixel << " bpp pixel " << i;
    }
}

BitmapLayout OnePixel(int bitsPerPixel, std::vector<uint32_t> palette, uint32_t pixel) {
    BitmapLayout layout;
    layout.width = 1;
    layout.height = 1;
    layout.bitsPerPixel = bitsPerPixel;
    layout.colorsUsed = static_cast<uint32_t>(palette.size());
    layout.palette = std::move(palette);
    layout.pixels = {pixel};
    return layout;
}

TEST(DecodeDib, SkipsTheOptionalTableOfA24BitBitmap) {
    const std::vector<uint8_t> bytes = EncodeDib(OnePixel(24, {0x123456, 0x654321}, 0xABCDEF));
    DibImage image;
    ASSERT_TRUE(DecodeDib(bytes.data(), bytes.size(), &image));
    EXPECT_EQ(image.pixels.at(0), kOpaque | 0xABCDEF);
}

TEST(DecodeDib, RefusesMalformedBitmaps) {
    const std::vector<uint8_t> good = EncodeDib(ThreeByTwoAt8Bits());
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"header cut short", [](std::vector<uint8_t>& b) { b.resize(kDibInfoHeaderSize - 1); }},
        {"last row cut short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"header size too small", [](std::vector<uint8_t>& b) { Put32(b, kDibHeaderSizeOffset, 12); }},
        {"header size past the end", [](std::vector<uint8_t>& b) { Put32(b, kDibHeaderSizeOffset, 0xFFFFFFF0u); }},
        {"run-length compressed", [](std::vector<uint8_t>& b) { Put32(b, kDibCompressionOffset, 1); }},
        {"bit fields", [](std::vector<uint8_t>& b) { Put32(b, kDibCompressionOffset, 3); }},
        {"16 bits", [](std::vector<uint8_t>& b) { Put16(b, kDibBitCountOffset, 16); }},
        {"32 bits", [](std::vector<uint8_t>& b) { Put16(b, kDibBitCountOffset, 32); }},
        {"0 bits", [](std::vector<uint8_t>& b) { Put16(b, kDibBitCountOffset, 0); }},
        {"two planes", [](std::vector<uint8_t>& b) { Put16(b, kDibPlanesOffset, 2); }},
        {"zero width", [](std::vector<uint8_t>& b) { Put32(b, kDibWidthOffset, 0); }},
        {"negative width", [](std::vector<uint8_t>& b) { Put32(b, kDibWidthOffset, static_cast<uint32_t>(-3)); }},
        {"zero height", [](std::vector<uint8_t>& b) { Put32(b, kDibHeightOffset, 0); }},
        {"most negative height", [](std::vector<uint8_t>& b) { Put32(b, kDibHeightOffset, 0x80000000u); }},
        {"width past the bound", [](std::vector<uint8_t>& b) { Put32(b, kDibWidthOffset, kMaxDibSide + 1); }},
        {"height past the bound", [](std::vector<uint8_t>& b) { Put32(b, kDibHeightOffset, kMaxDibSide + 1); }},
        {"huge width", [](std::vector<uint8_t>& b) { Put32(b, kDibWidthOffset, 0x7FFFFFFFu); }},
        {"table larger than the depth", [](std::vector<uint8_t>& b) { Put32(b, kDibColorsUsedOffset, 257); }},
        {"table past the end", [](std::vector<uint8_t>& b) { Put32(b, kDibColorsUsedOffset, 0); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        // Exactly as long as the spoiled bytes, so that ASan sees any overread.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        DibImage image;
        image.width = 1;
        EXPECT_FALSE(DecodeDib(exact.data(), exact.size(), &image)) << c.what;
        EXPECT_EQ(image.width, 0) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
    }
}

TEST(DecodeDib, RefusesAPixelNamingAColourPastTheTable) {
    const std::vector<uint8_t> bytes = EncodeDib(OnePixel(8, {0x000000, 0xFFFFFF}, 2));
    DibImage image;
    EXPECT_FALSE(DecodeDib(bytes.data(), bytes.size(), &image));
}

}  // namespace
