// The frame's colours in the pixels of any true-colour screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pixel_layout.h"

namespace {

struct Layout {
    const char* name;
    unsigned long red, green, blue;
    int bitsPerPixel;
    int depth;
    uint32_t alphaBits;
};

// The screens players have: 24-bit, 32-bit with alpha, 30-bit, 16-bit and
// 15-bit, and one with blue on top.
const Layout kLayouts[] = {
    {"24-bit", 0xFF0000, 0x00FF00, 0x0000FF, 32, 24, 0},
    {"32-bit with alpha", 0xFF0000, 0x00FF00, 0x0000FF, 32, 32, 0xFF000000u},
    {"30-bit", 0x3FF00000, 0x000FFC00, 0x000003FF, 32, 30, 0},
    {"16-bit", 0xF800, 0x07E0, 0x001F, 16, 16, 0},
    {"15-bit", 0x7C00, 0x03E0, 0x001F, 16, 15, 0},
    {"30-bit, blue on top", 0x000003FF, 0x000FFC00, 0x3FF00000, 32, 30, 0},
};

int Shift(unsigned long mask) {
    int s = 0;
    while (((mask >> s) & 1) == 0) ++s;
    return s;
}

// The level of a channel of `top` levels that shows `value` (of 255) the
// nearest, found by trying each.
uint32_t NearestLevel(uint32_t value, uint32_t top) {
    uint32_t best = 0;
    for (uint32_t level = 1; level <= top; ++level) {
        if (std::abs(static_cast<int>(level * 255) - static_cast<int>(value * top)) <
            std::abs(static_cast<int>(best * 255) - static_cast<int>(value * top)))
            best = level;
    }
    return best;
}

uint32_t ReadPixel(const std::vector<uint8_t>& bytes, int pitch, int bytesPerPixel, int x, int y) {
    uint32_t pixel = 0;
    if (bytesPerPixel == 4) {
        std::memcpy(&pixel, bytes.data() + y * pitch + x * 4, 4);
    } else {
        uint16_t narrow = 0;
        std::memcpy(&narrow, bytes.data() + y * pitch + x * 2, 2);
        pixel = narrow;
    }
    return pixel;
}

TEST(PixelLayout, EveryChannelValueBecomesTheNearestLevelAtTheMasksPlace) {
    for (const Layout& l : kLayouts) {
        PixelLayout format{};
        ASSERT_TRUE(MakePixelLayout(l.red, l.green, l.blue, l.bitsPerPixel, l.depth, &format)) << l.name;
        // 256 pixels, one for each value, every channel different.
        constexpr int kWidth = 256;
        constexpr int kHeight = 2;
        std::vector<uint32_t> frame(kWidth * kHeight);
        for (int x = 0; x < kWidth; ++x) frame[kWidth + x] = (x << 16) | ((255 - x) << 8) | ((x * 7) & 0xFF);
        const int pitch = kWidth * format.bytesPerPixel + 8;  // rows with padding
        std::vector<uint8_t> image(static_cast<size_t>(pitch) * kHeight, 0xEE);
        ConvertRect(format, frame.data(), kWidth, image.data(), pitch, PixelRect{0, 1, kWidth, kHeight});
        EXPECT_EQ(image[0], 0xEE) << l.name << ": row 0 was outside the rectangle";
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(255 - x),
                                       static_cast<uint32_t>((x * 7) & 0xFF)};
            const unsigned long masks[] = {l.red, l.green, l.blue};
            uint32_t expected = l.alphaBits;
            for (int c = 0; c < 3; ++c)
                expected |= NearestLevel(values[c], masks[c] >> Shift(masks[c])) << Shift(masks[c]);
            ASSERT_EQ(ReadPixel(image, pitch, format.bytesPerPixel, x, 1), expected) << l.name << " x " << x;
        }
        EXPECT_EQ(IsFrameLayout(format), l.bitsPerPixel == 32 && l.red == 0xFF0000 && l.blue == 0xFF) << l.name;
    }
}

TEST(PixelLayout, RefusesLayoutsItCannotWrite) {
    const Layout refused[] = {
        {"8-bit pixels", 0xE0, 0x1C, 0x03, 8, 8, 0},
        {"24-bit packed pixels", 0xFF0000, 0x00FF00, 0x0000FF, 24, 24, 0},
        {"overlapping masks", 0xFF0000, 0x01FF00, 0x0000FF, 32, 24, 0},
        {"a mask with a gap", 0xF0F000, 0x000F00, 0x0000FF, 32, 24, 0},
        {"no blue", 0xFF0000, 0x00FF00, 0, 32, 24, 0},
        {"a mask beyond the pixel", 0x1F0000, 0x07E0, 0x001F, 16, 16, 0},
    };
    for (const Layout& l : refused) {
        PixelLayout format{};
        EXPECT_FALSE(MakePixelLayout(l.red, l.green, l.blue, l.bitsPerPixel, l.depth, &format)) << l.name;
    }
}

}  // namespace
