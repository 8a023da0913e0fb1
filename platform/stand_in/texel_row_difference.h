// Which texel rows differ between two versions of textures drawn the same
// way, remembered for the pairs seen last: the background's two frames
// alternate every half second and differ in a quarter of their rows, so a
// swap redraws and uploads only those rows. Used by the software device.
#pragma once

#include <cstdint>
#include <vector>

#include "d3dx_software_texture.h"
#include "frame_damage.h"
#include "software_raster.h"

class TexelRowDifference {
  public:
    // Everything is allocated here, once.
    TexelRowDifference();

    // Adds to `damage` the pixel rows of `after`'s area whose texels may
    // differ from `before`'s, where the two draw the same rectangle the same
    // way, unscaled, from two textures alive at the versions they name.
    // False (nothing added) when they differ in another way, or cannot be
    // compared.
    bool AddChangedRows(const RasterOp& before, const RasterOp& after, DamageRegion* damage);

  private:
    static constexpr int kRememberedPairs = 4;
    static constexpr int kMaxRows = 4096;

    struct Pair {
        uint64_t first = 0;  // the lower version
        uint64_t second = 0;
        int64_t columnBegin = 0;
        int64_t columnEnd = 0;
        std::vector<uint8_t> rowDiffers;  // by texel row, kMaxRows
        bool used = false;
    };

    const Pair* Find(uint64_t first, uint64_t second, int64_t columnBegin, int64_t columnEnd) const;

    Pair pairs_[kRememberedPairs];
    int nextReplaced_ = 0;
};
