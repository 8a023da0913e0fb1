// Decoding of device-independent bitmaps from resource bytes.
#include "dib_decoder.h"

namespace {

constexpr size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
// BITMAPV4HEADER and BITMAPV5HEADER start with the same fields.
constexpr uint32_t kLargestInfoHeaderSize = 124;
constexpr uint16_t kPlanes = 1;
constexpr uint32_t kCompressionNone = 0;  // BI_RGB
constexpr size_t kColorEntrySize = 4;     // blue, green, red, 0
constexpr uint32_t kMaxColorTableEntries = 256;
constexpr uint32_t kRowAlignmentBits = 32;
constexpr uint32_t kOpaque = 0xFF000000u;

struct InfoHeader {
    uint32_t headerSize;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t colorsUsed;
};

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

InfoHeader ReadInfoHeader(const uint8_t* data) {
    InfoHeader header;
    header.headerSize = ReadU32(data);
    header.width = static_cast<int32_t>(ReadU32(data + 4));
    header.height = static_cast<int32_t>(ReadU32(data + 8));
    header.planes = ReadU16(data + 12);
    header.bitCount = ReadU16(data + 14);
    header.compression = ReadU32(data + 16);
    header.colorsUsed = ReadU32(data + 32);
    return header;
}

bool SupportedDepth(uint16_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
}

uint32_t ColorFromBgr(const uint8_t* p) {
    return kOpaque | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

// The colour-table index of pixel x in a row of a palettised bitmap.
uint32_t PaletteIndex(const uint8_t* row, int x, uint16_t bitCount) {
    const uint32_t bitOffset = static_cast<uint32_t>(x) * bitCount;
    const uint8_t byte = row[bitOffset / 8];
    const uint32_t shift = 8 - bitCount - (bitOffset % 8);  // leftmost pixel in the high bits
    return (byte >> shift) & ((1u << bitCount) - 1);
}

}  // namespace

bool DecodeDib(const uint8_t* data, size_t size, DibImage* image) {
    *image = DibImage{};
    if (data == nullptr || size < kInfoHeaderSize) return false;
    const InfoHeader header = ReadInfoHeader(data);
    if (header.headerSize < kInfoHeaderSize || header.headerSize > kLargestInfoHeaderSize ||
        header.headerSize > size)
        return false;
    if (header.planes != kPlanes || header.compression != kCompressionNone ||
        !SupportedDepth(header.bitCount))
        return false;
    // Compared as 64-bit so that INT32_MIN cannot overflow when negated.
    const int64_t signedHeight = header.height;
    const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    if (header.width <= 0 || header.width > kMaxDibSide || height == 0 || height > kMaxDibSide)
        return false;

    const bool palettised = header.bitCount <= 8;
    const uint32_t fullTable = palettised ? (1u << header.bitCount) : 0;
    // 24-bit bitmaps may still carry a table (a display hint); it is skipped.
    const uint32_t tableEntries = header.colorsUsed == 0 ? fullTable : header.colorsUsed;
    if (tableEntries > kMaxColorTableEntries || (palettised && tableEntries > fullTable))
        return false;

    const uint64_t tableOffset = header.headerSize;
    const uint64_t pixelOffset = tableOffset + uint64_t{tableEntries} * kColorEntrySize;
    const uint64_t rowBits = uint64_t{static_cast<uint32_t>(header.width)} * header.bitCount;
    const uint64_t stride = (rowBits + kRowAlignmentBits - 1) / kRowAlignmentBits * 4;
    if (pixelOffset > size || stride * static_cast<uint64_t>(height) > size - pixelOffset)
        return false;

    uint32_t palette[kMaxColorTableEntries] = {};
    for (uint32_t i = 0; i < tableEntries; ++i)
        palette[i] = ColorFromBgr(data + tableOffset + i * kColorEntrySize);

    const int width = header.width;
    const int rows = static_cast<int>(height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(rows));
    const bool bottomUp = signedHeight > 0;
    for (int stored = 0; stored < rows; ++stored) {
        const uint8_t* row = data + pixelOffset + static_cast<uint64_t>(stored) * stride;
        const int y = bottomUp ? rows - 1 - stored : stored;
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * width;
        if (!palettised) {
            for (int x = 0; x < width; ++x) out[x] = ColorFromBgr(row + 3 * x);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const uint32_t index = PaletteIndex(row, x, header.bitCount);
            if (index >= tableEntries) return false;
            out[x] = palette[index];
        }
    }
    image->width = width;
    image->height = rows;
    image->pixels.swap(pixels);
    return true;
}
