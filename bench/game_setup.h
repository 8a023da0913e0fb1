// Brings the game up in a benchmark process through the game's own start-up
// (app/game_startup.h), up to the frame loop, with the kit on the capture
// device and its worker run by hand.
#pragma once

// False when start-up fails or the landing sound is missing.
bool StartGameForBenchmark();
