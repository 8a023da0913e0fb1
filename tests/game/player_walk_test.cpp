// Walking, frame by frame under held keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

// A held walk written out frame by frame from the first frame the key is
// down, one letter a frame: S standing, T the first step, A, B and C the run
// frames. The running cycle is A for 5 frames, B for 5, C for 5, B for 6.
constexpr char kRunCycle[] = "AAAAABBBBBCCCCCBBBBBB";
const std::string kWalkCells = std::string("SSS") + "TTTTTTT" + kRunCycle + kRunCycle;
// How far each of those frames moves the player: nothing for 6 frames, 2
// pixels for 13, then 3.
const std::string kWalkSteps = std::string("000000") + "2222222222222" + std::string(33, '3');

Cell CellOf(const Direction& d, char letter) {
    switch (letter) {
    case 'S':
        return d.stand;
    case 'T':
        return d.step;
    case 'A':
        return d.runA;
    case 'B':
        return d.runB;
    default:
        return d.runC;
    }
}

// The letter of a shown right-facing run cell, '?' for any other cell.
char RunLetter(const Cell& cell) {
    if (cell == kRight.runA) return 'A';
    if (cell == kRight.runB) return 'B';
    if (cell == kRight.runC) return 'C';
    return '?';
}

}  // namespace

TEST_P(WalkTest, HeldKeyWalksThenRunsToTheEdgeAndKeepsRunning) {
    const Direction& d = GetParam();
    g_player.destX = d.startX;
    g_facing = d.facing;
    SetPlayerCell({d.stand.x, d.stand.y});
    null_host::SetKeyDown(d.key, true);
    std::vector<Cell> shown;
    float distance = 0.0f;
    for (int frame = 1; frame <= 260; ++frame) {
        UpdatePlayer();
        const size_t i = static_cast<size_t>(frame - 1);
        // Past the frames written out, the cycle repeats and the speed stays 3.
        const Cell cell = i < kWalkCells.size() ? CellOf(d, kWalkCells[i]) : shown[i - 21];
        distance = std::min(448.0f, distance + (i < kWalkSteps.size() ? static_cast<float>(kWalkSteps[i] - '0') : 3.0f));
        ASSERT_EQ(g_player.destX, d.startX + d.sign * distance) << d.name << " frame " << frame;
        ASSERT_EQ(ShownCell(), cell) << d.name << " frame " << frame;
        ASSERT_EQ(g_playerMode, d.sign > 0 ? WalkRight : WalkLeft);
        shown.push_back(ShownCell());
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
    // The run cycle goes on across the tick's fold without a seam: from the
    // first change of cell, the cells shown are the cycle frame for frame,
    // from the start of one of its stints (the change began one).
    std::string letters;
    for (int frame = 0; frame < 100; ++frame) {
        const float before = g_player.destX;
        UpdatePlayer();
        ASSERT_EQ(g_player.destX, before + 3.0f > 448.0f ? 448.0f : before + 3.0f);
        ASSERT_GT(g_animTick, 17);
        letters += RunLetter(ShownCell());
    }
    const size_t firstChange = letters.find_first_not_of(letters[0]);
    ASSERT_NE(firstChange, std::string::npos);
    const std::string run = letters.substr(firstChange);
    std::string cycles;
    while (cycles.size() < run.size() + 2 * sizeof(kRunCycle)) cycles += kRunCycle;
    constexpr size_t kCycleFrames = sizeof(kRunCycle) - 1;
    bool aligned = false;
    for (size_t phase = 0; phase < kCycleFrames && !aligned; ++phase) {
        const bool stintStarts = kRunCycle[phase] != kRunCycle[(phase + kCycleFrames - 1) % kCycleFrames];
        aligned = stintStarts && cycles.compare(phase, run.size(), run) == 0;
    }
    EXPECT_TRUE(aligned) << letters;
}
