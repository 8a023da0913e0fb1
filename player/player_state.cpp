// The player's state and the per-frame mode dispatch.
#include "player/player_state.h"

#include "player/gamepad.h"
#include "player/keyboard.h"
#include "player/player_jump.h"
#include "player/player_walk.h"

SpriteRect g_player = kPlayerAtStart;
int32_t g_playerMode = kPlayerModeAtStart;
int32_t g_facing = kFacingAtStart;
int32_t g_animTick = 0;
int32_t g_walking = 0;

void SetPlayerCell(SpriteCell cell) {
    g_player.srcX = cell.x;
    g_player.srcY = cell.y;
}

namespace {

// Idle never changes the cell: it keeps whatever the way into Idle set.
void UpdateIdle() {
    const bool left = IsLeftDown();
    const bool right = IsRightDown();
    if (left && right) return;
    if (right) {
        g_playerMode = WalkRight;
        UpdateWalkRight();
    } else if (left) {
        g_playerMode = WalkLeft;
        UpdateWalkLeft();
    } else if (IsJumpDown()) {
        g_playerMode = Jump;
        UpdateJump();
    }
}

}  // namespace

void UpdatePlayer() {
    UpdateGamepads();
    switch (g_playerMode) {
    case Idle:
        UpdateIdle();
        break;
    case WalkRight:
        UpdateWalkRight();
        break;
    case WalkLeft:
        UpdateWalkLeft();
        break;
    case Jump:
        UpdateJump();
        break;
    default:
        break;
    }
}
