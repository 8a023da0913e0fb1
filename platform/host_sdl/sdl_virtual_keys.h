// Windows virtual-key codes and SDL key codes, both ways, for the keys the
// game and its tests can press.
#pragma once

#include <SDL.h>

// 0 for a key code with no virtual key. Called by the SDL host for each key
// event.
int VirtualKeyForKeycode(SDL_Keycode keycode);

// SDLK_UNKNOWN for a virtual key with no SDL key. Called by the SDL host for
// each key-state query.
SDL_Keycode KeycodeForVirtualKey(int virtualKey);
