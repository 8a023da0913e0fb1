// Where the frame goes on a screen of another size, and the copy that puts
// it there: scaled by the largest whole factor that fits (at least 1), every
// frame pixel a square block of screen pixels, centred; on a screen smaller
// than the frame, the frame's centre. Used by the SDL host for every present.
#pragma once

#include <cstdint>

#include "platform/host.h"

struct FramePlacement {
    int scale;
    int x;  // screen position of the frame's top-left corner; negative when
    int y;  // the screen is smaller than the frame
};

FramePlacement PlaceFrame(int screenWidth, int screenHeight, int frameWidth, int frameHeight);

// The screen pixels that the frame rectangle `rect` covers, inside the screen.
PixelRect ScreenRectOf(const PixelRect& rect, const FramePlacement& placement, int screenWidth, int screenHeight);

// A screen of 32-bit pixels: the window's own surface, or a copy of it.
struct ScreenPixels {
    uint32_t* pixels;
    int width;
    int height;
    int pitch;          // in words
    uint32_t alphaBits; // set in every pixel written (opaque alpha, or 0)
};

// Writes the frame pixels of `rect` (0x00RRGGBB words, pitch in words), each
// as its block, to the part of the screen it covers. Returns that part.
PixelRect ScaleFrameRect(const uint32_t* frame, int framePitch, const PixelRect& rect,
                         const FramePlacement& placement, const ScreenPixels& screen);
