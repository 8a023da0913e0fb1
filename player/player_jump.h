// The jump: a fixed rise and fall by a table of per-frame steps, steering in
// the air, and a two-frame landing that ends with the landing sound.
#pragma once

#include <cstdint>

enum JumpPhase : int32_t { Rise = 5, Fall = 6, Land = 7 };

constexpr int32_t kJumpRiseFrames = 20;
// Upward step of each rising frame; the fall replays it backwards. The first
// step dips 2 pixels; the steps sum to the jump height, 86.
extern const int32_t kJumpRise[kJumpRiseFrames];

// Written by UpdateJump.
extern int32_t g_jumpReady;  // 1 when the next UpdateJump starts a new jump
extern int32_t g_jumpPhase;  // a JumpPhase

// At program start the next jump is a new one.
constexpr int32_t kJumpReadyAtStart = 1;
constexpr JumpPhase kJumpPhaseAtStart = Rise;

// One frame of the jump; called by UpdatePlayer in Jump mode, including the
// frame on which Idle switches to Jump.
void UpdateJump();
