// Walking right and left: one routine over a table of the two directions.
#include "player/player_walk.h"

#include <cstdint>

#include "player/keyboard.h"
#include "player/player_state.h"

namespace {

struct WalkDirection {
    bool (*isHeld)();
    Facing facing;
    float sign;  // +1 right, -1 left
    SpriteCell stand;
    SpriteCell firstStep;
    SpriteCell runA;
    SpriteCell runB;
    SpriteCell runC;
    SpriteCell jump;
};

constexpr WalkDirection kWalkRight = {IsRightDown,    Right,          +1.0f,          kCellStandRight, kCellStepRight,
                                      kCellRunARight, kCellRunBRight, kCellRunCRight, kCellJumpRight};
constexpr WalkDirection kWalkLeft = {IsLeftDown,    Left,          -1.0f,         kCellStandLeft, kCellStepLeft,
                                     kCellRunALeft, kCellRunBLeft, kCellRunCLeft, kCellJumpLeft};

// Frames the key must be held before the walk starts.
constexpr int32_t kStartupFrames = 2;
// Ticks of a started walk: the first-step cell, the first moving frame, and
// the last frame at the slow speed.
constexpr int32_t kFirstStepTick = 2;
constexpr int32_t kRunStartTick = 5;
constexpr int32_t kLastSlowTick = 17;
constexpr float kSlowSpeed = 2.0f;
constexpr float kFastSpeed = 3.0f;

// The running cycle: A for 5 frames, B for 5, C for 5, B for 6.
constexpr int32_t kRunCycleFrames = 21;
enum class RunCell { A, B, C };
struct RunCycleChange {
    int32_t phase;  // (tick - kRunStartTick) mod kRunCycleFrames
    RunCell cell;
};
constexpr RunCycleChange kRunCycle[] = {{4, RunCell::A}, {9, RunCell::B}, {14, RunCell::C}, {19, RunCell::B}};

// A key held for years would overflow the tick. Past the slow ramp only its
// phase in the cycle matters, so it folds back by whole cycles.
constexpr int32_t kRunTickFoldFrom = kRunStartTick + kRunCycleFrames * 100'000'000;
constexpr int32_t kRunTickFoldTo = kRunStartTick + kRunCycleFrames;
static_assert((kRunTickFoldFrom - kRunTickFoldTo) % kRunCycleFrames == 0, "folding keeps the cycle phase");
static_assert(kRunTickFoldTo > kLastSlowTick, "folding stays at the fast speed");

SpriteCell RunCycleCell(const WalkDirection& direction, RunCell cell) {
    switch (cell) {
    case RunCell::A:
        return direction.runA;
    case RunCell::B:
        return direction.runB;
    case RunCell::C:
        break;
    }
    return direction.runC;
}

void Run(const WalkDirection& direction, int32_t tick) {
    const int32_t phase = (tick - kRunStartTick) % kRunCycleFrames;
    for (const RunCycleChange& change : kRunCycle)
        if (change.phase == phase) SetPlayerCell(RunCycleCell(direction, change.cell));

    const float speed = tick <= kLastSlowTick ? kSlowSpeed : kFastSpeed;
    g_player.destX += direction.sign * speed;
    if (g_player.destX >= kPlayerMaxX) g_player.destX = kPlayerMaxX;
    if (g_player.destX <= kPlayerMinX) g_player.destX = kPlayerMinX;
}

// Ends the walk into `mode` with the given cell.
void LeaveWalk(const WalkDirection& direction, PlayerMode mode, SpriteCell cell) {
    SetPlayerCell(cell);
    g_playerMode = mode;
    g_facing = direction.facing;
    g_animTick = 0;
    g_walking = 0;
}

void UpdateWalk(const WalkDirection& direction) {
    const bool held = direction.isHeld();
    if (held && g_walking == 0) {
        if (++g_animTick == kStartupFrames) {
            g_walking = 1;
            g_animTick = 0;
            SetPlayerCell(direction.stand);
        }
    } else if (held) {
        if (g_animTick == kRunTickFoldFrom) g_animTick = kRunTickFoldTo;
        const int32_t tick = ++g_animTick;
        if (tick == kFirstStepTick) SetPlayerCell(direction.firstStep);
        if (tick >= kRunStartTick) Run(direction, tick);
    } else if (g_walking == 1) {
        LeaveWalk(direction, Idle, direction.stand);
    }
    // A key released before the walk started leaves the mode as it is.

    if (IsLeftDown() && IsRightDown())
        LeaveWalk(direction, Idle, direction.stand);
    else if (IsJumpDown())
        LeaveWalk(direction, Jump, direction.jump);  // the rise starts next frame
}

}  // namespace

void UpdateWalkRight() { UpdateWalk(kWalkRight); }
void UpdateWalkLeft() { UpdateWalk(kWalkLeft); }
