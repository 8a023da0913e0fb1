// The left stick's positions and what the game's controls must make of each,
// for the pad tests of both builds: nothing inside the dead zone or at its
// edge, a direction just past it and at either end, nothing up or down.
#pragma once

#include <xinput.h>

#include <cstdint>

struct StickCase {
    int16_t x, y;
    bool left, right;
};

constexpr int16_t kStickDeadZone = XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE;

inline constexpr StickCase kStickCases[] = {
    {0, 0, false, false},
    {kStickDeadZone, 0, false, false},
    {-kStickDeadZone, 0, false, false},
    {kStickDeadZone + 1, 0, false, true},
    {-kStickDeadZone - 1, 0, true, false},
    {32767, 0, false, true},
    {-32768, 0, true, false},
    {0, 32767, false, false},
    {0, -32768, false, false},
    {kStickDeadZone, 32767, false, false},
};
