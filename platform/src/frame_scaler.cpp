// The frame on a screen of any size: whole-factor scaling and centring.
#include "frame_scaler.h"

#include <algorithm>
#include <cstring>

#include "pixel_rect.h"

namespace {

// Rounds towards minus infinity, for positions left of or above the screen.
int FloorDivide(int value, int divisor) {
    const int quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// One frame row's pixels [firstColumn, endColumn) into screen row `out`,
// which holds screen columns [left, right).
void ScaleRow(const uint32_t* frameRow, int firstColumn, int endColumn, const FramePlacement& placement, int left,
              int right, uint32_t alphaBits, uint32_t* out) {
    if (placement.scale == 1) {
        const uint32_t* in = frameRow + (left - placement.x);
        for (int i = 0; i < right - left; ++i) out[i] = in[i] | alphaBits;
        return;
    }
    for (int column = firstColumn; column < endColumn; ++column) {
        const uint32_t pixel = frameRow[column] | alphaBits;
        const int blockLeft = std::max(left, placement.x + column * placement.scale);
        const int blockRight = std::min(right, placement.x + (column + 1) * placement.scale);
        std::fill(out + (blockLeft - left), out + (blockRight - left), pixel);
    }
}

}  // namespace

FramePlacement PlaceFrame(int screenWidth, int screenHeight, int frameWidth, int frameHeight) {
    const int scale = std::max(1, std::min(screenWidth / frameWidth, screenHeight / frameHeight));
    return FramePlacement{scale, (screenWidth - frameWidth * scale) / 2, (screenHeight - frameHeight * scale) / 2};
}

PixelRect ScreenRectOf(const PixelRect& rect, const FramePlacement& placement, int screenWidth, int screenHeight) {
    const PixelRect covered{placement.x + rect.left * placement.scale, placement.y + rect.top * placement.scale,
                            placement.x + rect.right * placement.scale, placement.y + rect.bottom * placement.scale};
    return IntersectRects(covered, PixelRect{0, 0, screenWidth, screenHeight});
}

PixelRect ScaleFrameRect(const uint32_t* frame, int framePitch, const PixelRect& rect,
                         const FramePlacement& placement, const ScreenPixels& screen) {
    const PixelRect target = ScreenRectOf(rect, placement, screen.width, screen.height);
    if (RectIsEmpty(target)) return target;
    const int scale = placement.scale;
    const int firstColumn = FloorDivide(target.left - placement.x, scale);
    const int endColumn = FloorDivide(target.right - 1 - placement.x, scale) + 1;
    const size_t rowBytes = static_cast<size_t>(target.right - target.left) * sizeof(uint32_t);
    int y = target.top;
    while (y < target.bottom) {
        const int frameRow = FloorDivide(y - placement.y, scale);
        const int blockBottom = std::min(target.bottom, placement.y + (frameRow + 1) * scale);
        uint32_t* first = screen.pixels + static_cast<size_t>(y) * screen.pitch + target.left;
        ScaleRow(frame + static_cast<size_t>(frameRow) * framePitch, firstColumn, endColumn, placement, target.left,
                 target.right, screen.alphaBits, first);
        for (int copy = y + 1; copy < blockBottom; ++copy)
            std::memcpy(screen.pixels + static_cast<size_t>(copy) * screen.pitch + target.left, first, rowBytes);
        y = blockBottom;
    }
    return target;
}
