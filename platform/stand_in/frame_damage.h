// What changed between two frames of the software device: the region whose
// pixels may differ, found by comparing the frames' drawing operations.
#pragma once

#include "platform/host.h"
#include "software_raster.h"

// A few rectangles, merged as they are added; never more than kMaxRects, so
// a region of many small changes becomes a few larger rectangles.
class DamageRegion {
  public:
    static constexpr int kMaxRects = 16;

    void Clear() { count_ = 0; }
    // Adds `rect` (an empty one adds nothing). Overlapping rectangles are
    // merged; once full, the rectangle grows that grows least.
    void Add(const PixelRect& rect);
    void Add(const DamageRegion& other);
    bool Empty() const { return count_ == 0; }
    int Count() const { return count_; }
    const PixelRect* Rects() const { return rects_; }

  private:
    void MergeOverlaps();

    PixelRect rects_[kMaxRects];
    int count_ = 0;
};

class TexelRowDifference;

// Adds to `damage` every pixel whose final value may differ between
// rasterising `before` and rasterising `after`, each from the same start.
// Operations common to both in the same order leave their pixels alone; of
// the others, an operation that only draws from other texels damages the
// rows where its texels differ (asked of `texelRows`), and any other its
// whole area.
void AddFrameDifference(const RasterOp* before, int beforeCount, const RasterOp* after, int afterCount,
                        TexelRowDifference* texelRows, DamageRegion* damage);
