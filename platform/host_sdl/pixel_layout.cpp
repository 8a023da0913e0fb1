// The pixel layout of a true-colour screen, and the copy into it.
#include "pixel_layout.h"

#include <cstring>

namespace {

constexpr int kChannelLevels = 256;
constexpr uint32_t kChannelMax = 255;

bool Contiguous(uint32_t mask) {
    if (mask == 0) return false;
    while ((mask & 1u) == 0) mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

int LowestBit(uint32_t mask) {
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    return shift;
}

// The nearest of the mask's levels to each 8-bit value, rounded, in place.
void FillChannel(uint32_t mask, uint32_t* levels) {
    const int shift = LowestBit(mask);
    const uint32_t top = mask >> shift;
    for (uint32_t value = 0; value < kChannelLevels; ++value)
        levels[value] = ((value * top + kChannelMax / 2) / kChannelMax) << shift;
}

}  // namespace

bool MakePixelLayout(unsigned long redMask, unsigned long greenMask, unsigned long blueMask, int bitsPerPixel,
                      int depth, PixelLayout* format) {
    if (bitsPerPixel != 16 && bitsPerPixel != 32) return false;
    const uint64_t pixelMask = (uint64_t{1} << bitsPerPixel) - 1;
    const uint64_t masks[] = {redMask, greenMask, blueMask};
    uint64_t used = 0;
    for (uint64_t mask : masks) {
        if ((mask & ~pixelMask) != 0 || (mask & used) != 0 || !Contiguous(static_cast<uint32_t>(mask))) return false;
        used |= mask;
    }
    format->bytesPerPixel = bitsPerPixel / 8;
    FillChannel(static_cast<uint32_t>(redMask), format->red);
    FillChannel(static_cast<uint32_t>(greenMask), format->green);
    FillChannel(static_cast<uint32_t>(blueMask), format->blue);
    // The bits of the depth the colours leave are alpha, and shown opaque;
    // bits beyond the depth are padding.
    const uint64_t depthMask = depth >= bitsPerPixel ? pixelMask : (uint64_t{1} << depth) - 1;
    format->alphaBits = static_cast<uint32_t>(depthMask & ~used);
    return true;
}

bool IsFrameLayout(const PixelLayout& format) {
    return format.bytesPerPixel == 4 && format.red[kChannelMax] == 0xFF0000u && format.green[kChannelMax] == 0xFF00u &&
           format.blue[kChannelMax] == 0xFFu;
}

void ConvertRect(const PixelLayout& format, const uint32_t* from, int fromPitch, uint8_t* to, int toPitch,
                 const PixelRect& rect) {
    for (int y = rect.top; y < rect.bottom; ++y) {
        const uint32_t* source = from + static_cast<size_t>(y) * static_cast<size_t>(fromPitch);
        uint8_t* row = to + static_cast<size_t>(y) * static_cast<size_t>(toPitch);
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t word = source[x];
            const uint32_t pixel = format.red[(word >> 16) & 0xFFu] | format.green[(word >> 8) & 0xFFu] |
                                   format.blue[word & 0xFFu] | format.alphaBits;
            if (format.bytesPerPixel == 4) {
                std::memcpy(row + static_cast<size_t>(x) * 4, &pixel, 4);
            } else {
                const uint16_t narrow = static_cast<uint16_t>(pixel);
                std::memcpy(row + static_cast<size_t>(x) * 2, &narrow, 2);
            }
        }
    }
}
