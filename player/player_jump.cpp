// The jump mode.
#include "player/player_jump.h"

#include "audio/game_audio.h"
#include "player/keyboard.h"
#include "player/player_state.h"

const int32_t kJumpRise[kJumpRiseFrames] = {-2, 10, 8, 8, 8, 8, 6, 6, 6, 6, 4, 4, 4, 2, 2, 2, 2, 2, 0, 0};

int32_t g_jumpReady = kJumpReadyAtStart;
int32_t g_jumpPhase = kJumpPhaseAtStart;

namespace {

constexpr float kAirSpeed = 3.0f;
// Ticks of the landing, counted on from the end of the fall.
constexpr int32_t kLandFirstTick = 21;
constexpr int32_t kLandSecondTick = 22;
constexpr int32_t kLandEndTick = 23;
// A landing with a direction held resumes the run at tick 5, past the
// start-up delay and the first step.
constexpr int32_t kResumeRunTick = 4;

struct JumpCells {
    SpriteCell jump;
    SpriteCell landFirst;
    SpriteCell landSecond;
    SpriteCell stand;
};
// Indexed by Facing. The second landing cell is run frame C facing right but
// run frame B facing left.
constexpr JumpCells kJumpCells[] = {
    {kCellJumpRight, kCellRunARight, kCellRunCRight, kCellStandRight},
    {kCellJumpLeft, kCellRunALeft, kCellRunBLeft, kCellStandLeft},
};

const JumpCells& CellsOfFacing() { return kJumpCells[g_facing == Left ? Left : Right]; }

// Left wins when both directions are down.
void SteerInAir() {
    if (IsLeftDown()) {
        g_player.destX -= kAirSpeed;
        SetPlayerCell(kCellJumpLeft);
        g_facing = Left;
        if (g_player.destX <= kPlayerMinX) g_player.destX = kPlayerMinX;
    } else if (IsRightDown()) {
        g_player.destX += kAirSpeed;
        SetPlayerCell(kCellJumpRight);
        g_facing = Right;
        if (g_player.destX >= kPlayerMaxX) g_player.destX = kPlayerMaxX;
    }
}

void FinishJump() {
    g_jumpReady = 1;
    g_playerMode = Idle;
    if (IsLeftDown() || IsRightDown()) {
        g_animTick = kResumeRunTick;
        g_walking = 1;
    } else {
        g_animTick = 0;
    }
    SetPlayerCell(CellsOfFacing().stand);
    PlayLandingSound();
}

}  // namespace

void UpdateJump() {
    if (g_jumpReady == 1) {
        g_jumpReady = 0;
        g_jumpPhase = Rise;
        g_animTick = 0;
        SetPlayerCell(CellsOfFacing().jump);
    }

    SteerInAir();

    const int32_t tick = ++g_animTick;
    switch (g_jumpPhase) {
    case Rise:
        g_player.destY -= static_cast<float>(kJumpRise[tick - 1]);
        if (tick == kJumpRiseFrames) {
            g_animTick = 0;
            g_jumpPhase = Fall;
        }
        break;
    case Fall:
        g_player.destY += static_cast<float>(kJumpRise[kJumpRiseFrames - tick]);
        if (tick == kJumpRiseFrames) g_jumpPhase = Land;
        break;
    case Land:
        if (tick == kLandFirstTick) SetPlayerCell(CellsOfFacing().landFirst);
        if (tick == kLandSecondTick) SetPlayerCell(CellsOfFacing().landSecond);
        if (tick == kLandEndTick) FinishJump();
        break;
    default:
        break;
    }
}
