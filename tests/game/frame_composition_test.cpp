// The composed frame, pixel by pixel, through the software device.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"
#include "player/player_state.h"

using namespace game_test;

namespace {

class CompositionTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(InitGraphics());
        CreateSpriteBatch();
    }
    // Composes and presents one frame; returns the presented picture.
    void ComposeFrame() {
        ASSERT_TRUE(RenderFrame());
        PresentFrame();
    }
    static uint32_t Pixel(int x, int y) { return null_host::PresentedPixel(x, y); }
};

constexpr uint32_t kBlack = 0x000000;

}  // namespace

TEST_F(CompositionTest, MaskStripsFrameThePlayFieldInBlack) {
    ComposeFrame();
    ASSERT_EQ(null_host::PresentWidth(), 640);
    ASSERT_EQ(null_host::PresentHeight(), 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool outside = x < 64 || x >= 576 || y < 16 || y >= 464;
            if (outside) {
                ASSERT_EQ(Pixel(x, y), kBlack) << x << ", " << y;
            }
        }
}

TEST_F(CompositionTest, BackgroundLandsAtScreen64By32UnderSixteenBlackRows) {
    ComposeFrame();
    for (int x = 64; x < 576; ++x)
        for (int y = 16; y < 32; ++y) ASSERT_EQ(Pixel(x, y), kBlack) << x << ", " << y;
    // Screen (64 + i, 32 + j) shows texel (i, j) of the background (above
    // the player, who starts at screen y 368).
    for (int j : {0, 1, 100, 335})
        for (int i : {0, 1, 63, 200, 511}) ASSERT_EQ(Pixel(64 + i, 32 + j), BackgroundTexel(i, j, kBackTagA));
    // Its rows below 431 fall under the bottom strip.
    EXPECT_EQ(Pixel(300, 463), BackgroundTexel(236, 431, kBackTagA));
    EXPECT_EQ(Pixel(300, 464), kBlack);
}

TEST_F(CompositionTest, BackgroundFrameAlternatesEveryThirtyFrames) {
    auto shownTag = [] { return static_cast<uint8_t>(null_host::PresentedPixel(300, 100) & 0xFF); };
    for (int frame = 1; frame <= 95; ++frame) {
        ComposeFrame();
        const uint8_t expected = (frame % 60) < 30 ? kBackTagA : kBackTagB;
        ASSERT_EQ(shownTag(), expected) << "frame " << frame;
    }
    EXPECT_EQ(g_frameCount, 95);
}

TEST_F(CompositionTest, TheFrameCountWrapsOnAWholeCycleInsteadOfOverflowing) {
    g_frameCount = INT32_MAX - INT32_MAX % 60 - 1;  // 59 mod 60
    ComposeFrame();
    EXPECT_EQ(null_host::PresentedPixel(300, 100) & 0xFF, kBackTagA);  // 0 mod 60
    ComposeFrame();
    EXPECT_EQ(g_frameCount, 1);
    EXPECT_EQ(null_host::PresentedPixel(300, 100) & 0xFF, kBackTagA);
}

TEST_F(CompositionTest, PlayerIsDrawnFromItsCellWithTheKeyColourTransparent) {
    ComposeFrame();
    // The fixture figure fills x 10-51, y 16-63 of the standing cell; the
    // player stands at screen (64, 368).
    EXPECT_EQ(Pixel(64 + kFigureLeft, 368 + kFigureTop), kFigureColor);
    EXPECT_EQ(Pixel(64 + kFigureRight, 431), kFigureColor);
    EXPECT_EQ(Pixel(64 + kFigureLeft - 1, 400), BackgroundTexel(kFigureLeft - 1, 400 - 32, kBackTagA));
    EXPECT_EQ(Pixel(64 + 30, 368 + kFigureTop - 1), BackgroundTexel(30, 368 + kFigureTop - 1 - 32, kBackTagA));
}

TEST_F(CompositionTest, PlayerAtTheRightEdgeEndsOnThePlayFieldsLastColumn) {
    g_player.destX = 448.0f;
    g_player.srcX = kSolidCellX;
    ComposeFrame();
    for (int y = 368; y < 432; ++y) {
        EXPECT_EQ(Pixel(512, y), kSolidCellColor);
        EXPECT_EQ(Pixel(575, y), kSolidCellColor);
        EXPECT_EQ(Pixel(576, y), kBlack);
    }
}

TEST_F(CompositionTest, WithoutThePlayerTextureTheRestIsStillDrawn) {
    TearDownGraphics();
    InstallFixtureResources(/*withPlayer=*/false);
    ASSERT_TRUE(InitGraphics());
    CreateSpriteBatch();
    EXPECT_EQ(g_texPlayer, nullptr);
    ComposeFrame();
    EXPECT_EQ(Pixel(64 + 20, 400), BackgroundTexel(20, 368, kBackTagA));
    EXPECT_EQ(Pixel(10, 10), kBlack);
}

TEST_F(CompositionTest, WithoutASpriteBatchAFrameStillRunsAndDrawsNothing) {
    g_sprite->Release();
    g_sprite = nullptr;
    null_host::SetKeyDown(VK_RIGHT, true);
    ComposeFrame();
    EXPECT_EQ(g_frameCount, 1);
    EXPECT_EQ(g_playerMode, WalkRight);  // the player still updates
    EXPECT_EQ(Pixel(300, 100), kBlack);
}

TEST_F(CompositionTest, RenderFrameNeedsADevice) {
    TearDownGraphics();
    EXPECT_FALSE(RenderFrame());
    EXPECT_EQ(g_frameCount, 0);
    PresentFrame();  // no device: nothing to present, no crash
    EXPECT_EQ(null_host::PresentCount(), 0);
}
