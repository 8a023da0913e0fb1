// The window's pixels on a Wayland compositor, for the SDL host: frames are
// scaled straight into buffers shared with the compositor (wl_shm) and
// attached to SDL's own surface, only their changed rectangles damaged. SDL's
// Wayland driver has no window surface of its own in software, and one made
// through its renderer goes through OpenGL, which without a GPU is emulated
// on the CPU. Everything here is a no-op under another video driver.
#pragma once

#include <SDL.h>

#include "frame_scaler.h"
#include "platform/host.h"

// Called by the SDL host once its window exists. False when the window is
// not on Wayland or the compositor offers no shared memory.
bool AttachWaylandWindow(SDL_Window* window);

// Called by the SDL host when it paints the window whole at a size other
// than the buffers' (the first present, the window resized): gives back the
// old buffers and makes them at width x height. False, with nothing kept,
// when not attached or the memory cannot be had.
bool MakeWaylandWindowImage(int width, int height, ScreenPixels* screen);

// Called by the SDL host before it writes into the screen: points `screen`
// at a buffer the compositor no longer reads, brought up to the picture last
// sent (the compositor holds the one it shows until it has another).
void AwaitWaylandWindowImageRead(ScreenPixels* screen);

// Called by the SDL host after writing: attaches the buffer just written to
// the window with the rectangles (screen pixels) as its damage, and sends it
// without waiting for the compositor.
void UploadWaylandWindowImage(const PixelRect* rects, int count);

// Called by the SDL host after AttachWaylandWindow: false when the window is
// on a compositor without desktop windows (no xdg_wm_base, as a kiosk's
// full-screen shell), where SDL's window is never shown; true otherwise.
bool WaylandShowsDesktopWindows();

// Called by the SDL host when SDL reports a quit: whether it came from the
// connection to the compositor failing (SDL turns that into a quit).
bool WaylandConnectionLost();
