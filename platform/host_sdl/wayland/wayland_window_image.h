// The Wayland server's window image, for its entry in the SDL host's table
// (wayland_server.cpp): frames are scaled straight into buffers shared with
// the compositor (wl_shm) and attached to SDL's own surface, only their
// changed rectangles damaged. SDL's Wayland driver has no window surface of
// its own in software, and one made through its renderer goes through
// OpenGL, which without a GPU is emulated on the CPU. Everything here is a
// no-op before a window is attached.
#pragma once

#include <SDL.h>

#include "frame_scaler.h"
#include "platform/host.h"

// Once the window exists: takes the compositor's connection, and its shared
// memory where it offers it. False when the window is not on Wayland.
bool Wayland_AttachWindow(SDL_Window* window);

// When the host paints the window whole at a size other than the buffers'
// (the first present, the window resized): gives back the old buffers and
// makes them at width x height. False, with nothing kept, when not attached,
// the compositor offers no shared memory or the memory cannot be had.
bool Wayland_MakeWindowImage(int width, int height, ScreenPixels* screen);

// Before the host writes into the screen: points `screen` at a buffer the
// compositor no longer reads, brought up to the picture last sent (the
// compositor holds the one it shows until it has another).
void Wayland_AwaitWindowImageRead(ScreenPixels* screen);

// After the host wrote: attaches the buffer just written to the window with
// the rectangles (screen pixels) as its damage, and sends it without waiting
// for the compositor.
void Wayland_UploadWindowImage(const PixelRect* rects, int count);

// After attaching: false when the window is on a compositor without desktop
// windows (no xdg_wm_base, as a kiosk's full-screen shell), where SDL's
// window is never shown; true otherwise.
bool Wayland_ShowsDesktopWindows();

// When SDL reports a quit: whether it came from the connection to the
// compositor failing (SDL turns that into a quit).
bool Wayland_ConnectionLost();
