// The player put back as the game starts it (standing at the left, facing
// right, no walk or jump under way), for the game's tests of both builds
// between their cases.
#pragma once

// Sets every global of player/ to its value at start-up.
void PutPlayerAtStart();
