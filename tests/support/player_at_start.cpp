// The player put back at its start; see player_at_start.h.
#include "player_at_start.h"

#include "player/player_jump.h"
#include "player/player_state.h"

void PutPlayerAtStart() {
    g_player = kPlayerAtStart;
    g_playerMode = kPlayerModeAtStart;
    g_facing = kFacingAtStart;
    g_animTick = 0;
    g_walking = 0;
    g_jumpPhase = kJumpPhaseAtStart;
    g_jumpReady = kJumpReadyAtStart;
}
