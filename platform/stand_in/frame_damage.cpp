// Damage between frames of the software device. A pixel's final value is
// decided by the operations covering it, in order. If the operations that
// differ between two frames are left out, both frames have the same ones in
// the same order (a common prefix and suffix), so every pixel outside the
// areas of the left-out operations comes out the same. Where the left-out
// ones pair up, each pair alike but for its texels, a pixel also comes out
// the same wherever every pair's texels under it are equal.
#include "frame_damage.h"

#include <algorithm>

#include "platform/pixel_rect.h"
#include "texel_row_difference.h"

void DamageRegion::Add(const PixelRect& rect) {
    if (RectIsEmpty(rect)) return;
    if (count_ < kMaxRects) {
        rects_[count_++] = rect;
    } else {
        int best = 0;
        int64_t bestGrowth = -1;
        for (int i = 0; i < count_; ++i) {
            const int64_t growth = RectArea(UniteRects(rects_[i], rect)) - RectArea(rects_[i]);
            if (bestGrowth < 0 || growth < bestGrowth) {
                best = i;
                bestGrowth = growth;
            }
        }
        rects_[best] = UniteRects(rects_[best], rect);
    }
    MergeOverlaps();
}

void DamageRegion::Add(const DamageRegion& other) {
    for (int i = 0; i < other.count_; ++i) Add(other.rects_[i]);
}

// Until no two rectangles overlap: the host then sends no pixel twice.
void DamageRegion::MergeOverlaps() {
    bool merged = true;
    while (merged) {
        merged = false;
        for (int i = 0; i < count_ && !merged; ++i) {
            for (int j = i + 1; j < count_ && !merged; ++j) {
                if (RectIsEmpty(IntersectRects(rects_[i], rects_[j]))) continue;
                rects_[i] = UniteRects(rects_[i], rects_[j]);
                rects_[j] = rects_[--count_];
                merged = true;
            }
        }
    }
}

void AddFrameDifference(const RasterOp* before, int beforeCount, const RasterOp* after, int afterCount,
                        TexelRowDifference* texelRows, DamageRegion* damage) {
    int prefix = 0;
    while (prefix < beforeCount && prefix < afterCount && SameRasterOp(before[prefix], after[prefix])) ++prefix;
    int suffix = 0;
    while (suffix < beforeCount - prefix && suffix < afterCount - prefix &&
           SameRasterOp(before[beforeCount - 1 - suffix], after[afterCount - 1 - suffix]))
        ++suffix;
    const int beforeLeft = beforeCount - suffix - prefix;
    const int afterLeft = afterCount - suffix - prefix;
    for (int i = 0; i < std::max(beforeLeft, afterLeft); ++i) {
        const bool paired = beforeLeft == afterLeft && texelRows != nullptr;
        if (paired && texelRows->AddChangedRows(before[prefix + i], after[prefix + i], damage)) continue;
        if (i < beforeLeft) damage->Add(before[prefix + i].area);
        if (i < afterLeft) damage->Add(after[prefix + i].area);
    }
}
