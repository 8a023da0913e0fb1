// The three controls through a game pad: the same frames as through the
// keys, the stick's dead zone, a pad and a key at once, pads plugged in and
// unplugged during play, Back closing the window, and no XInput at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <xinput.h>

#include "app/main_window.h"
#include "fake_gamepad.h"
#include "game_fixture.h"
#include "player/gamepad.h"
#include "player/keyboard.h"
#include "player/player_state.h"
#include "stick_cases.h"

using namespace game_test;

namespace {

// The controls held on a span of frames.
struct Held {
    int frames;
    bool left, right, jump;
};

// Walk, run into the cycle, stop; walk the other way and jump from the walk,
// steering both ways in the air and landing with a direction held (the run
// resumes); both directions at once on the floor; a jump from standing.
const std::vector<Held> kPlay = {
    {40, false, true, false}, {3, false, false, false}, {25, true, false, false}, {1, true, false, true},
    {15, false, true, false}, {15, true, false, false}, {15, true, true, false},  {10, true, false, false},
    {4, false, false, false}, {6, true, true, false},   {1, false, false, true},  {50, false, false, false},
    {30, false, true, false}, {2, true, true, false},   {43, false, false, true},
};

struct Frame {
    float x, y;
    Cell cell;
    int32_t mode, facing;
    bool operator==(const Frame& o) const {
        return x == o.x && y == o.y && cell == o.cell && mode == o.mode && facing == o.facing;
    }
};
std::ostream& operator<<(std::ostream& os, const Frame& f) {
    return os << "x " << f.x << " y " << f.y << " cell " << f.cell << " mode " << f.mode << " facing " << f.facing;
}

// One way of holding the controls.
struct Source {
    const char* name;
    void (*hold)(bool left, bool right, bool jump);
};

void HoldKeys(bool left, bool right, bool jump) {
    null_host::SetKeyDown(kKeyH, left);
    null_host::SetKeyDown(VK_RIGHT, right);
    null_host::SetKeyDown(kKeyX, jump);
}

void HoldDpad(bool left, bool right, bool jump) {
    fake_gamepad::SetButtons(
        0, static_cast<uint16_t>((left ? XINPUT_GAMEPAD_DPAD_LEFT : 0) | (right ? XINPUT_GAMEPAD_DPAD_RIGHT : 0) |
                                 (jump ? XINPUT_GAMEPAD_A : 0)));
}

// The stick cannot point both ways: both directions are the stick one way
// and the D-pad the other.
void HoldStick(bool left, bool right, bool jump) {
    const int16_t x = left ? -32768 : right ? 32767 : 0;
    fake_gamepad::SetLeftStick(0, x, 0);
    fake_gamepad::SetButtons(
        0, static_cast<uint16_t>(((left && right) ? XINPUT_GAMEPAD_DPAD_RIGHT : 0) | (jump ? XINPUT_GAMEPAD_A : 0)));
}

// Just past the dead zone, on a pad in the last slot.
void HoldStickBarely(bool left, bool right, bool jump) {
    fake_gamepad::SetLeftStick(3, left ? -kStickDeadZone - 1 : right ? kStickDeadZone + 1 : 0, kStickDeadZone);
    fake_gamepad::SetButtons(
        3, static_cast<uint16_t>(((left && right) ? XINPUT_GAMEPAD_DPAD_RIGHT : 0) | (jump ? XINPUT_GAMEPAD_A : 0)));
}

// Left on the keys, right and jump on the pad.
void HoldKeyAndPad(bool left, bool right, bool jump) {
    null_host::SetKeyDown(VK_LEFT, left);
    fake_gamepad::SetButtons(
        1, static_cast<uint16_t>((right ? XINPUT_GAMEPAD_DPAD_RIGHT : 0) | (jump ? XINPUT_GAMEPAD_A : 0)));
}

std::vector<Frame> Play(const Source& source) {
    std::vector<Frame> frames;
    for (const Held& held : kPlay) {
        source.hold(held.left, held.right, held.jump);
        for (int i = 0; i < held.frames; ++i) {
            UpdatePlayer();
            frames.push_back({g_player.destX, g_player.destY, ShownCell(), g_playerMode, g_facing});
        }
    }
    source.hold(false, false, false);
    return frames;
}

// Takes whatever the pads or the keys posted.
std::vector<UINT> PostedMessages() {
    std::vector<UINT> messages;
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message != WM_PAINT) messages.push_back(message.message);
    return messages;
}

class GamepadTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        for (int slot = 0; slot < kHostGamepadSlots; ++slot) fake_gamepad::PlugIn(slot);
        StartGamepads(g_hWnd);
    }
};

void PrintTo(const Source& source, std::ostream* os) { *os << source.name; }

class PadPlaysAsKeysTest : public GamepadTest, public ::testing::WithParamInterface<Source> {};

}  // namespace

TEST_P(PadPlaysAsKeysTest, ThePlayerMovesOnTheSameFramesAsWithTheKeys) {
    const std::vector<Frame> withKeys = Play({"keys", HoldKeys});
    ResetGameState();
    const std::vector<Frame> withPad = Play(GetParam());
    ASSERT_EQ(withPad.size(), withKeys.size());
    for (size_t frame = 0; frame < withKeys.size(); ++frame)
        ASSERT_EQ(withPad[frame], withKeys[frame]) << GetParam().name << " frame " << frame + 1;
    // The script covered what it meant to: a run, jumps, both facings.
    EXPECT_GT(withKeys[39].x, 26.0f);
    EXPECT_EQ(withKeys.back().mode, Idle);
}

INSTANTIATE_TEST_SUITE_P(Sources, PadPlaysAsKeysTest,
                         ::testing::Values(Source{"dpad", HoldDpad}, Source{"stick", HoldStick},
                                           Source{"stick_past_dead_zone", HoldStickBarely},
                                           Source{"key_and_pad", HoldKeyAndPad}),
                         [](const ::testing::TestParamInfo<Source>& info) { return info.param.name; });

TEST_F(GamepadTest, TheStickCountsOnlyPastItsDeadZoneAndOnlySideways) {
    for (const StickCase& c : kStickCases) {
        fake_gamepad::SetLeftStick(2, c.x, c.y);
        EXPECT_EQ(IsPadLeftDown(), c.left) << c.x << "," << c.y;
        EXPECT_EQ(IsPadRightDown(), c.right) << c.x << "," << c.y;
        EXPECT_FALSE(IsPadJumpDown());
    }
}

TEST_F(GamepadTest, OnlyTheBottomFaceButtonJumpsAndOnlyBackCloses) {
    struct Case {
        uint16_t button;
        bool jumps, closes;
    };
    const Case cases[] = {
        {XINPUT_GAMEPAD_A, true, false},          {XINPUT_GAMEPAD_B, false, false},
        {XINPUT_GAMEPAD_X, false, false},         {XINPUT_GAMEPAD_Y, false, false},
        {XINPUT_GAMEPAD_START, false, false},     {XINPUT_GAMEPAD_DPAD_UP, false, false},
        {XINPUT_GAMEPAD_DPAD_DOWN, false, false}, {XINPUT_GAMEPAD_LEFT_SHOULDER, false, false},
        {XINPUT_GAMEPAD_BACK, false, true},
    };
    PostedMessages();
    for (const Case& c : cases) {
        fake_gamepad::SetButtons(1, c.button);
        UpdatePlayer();
        EXPECT_EQ(g_playerMode, c.jumps ? Jump : Idle) << c.button;
        EXPECT_EQ(PostedMessages(), c.closes ? std::vector<UINT>{WM_CLOSE} : std::vector<UINT>{}) << c.button;
        fake_gamepad::SetButtons(1, 0);
        ResetGameState();
    }
}

TEST_F(GamepadTest, HoldingBackClosesOnceAndPressingItAgainClosesAgain) {
    PostedMessages();
    fake_gamepad::SetButtons(0, XINPUT_GAMEPAD_BACK);
    for (int frame = 0; frame < 10; ++frame) UpdatePlayer();
    EXPECT_EQ(PostedMessages(), std::vector<UINT>{WM_CLOSE});
    fake_gamepad::SetButtons(0, 0);
    UpdatePlayer();
    fake_gamepad::SetButtons(0, XINPUT_GAMEPAD_BACK);
    UpdatePlayer();
    EXPECT_EQ(PostedMessages(), std::vector<UINT>{WM_CLOSE});
}

// A pad found with Back already held (held while the game started, or while
// the pad was plugged in) closes nothing until Back is let go and pressed.
TEST_F(GameTest, BackHeldWhenThePadIsFoundClosesOnlyOncePressedAgain) {
    struct Case {
        const char* name;
        bool foundAtStart;
    };
    const Case cases[] = {{"found at start-up", true}, {"found by the round of empty slots", false}};
    for (const Case& c : cases) {
        fake_gamepad::Reset();
        if (c.foundAtStart) {
            fake_gamepad::PlugIn(2);
            fake_gamepad::SetButtons(2, XINPUT_GAMEPAD_BACK);
        }
        StartGamepads(g_hWnd);
        if (!c.foundAtStart) {
            fake_gamepad::PlugIn(2);
            fake_gamepad::SetButtons(2, XINPUT_GAMEPAD_BACK);
        }
        PostedMessages();
        // Two seconds: the round of empty slots finds the pad within one.
        for (int frame = 0; frame < 120; ++frame) UpdatePlayer();
        EXPECT_EQ(PostedMessages(), std::vector<UINT>{}) << c.name;
        EXPECT_GT(fake_gamepad::ReadCount(2), 60) << c.name << ": the pad was not found";
        fake_gamepad::SetButtons(2, 0);
        UpdatePlayer();
        fake_gamepad::SetButtons(2, XINPUT_GAMEPAD_BACK);
        UpdatePlayer();
        EXPECT_EQ(PostedMessages(), std::vector<UINT>{WM_CLOSE}) << c.name;
        fake_gamepad::SetButtons(2, 0);
    }
}

TEST_F(GamepadTest, UnpluggingThePadMidWalkStopsTheWalk) {
    fake_gamepad::SetButtons(2, XINPUT_GAMEPAD_DPAD_LEFT);
    g_player.destX = 200.0f;
    for (int frame = 0; frame < 30; ++frame) UpdatePlayer();
    ASSERT_EQ(g_playerMode, WalkLeft);
    fake_gamepad::Unplug(2);
    UpdatePlayer();
    EXPECT_EQ(g_playerMode, Idle);
    EXPECT_EQ(g_facing, Left);
    const float stoppedAt = g_player.destX;
    for (int frame = 0; frame < 60; ++frame) UpdatePlayer();
    EXPECT_EQ(g_player.destX, stoppedAt);
}

// XInput is slow to answer for an empty slot: each is asked about once a
// second, not every frame, and a pad plugged into one is found within that.
TEST_F(GamepadTest, EmptySlotsAreAskedAboutOnceASecondAndFindAPadPluggedIn) {
    for (int slot = 0; slot < kHostGamepadSlots; ++slot) fake_gamepad::Unplug(slot);
    UpdatePlayer();
    const int readsBefore = fake_gamepad::ReadCount(0);
    for (int frame = 0; frame < 600; ++frame) UpdatePlayer();
    for (int slot = 0; slot < kHostGamepadSlots; ++slot) {
        EXPECT_GE(fake_gamepad::ReadCount(slot), 8) << "slot " << slot;
        EXPECT_LE(fake_gamepad::ReadCount(slot), 13) << "slot " << slot;
    }
    EXPECT_LE(fake_gamepad::ReadCount(0) - readsBefore, 11);

    fake_gamepad::PlugIn(1);
    fake_gamepad::SetButtons(1, XINPUT_GAMEPAD_DPAD_RIGHT);
    int framesToFind = 0;
    while (g_playerMode != WalkRight && framesToFind < 600) {
        UpdatePlayer();
        ++framesToFind;
    }
    EXPECT_LE(framesToFind, 60);
}

TEST_F(GamepadTest, APluggedInPadIsReadAtEveryTestOfAControl) {
    fake_gamepad::SetButtons(0, XINPUT_GAMEPAD_DPAD_RIGHT);
    EXPECT_TRUE(IsRightDown());
    fake_gamepad::SetButtons(0, 0);
    EXPECT_FALSE(IsRightDown());
    fake_gamepad::SetButtons(0, XINPUT_GAMEPAD_A);
    EXPECT_TRUE(IsJumpDown());
}

TEST_F(GameTest, WithoutXInputTheKeysAloneDriveThePlayer) {
    fake_gamepad::SetAvailable(false);
    StartGamepads(g_hWnd);
    fake_gamepad::SetAvailable(true);
    fake_gamepad::PlugIn(0);
    fake_gamepad::SetButtons(0, XINPUT_GAMEPAD_DPAD_RIGHT | XINPUT_GAMEPAD_BACK);
    for (int frame = 0; frame < 120; ++frame) UpdatePlayer();
    EXPECT_EQ(g_playerMode, Idle);
    EXPECT_EQ(fake_gamepad::ReadCount(0), 0);
    EXPECT_EQ(PostedMessages(), std::vector<UINT>{});
    null_host::SetKeyDown(kKeyL, true);
    UpdatePlayer();
    EXPECT_EQ(g_playerMode, WalkRight);
}
