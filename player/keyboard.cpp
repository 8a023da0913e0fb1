// The player's controls, read from the asynchronous key state.
#include "player/keyboard.h"

#include <windows.h>

namespace {

constexpr int kKeyH = 0x48;
constexpr int kKeyL = 0x4C;
constexpr int kKeyX = 0x58;
constexpr SHORT kKeyDownBit = static_cast<SHORT>(0x8000);

bool IsKeyDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & kKeyDownBit) != 0; }

}  // namespace

bool IsLeftDown() { return IsKeyDown(kKeyH) || IsKeyDown(VK_LEFT); }
bool IsRightDown() { return IsKeyDown(kKeyL) || IsKeyDown(VK_RIGHT); }
bool IsJumpDown() { return IsKeyDown(kKeyX); }
