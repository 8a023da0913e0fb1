// The Wayland server's input from the compositor's seat, for its own window:
// the keyboard, read through the keymap the compositor sends (xkbcommon), as
// key events and key state in Windows' virtual keys; the pointer, hidden
// over the game's window while the game hides it. Everything here is a
// no-op before Wayland_StartInput.
#pragma once

#include "platform/host.h"

// Called by the server's video start once connected: listens to the seat
// for its keyboard and pointer (the compositor says which it has at the
// next roundtrip).
void Wayland_StartInput();

// Called by the own window's event poll, after the pump: the next key
// pressed or released, false when none is waiting.
bool Wayland_TakeKeyEvent(HostEvent* event);

// Called by the own window for HostIsKeyDown: whether a key that gives
// `virtualKey` is down on the keyboard while the game's window has it.
bool Wayland_IsKeyDown(int virtualKey);

// Called by the own window for HostShowCursor. The game only ever hides the
// pointer; shown again, it keeps whatever the compositor last gave it.
void Wayland_ShowCursor(bool visible);
