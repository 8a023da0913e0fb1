// The Wayland server's window image, for its entry in the SDL host's table
// (wayland_server.cpp): frames are scaled straight into buffers shared with
// the compositor (wl_shm), attached at the window's scale to the frame's
// surface of the server's own window (wayland_window.cpp), only their
// changed rectangles damaged; the window's surface behind shows black.
// The image is only the frame's part of the window: on Wayland the game's
// buffers are two or three (the compositor holds the one it shows), and at
// the window's whole size they would cost a buffer more than on X.
// Everything here is a no-op before the window exists.
#pragma once

#include "frame_scaler.h"
#include "platform/host.h"

// When the host paints the window whole at a size other than the buffers'
// (the first present, the window resized or moved to an output of another
// scale): gives back the old buffers, shows the window of width x height of
// the output's pixels black at the window's scale now, and makes the
// buffers of the frame's part (`frameArea`, widened to whole surface
// units), which `screen` is. False, with nothing kept, when there is no
// window yet or the memory cannot be had.
bool Wayland_MakeWindowImage(int width, int height, const PixelRect& frameArea, ScreenPixels* screen);

// Before the host writes into the screen: points `screen` at a buffer the
// compositor no longer reads, brought up to the picture last sent (the
// compositor holds the one it shows until it has another).
void Wayland_AwaitWindowImageRead(ScreenPixels* screen);

// After the host wrote: attaches the buffer just written to the window with
// the rectangles (screen pixels) as its damage, and sends it without waiting
// for the compositor.
void Wayland_UploadWindowImage(const PixelRect* rects, int count);
