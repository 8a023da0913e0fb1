// Fuzzes the bitmap decoder of the D3DX stand-in with arbitrary bytes: it
// either refuses them, leaving the image empty, or gives an image of the size
// it reports with every texel opaque.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dib_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so a read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    DibImage image;
    if (!DecodeDib(bytes.data(), bytes.size(), &image)) {
        if (image.width != 0 || image.height != 0 || !image.pixels.empty()) __builtin_trap();
        return 0;
    }
    if (image.width < 1 || image.height < 1 || image.width > kMaxDibSide || image.height > kMaxDibSide ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        __builtin_trap();
    for (uint32_t pixel : image.pixels)
        if ((pixel >> 24) != 0xFF) __builtin_trap();
    return 0;
}
