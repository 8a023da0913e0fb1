// Brings the game up in a benchmark process as WinMain would, up to the
// frame loop: window, graphics, sprite batch, the kit on the capture device
// with its worker run by hand, and the landing sound.
#pragma once

// False when any step that WinMain checks fails.
bool StartGameForBenchmark();
