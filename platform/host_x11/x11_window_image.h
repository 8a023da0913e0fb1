// The window's pixels in memory shared with the X server (MIT-SHM), for the
// SDL host: frames are scaled straight into it and their changed rectangles
// uploaded without waiting for the server to read them, so a present costs
// no round trip. That the server has read an upload is only made sure of
// before the pixels are written again, a frame later, when it long has.
// Where the connection cannot share memory (another video driver, a remote
// display, another visual) nothing is made, and the host uses SDL's window
// surface instead.
#pragma once

#include "frame_scaler.h"
#include "platform/host.h"

// Called by the SDL host when it paints the window whole at a size other
// than the image's (the first present, the window resized): gives back the
// old image and makes one of width x height. False, with nothing kept, when
// the connection cannot share memory or the window's pixels are not true
// colour in 16- or 32-bit pixels. Where they are not the frame's 0x00RRGGBB
// words (a 30- or 16-bit screen), `screen` is a copy that uploads convert.
bool MakeWindowImage(int width, int height, ScreenPixels* screen);

// Called by the SDL host before it writes into the image: returns once the
// server has read every upload so far (it almost always has: the last one
// went a frame ago).
void AwaitWindowImageRead();

// Called by the SDL host after writing into the image: sends the rectangles
// (screen pixels, inside the image) to the same place in the window, at
// most one request each, and returns without waiting for the server.
void UploadWindowImage(const PixelRect* rects, int count);
