// The Wayland server's window image, for its entry in the SDL host's table
// (wayland_server.cpp): frames are scaled straight into buffers shared with
// the compositor (wl_shm) and attached to the server's own window
// (wayland_window.cpp) at the window's scale, only their changed rectangles
// damaged. Everything here is a no-op before the window exists.
#pragma once

#include "frame_scaler.h"
#include "platform/host.h"

// When the host paints the window whole at a size other than the buffers'
// (the first present, the window resized or moved to an output of another
// scale): gives back the old buffers and makes them at width x height of the
// output's pixels, at the window's scale now. False, with nothing kept, when
// there is no window yet or the memory cannot be had.
bool Wayland_MakeWindowImage(int width, int height, ScreenPixels* screen);

// Before the host writes into the screen: points `screen` at a buffer the
// compositor no longer reads, brought up to the picture last sent (the
// compositor holds the one it shows until it has another).
void Wayland_AwaitWindowImageRead(ScreenPixels* screen);

// After the host wrote: attaches the buffer just written to the window with
// the rectangles (screen pixels) as its damage, and sends it without waiting
// for the compositor.
void Wayland_UploadWindowImage(const PixelRect* rects, int count);
