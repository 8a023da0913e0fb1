// libFuzzer entry for the bitmap decoder: any bytes either fail or give an
// image whose size and pixels keep the decoder's promises.
#include <cstdlib>

#include "dib_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DibImage image;
    if (!DecodeDib(data, size, &image)) {
        if (image.width != 0 || image.height != 0 || !image.pixels.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.width > kMaxDibSide || image.height <= 0 || image.height > kMaxDibSide)
        std::abort();
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) std::abort();
    for (uint32_t pixel : image.pixels)
        if ((pixel >> 24) != 0xFF) std::abort();
    return 0;
}
