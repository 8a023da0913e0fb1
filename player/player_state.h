// The player's state and the per-frame mode dispatch.
#pragma once

#include <cstdint>

#include "assets/sprite_cells.h"
#include "graphics/sprite_rect.h"

enum PlayerMode : int32_t { Idle = 0, WalkRight = 2, WalkLeft = 3, Jump = 4 };
enum Facing : int32_t { Right = 0, Left = 1 };

// Horizontal range of the player's left edge in the play field.
constexpr float kPlayerMinX = 0.0f;
constexpr float kPlayerMaxX = 448.0f;
// destY of the player standing on the floor.
constexpr float kPlayerFloorY = 368.0f;

// At program start the player stands at the left end of the floor, facing
// right; the tick and the walk start from 0.
constexpr SpriteRect kPlayerAtStart = {kCellStandRight.x, kCellStandRight.y, kCellSize, kCellSize, kPlayerMinX,
                                       kPlayerFloorY};
constexpr PlayerMode kPlayerModeAtStart = Idle;
constexpr Facing kFacingAtStart = Right;

// Everything below is written by UpdatePlayer and the mode updates it calls,
// once per frame, and lives for the whole process.
extern SpriteRect g_player;    // cell shown and position
extern int32_t g_playerMode;   // a PlayerMode
extern int32_t g_facing;       // a Facing; set only at the transitions
extern int32_t g_animTick;     // frames into the current walk or jump phase
extern int32_t g_walking;      // 1 once a walk's start-up delay has passed

// Advances the player by one frame from the keyboard. Called by
// UpdatePlayfield between drawing the background and drawing the player.
void UpdatePlayer();

void SetPlayerCell(SpriteCell cell);
