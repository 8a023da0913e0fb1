// The Wayland server's own window: a surface of its own, a desktop window
// (xdg_toplevel) taken full screen, its pixels at the scale of the outputs
// it is on, so that on a HiDPI output each of the frame's pixels is a sharp
// block of the output's own pixels, never magnified by the compositor. The
// window's surface shows black; the frame's part of it is a second surface
// on top (a subsurface), so the buffers the game draws in are only as big
// as the frame's part. Everything here runs on the game's thread, after
// Wayland_Connect.
#pragma once

#include <wayland-client.h>

// Called by the own window's CreateWindow: makes the surface and its desktop
// window, named with the application id (SDL_VIDEO_WAYLAND_WMCLASS, as SDL's
// Wayland driver names its windows), and keeps the screen from blanking
// while it is shown where the compositor offers that.
void Wayland_CreateWindow();

// Called by the own window's TakeScreen: asks for full screen and waits for
// the compositor's first word on the window's size. False when none came.
bool Wayland_TakeScreen();

// The window's size in surface units times its scale: the pixels of the
// outputs it covers. Called by the host (through the own window) before it
// paints; a change of size or of scale (the window moved to an output of
// another scale) makes it paint the window whole.
void Wayland_WindowPixelSize(int* width, int* height);

// The scale of the window's pixels now: the largest of the outputs the
// surface is on; before it is on any, the largest of all outputs, and while
// it is on none, the last it had. Called by the window image as it makes
// its buffers.
int Wayland_WindowScale();

// The window's surface (for its black backdrop) and the frame's surface on
// top of it, for the window image's buffers; null before
// Wayland_CreateWindow. Whatever is committed to the frame's surface shows
// at once, whatever the window's surface does.
wl_surface* Wayland_WindowSurface();
wl_surface* Wayland_FrameSurface();

// Called by the window image as it makes its buffers: where the frame's
// surface sits on the window's, in surface units, from the window
// surface's next commit on.
void Wayland_PlaceFrameSurface(int x, int y);

// Called by the own window's event poll: whether the compositor asked the
// window to close since the last call.
bool Wayland_TakeCloseRequest();
