// Arithmetic on PixelRect (end-exclusive pixel rectangles), for the software
// device, its damage tracking and the host's scaling.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/host.h"

inline bool RectIsEmpty(const PixelRect& r) { return r.left >= r.right || r.top >= r.bottom; }

inline PixelRect IntersectRects(const PixelRect& a, const PixelRect& b) {
    return PixelRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
}

// The smallest rectangle holding both; an empty one adds nothing.
inline PixelRect UniteRects(const PixelRect& a, const PixelRect& b) {
    if (RectIsEmpty(a)) return b;
    if (RectIsEmpty(b)) return a;
    return PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}

inline int64_t RectArea(const PixelRect& r) {
    return RectIsEmpty(r) ? 0 : int64_t{r.right - r.left} * (r.bottom - r.top);
}

inline bool SameRect(const PixelRect& a, const PixelRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
