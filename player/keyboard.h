// The player's three controls. Each test reads the keys afresh from the
// asynchronous key state, and the pads afresh (player/gamepad.h), not from a
// per-frame snapshot.
#pragma once

bool IsLeftDown();   // H or Left arrow, or a pad's left
bool IsRightDown();  // L or Right arrow, or a pad's right
bool IsJumpDown();   // X, or a pad's A
