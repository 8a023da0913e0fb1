// Texel rows that differ between two texture versions, per pair seen.
#include "texel_row_difference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool SameMapping(const RasterOp& a, const RasterOp& b) {
    return a.write == b.write && a.area.left == b.area.left && a.area.top == b.area.top &&
           a.area.right == b.area.right && a.area.bottom == b.area.bottom && a.color == b.color &&
           a.opaqueTexture == b.opaqueTexture && a.blend == b.blend && a.originX == b.originX &&
           a.originY == b.originY && a.scaleX == b.scaleX && a.scaleY == b.scaleY && a.left == b.left &&
           a.top == b.top;
}

// The texel row or column under pixel p of an unscaled sprite, clamped.
int64_t TexelUnder(int pixel, double origin, int64_t first, int size) {
    const int64_t texel = first + static_cast<int64_t>(std::floor(pixel + 0.5 - origin));
    return std::clamp<int64_t>(texel, 0, size - 1);
}

}  // namespace

TexelRowDifference::TexelRowDifference() {
    for (Pair& pair : pairs_) pair.rowDiffers.assign(kMaxRows, 0);
}

const TexelRowDifference::Pair* TexelRowDifference::Find(uint64_t first, uint64_t second, int64_t columnBegin,
                                                          int64_t columnEnd) const {
    for (const Pair& pair : pairs_)
        if (pair.used && pair.first == first && pair.second == second && pair.columnBegin == columnBegin &&
            pair.columnEnd == columnEnd)
            return &pair;
    return nullptr;
}

bool TexelRowDifference::AddChangedRows(const RasterOp& before, const RasterOp& after, DamageRegion* damage) {
    if (before.write == RasterWrite::Fill || !SameMapping(before, after) || before.scaleX != 1.0f ||
        before.scaleY != 1.0f)
        return false;
    const SoftwareTexture* a = before.texture;
    const SoftwareTexture* b = after.texture;
    if (a == nullptr || b == nullptr || a->Version() != before.textureVersion ||
        b->Version() != after.textureVersion || a->Width() != b->Width() || a->Height() != b->Height() ||
        a->Height() > kMaxRows)
        return false;
    const int64_t columnBegin = TexelUnder(after.area.left, after.originX, after.left, a->Width());
    const int64_t columnEnd = TexelUnder(after.area.right - 1, after.originX, after.left, a->Width()) + 1;
    const uint64_t first = std::min(before.textureVersion, after.textureVersion);
    const uint64_t second = std::max(before.textureVersion, after.textureVersion);
    const Pair* pair = Find(first, second, columnBegin, columnEnd);
    if (pair == nullptr) {
        Pair& made = pairs_[nextReplaced_];
        nextReplaced_ = (nextReplaced_ + 1) % kRememberedPairs;
        const size_t spanBytes = static_cast<size_t>(columnEnd - columnBegin) * sizeof(uint32_t);
        for (int row = 0; row < a->Height(); ++row) {
            const size_t at = static_cast<size_t>(row) * a->Width() + static_cast<size_t>(columnBegin);
            made.rowDiffers[row] = std::memcmp(a->Texels() + at, b->Texels() + at, spanBytes) != 0;
        }
        made.first = first;
        made.second = second;
        made.columnBegin = columnBegin;
        made.columnEnd = columnEnd;
        made.used = true;
        pair = &made;
    }
    PixelRect band{after.area.left, 0, after.area.right, 0};
    for (int y = after.area.top; y < after.area.bottom; ++y) {
        if (pair->rowDiffers[TexelUnder(y, after.originY, after.top, a->Height())]) {
            if (band.bottom != y) {
                if (band.bottom > band.top) damage->Add(band);
                band.top = y;
            }
            band.bottom = y + 1;
        }
    }
    if (band.bottom > band.top) damage->Add(band);
    return true;
}
