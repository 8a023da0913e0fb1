// The game's start-up, in its one order: window class, window, graphics,
// sprite batch, audio kit and landing sound, window shown, frame clock,
// music. Called by WinMain, and by the benchmarks and tests that bring the
// game up the way the program does.
#pragma once

#include <windows.h>

// What the process ends with when start-up fails: the window class, Direct3D
// or the device could not be set up, or the audio kit could not start.
constexpr int kExitStartupFailure = 1;
constexpr int kExitAudioFailure = -1;

// Brings the game up to its frame loop: keeps `instance` in g_hInstance,
// shows the window with `showCommand` (painting it once) and takes the frame
// clock's start before the music starts, so the time spent reading the music
// file is caught up frame by frame. True when the loop may run; otherwise
// *exitCode is what the process ends with, and a failure other than the
// audio kit's has been named in one line on standard error and in a message
// box, which the player has closed by the time StartGame returns.
bool StartGame(HINSTANCE instance, int showCommand, int* exitCode);
