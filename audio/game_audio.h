// The game's sound: the landing sound and the looping background music,
// through the audio kit.
#pragma once

#include <cstdint>
#include <windows.h>

// The kit's handle of the landing sound, -1 when it could not be loaded.
// Written once by InitAudio.
extern int32_t g_landingSound;

// Starts the kit on the game's window and loads the landing sound. False only
// when the kit cannot start (the sound failing to load is not an error).
// Called by WinMain after graphics are up.
bool InitAudio(HWND window);

// Loops "bgm.mp3" from the working directory, if it is there and decodes.
// Called by WinMain just before the frame loop.
void StartMusic();

// Starts the landing sound from its beginning. Called by the jump on landing.
void PlayLandingSound();
