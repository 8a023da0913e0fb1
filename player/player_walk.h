// The two walking modes: a start-up delay, a first step, then a running
// cycle that speeds up from 2 to 3 pixels a frame.
#pragma once

// One frame of each walking mode; called only by UpdatePlayer.
void UpdateWalkRight();
void UpdateWalkLeft();
