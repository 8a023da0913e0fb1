// The jump, frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "game_fixture.h"
#include "audio/game_audio.h"
#include "player/player_jump.h"
#include "player/player_state.h"

using namespace game_test;

namespace {


const std::vector<float> kRiseFromFloor = {370, 360, 352, 344, 336, 328, 322, 316, 310, 304,
                                           300, 296, 292, 290, 288, 286, 284, 282, 282, 282};
const std::vector<float> kFallToFloor = {282, 282, 284, 286, 288, 290, 292, 296, 300, 304,
                                         310, 316, 322, 328, 336, 344, 352, 360, 370, 368};

int LandingSounds() {
    int count = 0;
    for (const fake_kit::Call& call : fake_kit::Calls())
        if (call.operation == "PlaySound") ++count;
    return count;
}

// Runs frames of UpdatePlayer with X held on the first one only.
void PressJumpForOneFrame() {
    null_host::SetKeyDown(kKeyX, true);
    UpdatePlayer();
    null_host::SetKeyDown(kKeyX, false);
}

}  // namespace

TEST_F(GameTest, AJumpFromTheFloorRisesAndFallsByTheTable) {
    PressJumpForOneFrame();
    std::vector<float> heights = {g_player.destY};
    EXPECT_EQ(ShownCell(), (Cell{448, 0}));
    for (int frame = 2; frame <= 40; ++frame) {
        UpdatePlayer();
        heights.push_back(g_player.destY);
    }
    std::vector<float> expected = kRiseFromFloor;
    expected.insert(expected.end(), kFallToFloor.begin(), kFallToFloor.end());
    EXPECT_EQ(heights, expected);
    EXPECT_EQ(g_playerMode, Jump);
    EXPECT_EQ(g_jumpPhase, Land);
}

TEST_F(GameTest, LandingCellsDependOnTheFacing) {
    struct Case {
        const char* name;
        int facing;
        int heldDuringLanding;  // a key held only on the landing frames, or 0
        Cell jump, first, second, stand;
    };
    const Case cases[] = {
        {"right", Right, 0, {448, 0}, {256, 0}, {384, 0}, {64, 0}},
        {"left", Left, 0, {256, 448}, {448, 448}, {384, 448}, {640, 448}},
        // Steering left on the landing frames sets the jump cell first; the
        // landing cell still replaces it.
        {"left, steering", Left, VK_LEFT, {256, 448}, {448, 448}, {384, 448}, {640, 448}},
    };
    for (const Case& c : cases) {
        ResetGameState();
        fake_kit::Reset();
        null_host::ReleaseAllKeys();
        g_facing = c.facing;
        g_player.destX = 200.0f;
        PressJumpForOneFrame();
        EXPECT_EQ(ShownCell(), c.jump) << c.name;
        for (int frame = 2; frame <= 40; ++frame) UpdatePlayer();
        if (c.heldDuringLanding) null_host::SetKeyDown(c.heldDuringLanding, true);
        UpdatePlayer();
        EXPECT_EQ(ShownCell(), c.first) << c.name;
        UpdatePlayer();
        EXPECT_EQ(ShownCell(), c.second) << c.name;
        EXPECT_EQ(LandingSounds(), 0) << c.name;
        UpdatePlayer();
        EXPECT_EQ(ShownCell(), c.stand) << c.name;
        EXPECT_EQ(g_playerMode, Idle) << c.name;
        EXPECT_EQ(g_player.destY, 368.0f) << c.name;
        EXPECT_EQ(LandingSounds(), 1) << c.name;
    }
}

TEST_F(GameTest, JumpWhileWalkingShowsTheJumpCellAtOnceAndRisesNextFrame) {
    g_player.destX = 100.0f;
    null_host::SetKeyDown(VK_RIGHT, true);
    for (int frame = 0; frame < 20; ++frame) UpdatePlayer();
    null_host::SetKeyDown(VK_RIGHT, false);
    null_host::SetKeyDown(kKeyX, true);
    UpdatePlayer();
    EXPECT_EQ(g_playerMode, Jump);
    EXPECT_EQ(ShownCell(), (Cell{448, 0}));
    EXPECT_EQ(g_player.destY, 368.0f);
    UpdatePlayer();
    EXPECT_EQ(g_player.destY, 370.0f);
}

TEST_F(GameTest, AirControlMovesThreeAFrameAndLeftWins) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        float startX;
        float stepX;
        Cell cell;
    };
    const Case cases[] = {
        {"right", {VK_RIGHT}, 100.0f, +3.0f, {448, 0}},
        {"left", {kKeyH}, 300.0f, -3.0f, {256, 448}},
        {"both: left wins", {VK_LEFT, kKeyL}, 300.0f, -3.0f, {256, 448}},
    };
    for (const Case& c : cases) {
        ResetGameState();
        null_host::ReleaseAllKeys();
        g_playerMode = Jump;  // airborne from the first frame, no walk in between
        g_player.destX = c.startX;
        for (int key : c.keys) null_host::SetKeyDown(key, true);
        for (int frame = 1; frame <= 10; ++frame) {
            UpdatePlayer();
            ASSERT_EQ(g_player.destX, c.startX + c.stepX * static_cast<float>(frame)) << c.name;
        }
        EXPECT_EQ(ShownCell(), c.cell) << c.name;
    }
}

TEST_F(GameTest, SteeringIntoAWallKeepsThePlayerAtTheEdge) {
    for (const auto& [key, edge] : {std::pair{VK_LEFT, 0.0f}, std::pair{VK_RIGHT, 448.0f}}) {
        ResetGameState();
        null_host::ReleaseAllKeys();
        g_player.destX = edge;
        g_playerMode = Jump;
        null_host::SetKeyDown(key, true);
        for (int frame = 1; frame <= 43; ++frame) {
            UpdatePlayer();
            ASSERT_EQ(g_player.destX, edge) << "frame " << frame;
        }
    }
}

TEST_F(GameTest, JumpIsIgnoredDuringAJumpAndEachLandingSoundsOnce) {
    null_host::SetKeyDown(kKeyX, true);  // held throughout: jumps back to back
    int frames = 0;
    while (LandingSounds() < 3 && frames < 1000) {
        UpdatePlayer();
        ++frames;
    }
    // Each jump is 43 frames; Idle hands over to the next on the frame after a landing.
    EXPECT_EQ(frames, 3 * 43);
    EXPECT_EQ(g_player.destY, 368.0f);
    for (const fake_kit::Call& call : fake_kit::Calls()) {
        ASSERT_EQ(call.operation, "PlaySound");
        EXPECT_EQ(call.numbers, (std::vector<long long>{g_landingSound, 1, 1}));
    }
}

TEST_F(GameTest, LandingWithADirectionHeldResumesTheRunAtOnce) {
    g_player.destX = 100.0f;
    PressJumpForOneFrame();
    for (int frame = 2; frame <= 42; ++frame) UpdatePlayer();
    null_host::SetKeyDown(VK_RIGHT, true);
    // The landing frame steers too: 3 pixels, then the run resumes at tick 5.
    const float beforeLanding = g_player.destX;
    UpdatePlayer();
    EXPECT_EQ(g_player.destX, beforeLanding + 3.0f);
    EXPECT_EQ(g_playerMode, Idle);
    EXPECT_EQ(g_walking, 1);
    EXPECT_EQ(g_animTick, 4);

    const float landedAt = g_player.destX;
    for (int frame = 1; frame <= 4; ++frame) {
        UpdatePlayer();
        EXPECT_EQ(g_player.destX, landedAt + 2.0f * static_cast<float>(frame));
        EXPECT_EQ(ShownCell(), (Cell{64, 0})) << "standing until the cycle reaches run frame A";
    }
    UpdatePlayer();
    EXPECT_EQ(ShownCell(), (Cell{256, 0}));
}

TEST_F(GameTest, AJumpRightAfterAResumedLandingStillUsesTheWholeTable) {
    PressJumpForOneFrame();
    for (int frame = 2; frame <= 42; ++frame) UpdatePlayer();
    null_host::SetKeyDown(VK_LEFT, true);
    UpdatePlayer();  // lands with a direction held: tick 4
    ASSERT_EQ(g_animTick, 4);
    null_host::SetKeyDown(VK_LEFT, false);
    UpdatePlayer();  // released on the very next frame: Idle stays
    ASSERT_EQ(g_playerMode, Idle);

    const float startY = g_player.destY;
    PressJumpForOneFrame();
    std::vector<float> heights = {g_player.destY};
    for (int frame = 2; frame <= 40; ++frame) {
        UpdatePlayer();
        heights.push_back(g_player.destY);
    }
    EXPECT_EQ(heights.front(), startY + 2.0f);
    EXPECT_EQ(heights[19], startY - 86.0f);
    EXPECT_EQ(heights.back(), startY);
}
