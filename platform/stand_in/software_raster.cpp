// The software device's rasteriser: fills and sprites, any clipped part of
// one at a time, each pixel computed from its own position only so that a
// part drawn alone matches the same part of the whole.
#include "software_raster.h"

#include <algorithm>
#include <cmath>

#include "d3dx_software_texture.h"
#include "platform/pixel_rect.h"

namespace {

constexpr uint32_t kColorBitsMask = 0x00FFFFFFu;
constexpr uint32_t kAlphaShift = 24;
constexpr uint32_t kOpaqueAlpha = 0xFF;
constexpr uint32_t kOpaqueAlphaBits = 0xFF000000u;

// x / 255, rounded to nearest, for x up to 255 * 255.
inline uint32_t DivideBy255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Source-alpha over inverse-source-alpha, per colour channel.
inline uint32_t BlendOver(uint32_t source, uint32_t destination, uint32_t alpha) {
    const uint32_t inverse = kOpaqueAlpha - alpha;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = Channel(source, shift) * alpha + Channel(destination, shift) * inverse;
        out |= DivideBy255(c) << shift;
    }
    return out;
}

inline uint32_t Modulate(uint32_t texel, uint32_t color) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= DivideBy255(Channel(texel, shift) * Channel(color, shift)) << shift;
    return out;
}

// The per-texel writes; one is chosen per operation, outside the loops.
struct CopyOpaque {
    void operator()(uint32_t& destination, uint32_t texel) const { destination = texel & kColorBitsMask; }
};

struct BlendByAlpha {
    void operator()(uint32_t& destination, uint32_t texel) const {
        const uint32_t alpha = texel >> kAlphaShift;
        if (alpha == 0) return;
        if (alpha == kOpaqueAlpha) {
            destination = texel & kColorBitsMask;
            return;
        }
        destination = BlendOver(texel, destination, alpha);
    }
};

struct ModulateThen {
    uint32_t color;
    bool opaqueTexture;
    bool blend;
    void operator()(uint32_t& destination, uint32_t texel) const {
        if (opaqueTexture) texel |= kOpaqueAlphaBits;
        const uint32_t modulated = Modulate(texel, color);
        if (blend)
            BlendByAlpha{}(destination, modulated);
        else
            destination = modulated & kColorBitsMask;
    }
};

// One run of destination pixels and where their texels come from: a step of
// 1 walks along the texture row, a step of 0 repeats a clamped edge texel.
struct TexelRun {
    int column;  // first texel column
    int step;
    int count;
};

template <class Write>
inline void WriteRun(uint32_t* destination, const uint32_t* rowTexels, TexelRun run, Write write) {
    const uint32_t* texels = rowTexels + run.column;
    if (run.step == 0) {
        const uint32_t texel = *texels;
        for (int i = 0; i < run.count; ++i) write(destination[i], texel);
    } else {
        for (int i = 0; i < run.count; ++i) write(destination[i], texels[i]);
    }
}

int ClampTexel(int64_t texel, int size) { return static_cast<int>(std::clamp<int64_t>(texel, 0, size - 1)); }

int64_t TexelAt(int pixel, double origin, float scale, int64_t first) {
    return first + static_cast<int64_t>(std::floor((pixel + 0.5 - origin) / scale));
}

// Splits a row of count pixels starting at texel column first into the
// part left of the texture (edge repeated), the part inside it and the
// part right of it (edge repeated).
int SplitRow(int64_t first, int count, int width, TexelRun* runs) {
    int made = 0;
    int64_t column = first;
    int left = count;
    const int before = static_cast<int>(std::clamp<int64_t>(-column, 0, left));
    if (before > 0) {
        runs[made++] = TexelRun{0, 0, before};
        left -= before;
        column += before;
    }
    const int inside = static_cast<int>(std::clamp<int64_t>(width - column, 0, left));
    if (inside > 0) {
        runs[made++] = TexelRun{static_cast<int>(column), 1, inside};
        left -= inside;
    }
    if (left > 0) runs[made++] = TexelRun{width - 1, 0, left};
    return made;
}

template <class Write>
void RasteriseSprite(const RasterOp& op, const PixelRect& area, const SoftwareBackBuffer& target, int* columnTexels,
                     Write write) {
    const SoftwareTexture& source = *op.texture;
    const int count = area.right - area.left;
    const bool unscaled = op.scaleX == 1.0f;
    int64_t firstColumn = 0;
    if (unscaled) {
        firstColumn = TexelAt(area.left, op.originX, op.scaleX, op.left);
    } else {
        for (int i = 0; i < count; ++i)
            columnTexels[i] = ClampTexel(TexelAt(area.left + i, op.originX, op.scaleX, op.left), source.Width());
    }
    TexelRun runs[3];
    const int runCount = unscaled ? SplitRow(firstColumn, count, source.Width(), runs) : 0;
    for (int y = area.top; y < area.bottom; ++y) {
        const int row = ClampTexel(TexelAt(y, op.originY, op.scaleY, op.top), source.Height());
        const uint32_t* texels = source.Texels() + static_cast<size_t>(row) * source.Width();
        uint32_t* destination = target.pixels + static_cast<size_t>(y) * target.pitch + area.left;
        if (unscaled) {
            for (int r = 0; r < runCount; ++r) {
                WriteRun(destination, texels, runs[r], write);
                destination += runs[r].count;
            }
        } else {
            for (int i = 0; i < count; ++i) write(destination[i], texels[columnTexels[i]]);
        }
    }
}

void Fill(const PixelRect& area, uint32_t pixel, const SoftwareBackBuffer& target) {
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* row = target.pixels + static_cast<size_t>(y) * target.pitch;
        std::fill(row + area.left, row + area.right, pixel);
    }
}

}  // namespace

bool SameRasterOp(const RasterOp& a, const RasterOp& b) {
    if (a.write != b.write || !SameRect(a.area, b.area)) return false;
    if (a.write == RasterWrite::Fill) return a.color == b.color;
    if (a.write == RasterWrite::Modulate &&
        (a.color != b.color || a.opaqueTexture != b.opaqueTexture || a.blend != b.blend))
        return false;
    return a.textureVersion == b.textureVersion && a.originX == b.originX && a.originY == b.originY &&
           a.scaleX == b.scaleX && a.scaleY == b.scaleY && a.left == b.left && a.top == b.top;
}

bool HidesWhatIsBelow(const RasterOp& op, const PixelRect& clip) {
    const bool overwrites = op.write == RasterWrite::Fill || op.write == RasterWrite::Copy ||
                            (op.write == RasterWrite::Modulate && !op.blend);
    return overwrites && SameRect(IntersectRects(op.area, clip), clip);
}

void RasteriseOp(const RasterOp& op, const PixelRect& clip, const SoftwareBackBuffer& target, int* columnScratch) {
    const PixelRect area = IntersectRects(op.area, clip);
    if (RectIsEmpty(area)) return;
    switch (op.write) {
    case RasterWrite::Fill:
        Fill(area, op.color & kColorBitsMask, target);
        break;
    case RasterWrite::Copy:
        RasteriseSprite(op, area, target, columnScratch, CopyOpaque{});
        break;
    case RasterWrite::Blend:
        RasteriseSprite(op, area, target, columnScratch, BlendByAlpha{});
        break;
    case RasterWrite::Modulate:
        RasteriseSprite(op, area, target, columnScratch, ModulateThen{op.color, op.opaqueTexture, op.blend});
        break;
    }
}
