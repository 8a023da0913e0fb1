// The X11 server's window image: the window's pixels in memory shared with
// the X server (MIT-SHM). Frames are scaled straight into it and their
// changed rectangles uploaded without waiting for the server to read them,
// so a present costs no round trip. That the server has read an upload is
// only made sure of before the pixels are written again, a frame later,
// when it long has. Where the connection cannot share memory (a remote
// display, another visual) nothing is made, and the host uses SDL's window
// surface instead. The SDL host calls these through the X11 server's entry
// in its table (x11_server.cpp), as DisplayServer's image calls.
#pragma once

#include "frame_scaler.h"
#include "platform/host.h"

// When the host paints the window whole at a size other than the image's
// (the first present, the window resized): gives back the old image and
// makes one of width x height, the whole window (the X server shows only
// what it is sent, so the border is in the image too). False, with nothing
// kept, when the connection cannot share memory or the window's pixels are
// not true colour in 16- or 32-bit pixels. Where they are not the frame's 0x00RRGGBB words (a 30- or
// 16-bit screen), `screen` is a copy that uploads convert.
bool X11_MakeWindowImage(int width, int height, const PixelRect& frameArea, ScreenPixels* screen);

// Before the host writes into the image: returns once the server has read
// every upload so far (it almost always has: the last one went a frame ago).
// The screen stays where it is.
void X11_AwaitWindowImageRead(ScreenPixels* screen);

// After the host wrote into the image: sends the rectangles (screen pixels,
// inside the image) to the same place in the window, at most one request
// each, and returns without waiting for the server.
void X11_UploadWindowImage(const PixelRect* rects, int count);
