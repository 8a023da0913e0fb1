// Game pads beside the keys, through XInput, loaded at run time so that the
// game starts where no XInput DLL exists. Up to four pads; any of them
// counts. A pad that stops answering is taken as unplugged, and an empty
// slot is asked again only now and then: XInput is slow to answer for one.
#pragma once

#include <windows.h>

// Loads XInput ("xinput1_4.dll", else "XInput9_1_0.dll") and asks every slot
// once. Back on a pad then closes `window` as Escape does. Called by the
// game's start-up; calling it again starts over.
void StartGamepads(HWND window);

// Once per frame, before the player reads its controls: asks one empty slot
// now and then, and posts WM_CLOSE to the window when Back (Select, View) is
// pressed on a pad. Called by UpdatePlayer.
void UpdateGamepads();

// The pads' part of the player's three controls, each read afresh from every
// pad plugged in: the D-pad or the left stick past its dead zone for left
// and right, the bottom face button (A) for jump.
bool IsPadLeftDown();
bool IsPadRightDown();
bool IsPadJumpDown();
