// Walking, frame by frame under held keys.
#include <gtest/gtest.h>

#include <vector>

#include "game_fixture.h"
#include "player/player_state.h"

using namespace game_test;

namespace {


// One walking direction, everything the tests need to mirror a case.
struct Direction {
    const char* name;
    int key;
    int oppositeKey;
    float startX;
    float sign;
    Cell stand, step, runA, runB, runC;
    int facing;
};
const Direction kRight = {"right", VK_RIGHT, VK_LEFT, 0.0f,       +1.0f,     {64, 0},   {192, 0},
                          {256, 0}, {320, 0}, {384, 0}, Right};
const Direction kLeft = {"left",     VK_LEFT,    VK_RIGHT,   448.0f,     -1.0f,     {640, 448}, {512, 448},
                         {448, 448}, {384, 448}, {320, 448}, Left};

void PrintTo(const Direction& d, std::ostream* os) { *os << d.name; }

class WalkTest : public GameTest, public ::testing::WithParamInterface<Direction> {};

// Cells expected on each frame of a held walk: standing until the first step
// on frame 4, then the cycle A5 B5 C5 B6 from frame 11.
Cell ExpectedWalkCell(const Direction& d, int frame) {
    if (frame < 4) return d.stand;
    if (frame < 11) return d.step;
    const int phase = (frame - 11) % 21;
    if (phase < 5) return d.runA;
    if (phase < 10) return d.runB;
    if (phase < 15) return d.runC;
    return d.runB;
}

// Distance covered after `frame` frames of a held walk: none for 6 frames,
// 2 a frame for 13 frames, then 3 a frame.
float ExpectedDistance(int frame) {
    if (frame <= 6) return 0.0f;
    if (frame <= 19) return 2.0f * static_cast<float>(frame - 6);
    return 26.0f + 3.0f * static_cast<float>(frame - 19);
}

}  // namespace

TEST_P(WalkTest, HeldKeyWalksThenRunsToTheEdgeAndKeepsRunning) {
    const Direction& d = GetParam();
    g_player.destX = d.startX;
    g_facing = d.facing;
    SetPlayerCell({d.stand.x, d.stand.y});
    null_host::SetKeyDown(d.key, true);
    for (int frame = 1; frame <= 260; ++frame) {
        UpdatePlayer();
        const float distance = ExpectedDistance(frame) > 448.0f ? 448.0f : ExpectedDistance(frame);
        ASSERT_EQ(g_player.destX, d.startX + d.sign * distance) << d.name << " frame " << frame;
        ASSERT_EQ(ShownCell(), ExpectedWalkCell(d, frame)) << d.name << " frame " << frame;
        ASSERT_EQ(g_playerMode, d.sign > 0 ? WalkRight : WalkLeft);
    }
    EXPECT_EQ(g_player.destX, d.sign > 0 ? 448.0f : 0.0f);
}

TEST_P(WalkTest, ReleasingTheKeyStopsWithTheStandingCellOfTheDirection) {
    const Direction& d = GetParam();
    g_player.destX = 200.0f;
    null_host::SetKeyDown(d.key, true);
    for (int frame = 0; frame < 30; ++frame) UpdatePlayer();
    null_host::SetKeyDown(d.key, false);
    UpdatePlayer();
    EXPECT_EQ(g_playerMode, Idle);
    EXPECT_EQ(g_facing, d.facing);
    EXPECT_EQ(ShownCell(), d.stand);
    EXPECT_EQ(g_walking, 0);
    EXPECT_EQ(g_animTick, 0);
}

TEST_P(WalkTest, BothDirectionsWhileWalkingStopOnThatFrame) {
    const Direction& d = GetParam();
    g_player.destX = 200.0f;
    null_host::SetKeyDown(d.key, true);
    for (int frame = 0; frame < 25; ++frame) UpdatePlayer();
    ASSERT_NE(ShownCell(), d.stand);
    null_host::SetKeyDown(d.oppositeKey, true);
    UpdatePlayer();
    EXPECT_EQ(g_playerMode, Idle);
    EXPECT_EQ(g_facing, d.facing);
    EXPECT_EQ(ShownCell(), d.stand);
    EXPECT_EQ(g_walking, 0);
    const float stoppedAt = g_player.destX;
    UpdatePlayer();  // still both down: Idle stays put
    EXPECT_EQ(g_playerMode, Idle);
    EXPECT_EQ(g_player.destX, stoppedAt);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, WalkTest, ::testing::Values(kRight, kLeft),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, EveryKeyOfADirectionWalks) {
    struct Case {
        int key;
        PlayerMode mode;
    };
    for (const Case& c : {Case{VK_RIGHT, WalkRight}, Case{kKeyL, WalkRight}, Case{VK_LEFT, WalkLeft},
                          Case{kKeyH, WalkLeft}}) {
        ResetGameState();
        null_host::ReleaseAllKeys();
        null_host::SetKeyDown(c.key, true);
        UpdatePlayer();
        EXPECT_EQ(g_playerMode, c.mode) << "key " << c.key;
    }
}

TEST_F(GameTest, BothDirectionsInIdleLeaveThePlayerStanding) {
    null_host::SetKeyDown(kKeyL, true);
    null_host::SetKeyDown(kKeyH, true);
    for (int frame = 0; frame < 10; ++frame) UpdatePlayer();
    EXPECT_EQ(g_playerMode, Idle);
    EXPECT_EQ(g_player.destX, 0.0f);
    EXPECT_EQ(ShownCell(), (Cell{64, 0}));
}

TEST_F(GameTest, AOneFrameTapCountsTowardsTheStartUpOnly) {
    null_host::SetKeyDown(VK_RIGHT, true);
    UpdatePlayer();
    null_host::SetKeyDown(VK_RIGHT, false);
    EXPECT_EQ(g_playerMode, WalkRight);
    EXPECT_EQ(g_animTick, 1);

    // Released before the walk started: the mode stays, and left alone does
    // nothing in WalkRight.
    UpdatePlayer();
    null_host::SetKeyDown(VK_LEFT, true);
    for (int frame = 0; frame < 5; ++frame) UpdatePlayer();
    EXPECT_EQ(g_playerMode, WalkRight);
    EXPECT_EQ(g_animTick, 1);
    EXPECT_EQ(g_player.destX, 0.0f);
    EXPECT_EQ(ShownCell(), (Cell{64, 0}));

    null_host::SetKeyDown(VK_LEFT, false);
    null_host::SetKeyDown(VK_RIGHT, true);
    UpdatePlayer();  // the second frame of the start-up count
    EXPECT_EQ(g_walking, 1);
    EXPECT_EQ(g_animTick, 0);
}

TEST_F(GameTest, AWalkHeldForYearsKeepsItsCycleWithoutOverflow) {
    // Far into a run: the tick folds back by whole cycles, so the cells and
    // the speed go on exactly as before.
    constexpr int32_t kStartTick = 2'100'000'000;
    g_playerMode = WalkRight;
    g_walking = 1;
    g_animTick = kStartTick;
    g_player.destX = 100.0f;
    null_host::SetKeyDown(VK_RIGHT, true);
    auto cellOfTick = [](long long tick) -> Cell {
        const long long phase = (tick - 5) % 21;
        if (phase >= 4 && phase < 9) return {256, 0};
        if (phase >= 14 && phase < 19) return {384, 0};
        return {320, 0};  // B, from 9 to 13 and from 19 to 3 of the next lap
    };
    for (long long tick = kStartTick + 1; tick <= kStartTick + 100; ++tick) {
        const float before = g_player.destX;
        UpdatePlayer();
        ASSERT_EQ(g_player.destX, before + 3.0f > 448.0f ? 448.0f : before + 3.0f);
        if (tick > kStartTick + 21) {
            ASSERT_EQ(ShownCell(), cellOfTick(tick)) << "tick " << tick;
        }
        ASSERT_GT(g_animTick, 17);
    }
}
