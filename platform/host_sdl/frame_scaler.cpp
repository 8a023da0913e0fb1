// The frame on a screen of any size: whole-factor scaling and centring.
#include "frame_scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/pixel_rect.h"

namespace {

// Rounds towards minus infinity, for positions left of or above the screen.
int FloorDivide(int value, int divisor) {
    const int quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Each of `count` frame pixels as kScale screen pixels; the factor known at
// compile time lets the compiler vectorise the repeat.
template <int kScale>
void RepeatPixels(const uint32_t* in, int count, uint32_t alphaBits, uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const uint32_t pixel = in[i] | alphaBits;
        for (int k = 0; k < kScale; ++k) out[i * kScale + k] = pixel;
    }
}

void RepeatPixels(const uint32_t* in, int count, int scale, uint32_t alphaBits, uint32_t* out) {
    switch (scale) {
    case 1:
        RepeatPixels<1>(in, count, alphaBits, out);
        return;
    case 2:
        RepeatPixels<2>(in, count, alphaBits, out);
        return;
    case 3:
        RepeatPixels<3>(in, count, alphaBits, out);
        return;
    case 4:
        RepeatPixels<4>(in, count, alphaBits, out);
        return;
    default:
        for (int i = 0; i < count; ++i) std::fill(out + i * scale, out + (i + 1) * scale, in[i] | alphaBits);
        return;
    }
}

// One frame row's pixels [firstColumn, endColumn) into screen row `out`,
// which holds screen columns [left, right): whole blocks in one run, a block
// cut by the screen's edge (only when the frame is wider than the screen, at
// scale 1, or by hand-made placements) on its own.
void ScaleRow(const uint32_t* frameRow, int firstColumn, int endColumn, const FramePlacement& placement, int left,
              int right, uint32_t alphaBits, uint32_t* out) {
    const int scale = placement.scale;
    int column = firstColumn;
    int end = endColumn;
    const auto writeBlock = [&](int c) {
        const int blockLeft = std::max(left, placement.x + c * scale);
        const int blockRight = std::min(right, placement.x + (c + 1) * scale);
        std::fill(out + (blockLeft - left), out + (blockRight - left), frameRow[c] | alphaBits);
    };
    if (column < end && placement.x + column * scale < left) writeBlock(column++);
    if (column < end && placement.x + end * scale > right) writeBlock(--end);
    if (column < end)
        RepeatPixels(frameRow + column, end - column, scale, alphaBits, out + (placement.x + column * scale - left));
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
