// One drawing operation of the software device (a clear or a sprite) and how
// it is rasterised into the back buffer, any part of it at a time. Recorded
// by the device's Clear and the sprite batch's Draw, rasterised when the
// device resolves a frame.
#pragma once

#include <cstdint>

#include "platform/host.h"

class SoftwareTexture;

// The one back buffer: 0x00RRGGBB words, rows top-down.
struct SoftwareBackBuffer {
    uint32_t* pixels;
    int width;
    int height;
    int pitch;  // in words
};

enum class RasterWrite : uint8_t {
    Fill,      // every pixel of the area becomes `color`
    Copy,      // texels replace pixels, alpha ignored
    Blend,     // texels of alpha 0 skipped, others blended by their alpha
    Modulate,  // texels multiplied by `color` first, then copied or blended
};

struct RasterOp {
    RasterWrite write;
    PixelRect area;  // the pixels it covers, inside the back buffer
    uint32_t color;  // Fill: the pixel; Modulate: the modulating colour
    // Modulate only: whether the texture's alpha counts, and whether the
    // modulated texel is blended or copied.
    bool opaqueTexture;
    bool blend;
    // The texture and its content version; both unused for Fill. The
    // version names the texels exactly, so two operations with the same
    // version draw the same texels.
    const SoftwareTexture* texture;
    uint64_t textureVersion;
    // Where texel (left, top) lands, and the size of one texel on screen:
    // pixel p shows texel left + floor((p + 0.5 - originX) / scaleX),
    // clamped to the texture, and likewise vertically.
    double originX;
    double originY;
    float scaleX;
    float scaleY;
    int64_t left;
    int64_t top;
};

// Whether two operations draw the same pixels in the same way, from the same
// texels (the texture pointer itself is not compared: only the version).
bool SameRasterOp(const RasterOp& a, const RasterOp& b);

// Whether `op` writes every pixel of `clip` without reading what is there
// (a fill, or a sprite copied rather than blended, whose area holds `clip`):
// whatever was drawn before it there cannot show.
bool HidesWhatIsBelow(const RasterOp& op, const PixelRect& clip);

// Rasterises the part of `op` inside `clip` into `target`. Every pixel gets
// the value that rasterising the whole operation would give it. `columnScratch`
// holds at least target.width ints (used for scaled sprites).
void RasteriseOp(const RasterOp& op, const PixelRect& clip, const SoftwareBackBuffer& target, int* columnScratch);
