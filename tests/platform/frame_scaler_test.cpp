// The frame on screens of every size: the whole factor and the centring, and
// the scaled copy, block by block, clipped where the screen is smaller.
#include <gtest/gtest.h>

#include <vector>

#include "frame_scaler.h"
#include "platform/pixel_rect.h"

namespace {

TEST(PlaceFrameTest, LargestWholeFactorThatFitsCentredAndTheCentreOfASmallerScreen) {
    struct Case {
        int screenWidth, screenHeight;
        FramePlacement expected;
    };
    const Case cases[] = {
        {640, 480, {1, 0, 0}},       {800, 600, {1, 80, 60}},      {1024, 768, {1, 192, 144}},
        {1280, 960, {2, 0, 0}},      {1920, 1080, {2, 320, 60}},   {2560, 1440, {3, 320, 0}},
        {3840, 2160, {4, 640, 120}},   {1279, 959, {1, 319, 239}},   {320, 240, {1, -160, -120}},
        {800, 400, {1, 80, -40}},
    };
    for (const Case& c : cases) {
        const FramePlacement p = PlaceFrame(c.screenWidth, c.screenHeight, 640, 480);
        EXPECT_EQ(p.scale, c.expected.scale) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(p.x, c.expected.x) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(p.y, c.expected.y) << c.screenWidth << "x" << c.screenHeight;
    }
}

constexpr uint32_t kUntouched = 0xDEADBEEFu;

// Every pixel of the surface after scaling `rect` of a small frame whose
// pixels are all different, against where that pixel's frame pixel is by the
// placement: the screen's columns, the padding columns of each row's pitch
// (never written), and a row past the last (never written).
void ExpectScaledCopy(int frameWidth, int frameHeight, PixelRect rect, int screenWidth, int screenHeight,
                      uint32_t alphaBits, const FramePlacement& placement) {
    std::vector<uint32_t> frame;
    for (int i = 0; i < frameWidth * frameHeight; ++i) frame.push_back(0x00010203u * static_cast<uint32_t>(i + 1));
    const int pitch = screenWidth + 3;  // a surface pitch wider than its rows
    std::vector<uint32_t> screen(static_cast<size_t>(pitch) * (screenHeight + 1), kUntouched);
    const PixelRect written =
        ScaleFrameRect(frame.data(), frameWidth, rect, placement,
                       ScreenPixels{screen.data(), screenWidth, screenHeight, pitch, alphaBits});
    PixelRect expectedWritten{screenWidth, screenHeight, 0, 0};
    for (int y = 0; y <= screenHeight; ++y)
        for (int x = 0; x < pitch; ++x) {
            // Floor division by hand: positions left of the frame are negative.
            const int dx = x - placement.x;
            const int dy = y - placement.y;
            const int fx = dx >= 0 ? dx / placement.scale : -1;
            const int fy = dy >= 0 ? dy / placement.scale : -1;
            const bool onScreen = x < screenWidth && y < screenHeight;
            const bool inRect = onScreen && fx >= rect.left && fx < rect.right && fy >= rect.top && fy < rect.bottom;
            const uint32_t expected = inRect ? (frame[static_cast<size_t>(fy) * frameWidth + fx] | alphaBits) : kUntouched;
            ASSERT_EQ(screen[static_cast<size_t>(y) * pitch + x], expected)
                << "screen " << x << "," << y << " of " << screenWidth << "x" << screenHeight;
            if (inRect) {
                expectedWritten.left = std::min(expectedWritten.left, x);
                expectedWritten.top = std::min(expectedWritten.top, y);
                expectedWritten.right = std::max(expectedWritten.right, x + 1);
                expectedWritten.bottom = std::max(expectedWritten.bottom, y + 1);
            }
        }
    if (RectIsEmpty(expectedWritten)) {
        EXPECT_TRUE(RectIsEmpty(written));
        return;
    }
    EXPECT_EQ(written.left, expectedWritten.left);
    EXPECT_EQ(written.top, expectedWritten.top);
    EXPECT_EQ(written.right, expectedWritten.right);
    EXPECT_EQ(written.bottom, expectedWritten.bottom);
}

TEST(ScaleFrameRectTest, EachFramePixelBecomesItsBlockAndNothingOutsideTheRectIsWritten) {
    struct Case {
        const char* what;
        int screenWidth, screenHeight;
        PixelRect rect;
        uint32_t alphaBits;
    };
    // A 16 x 12 frame, the game's 4:3.
    const Case cases[] = {
        {"same size, whole", 16, 12, {0, 0, 16, 12}, 0},
        {"x1 centred, a corner", 21, 15, {12, 9, 16, 12}, 0},
        {"x2 centred, a middle part", 40, 27, {3, 2, 9, 7}, 0},
        {"x3, whole, opaque alpha", 50, 36, {0, 0, 16, 12}, 0xFF000000u},
        {"x4, a middle part", 64, 50, {5, 4, 13, 9}, 0},
        {"x5, whole, opaque alpha", 83, 61, {0, 0, 16, 12}, 0xFF000000u},
        {"smaller screen: the centre, a rect crossing the left edge", 10, 8, {0, 1, 6, 11}, 0},
        {"smaller screen: a rect wholly off it", 10, 8, {0, 0, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectScaledCopy(16, 12, c.rect, c.screenWidth, c.screenHeight, c.alphaBits,
                         PlaceFrame(c.screenWidth, c.screenHeight, 16, 12));
    }
}

// A frame scaled up but placed across the screen's edges, so that blocks are
// cut there on every side.
TEST(ScaleFrameRectTest, BlocksCutByTheScreensEdgesKeepTheirVisiblePart) {
    ExpectScaledCopy(16, 12, {0, 0, 16, 12}, 27, 19, 0, FramePlacement{2, -3, -1});
    ExpectScaledCopy(16, 12, {2, 1, 9, 12}, 20, 14, 0, FramePlacement{3, -5, -4});
}

}  // namespace
