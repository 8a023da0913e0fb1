// The player's controls: the asynchronous key state, or else the pads.
#include "player/keyboard.h"

#include <windows.h>

#include "player/gamepad.h"

namespace {

constexpr int kKeyH = 0x48;
constexpr int kKeyL = 0x4C;
constexpr int kKeyX = 0x58;
constexpr SHORT kKeyDownBit = static_cast<SHORT>(0x8000);

bool IsKeyDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & kKeyDownBit) != 0; }

}  // namespace

bool IsLeftDown() { return IsKeyDown(kKeyH) || IsKeyDown(VK_LEFT) || IsPadLeftDown(); }
bool IsRightDown() { return IsKeyDown(kKeyL) || IsKeyDown(VK_RIGHT) || IsPadRightDown(); }
bool IsJumpDown() { return IsKeyDown(kKeyX) || IsPadJumpDown(); }
