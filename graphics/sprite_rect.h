// A draw request: a source rectangle on a texture and a play-field position.
#pragma once

#include <cstdint>

struct SpriteRect {
    int32_t srcX;
    int32_t srcY;
    int32_t width;
    int32_t height;
    float destX;  // play-field x: screen x = destX + kPlayfieldScreenX
    float destY;  // screen y of the top edge
};
