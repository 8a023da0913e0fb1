// The player's three controls. Each test reads the keys afresh from the
// asynchronous key state, not from a per-frame snapshot.
#pragma once

bool IsLeftDown();   // H or Left arrow
bool IsRightDown();  // L or Right arrow
bool IsJumpDown();   // X
