// The pixel layout of a true-colour screen other than the frame's own
// 0x00RRGGBB words (as 30-bit 10-10-10 or 16-bit 5-6-5 screens have), and the
// copy of frame pixels into it: each channel the level nearest the frame's
// (SDL's own conversion cuts the low bits off instead), at the place the
// screen's mask gives. Used by the window image for an X visual's pixels and
// by the SDL host for its window surface's.
#pragma once

#include <cstdint>

#include "platform/host.h"

struct PixelLayout {
    int bytesPerPixel;  // 2 or 4
    // Each 8-bit channel value's bits in the visual's pixel.
    uint32_t red[256];
    uint32_t green[256];
    uint32_t blue[256];
    uint32_t alphaBits;  // set in every pixel (opaque alpha, or 0)
};

// The layout of a screen's pixels from its masks, the bits of a pixel in
// memory (16 or 32) and the screen's depth. False when the masks do not fit
// in the pixel, overlap or are empty.
bool MakePixelLayout(unsigned long redMask, unsigned long greenMask, unsigned long blueMask, int bitsPerPixel,
                      int depth, PixelLayout* format);

// Whether the screen's pixels are the frame's own words: nothing to convert.
bool IsFrameLayout(const PixelLayout& format);

// Converts `rect` of 0x00RRGGBB words (pitch in words) to the same place of
// `to` (pitch in bytes), in this machine's byte order.
void ConvertRect(const PixelLayout& format, const uint32_t* from, int fromPitch, uint8_t* to, int toPitch,
                 const PixelRect& rect);
