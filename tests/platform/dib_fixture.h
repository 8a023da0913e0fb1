// Small hand-made device-independent bitmaps for the loader tests, laid out
// as a bitmap resource holds them (info header, colour table, rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DibSpec {
    int width = 0;
    int height = 0;  // as stored: positive means bottom-up rows
    int bitsPerPixel = 24;
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries, written as B, G, R, 0
    // Top-down, width * |height|: colour-table indices, or 0x00RRGGBB at 24 bits.
    std::vector<uint32_t> pixels;
    uint32_t colorsUsed = 0;
};

std::vector<uint8_t> EncodeDib(const DibSpec& spec);

// Offsets of the info-header fields that the malformed cases overwrite.
constexpr size_t kDibHeaderSizeOffset = 0;
constexpr size_t kDibWidthOffset = 4;
constexpr size_t kDibHeightOffset = 8;
constexpr size_t kDibPlanesOffset = 12;
constexpr size_t kDibBitCountOffset = 14;
constexpr size_t kDibCompressionOffset = 16;
constexpr size_t kDibColorsUsedOffset = 32;
constexpr size_t kDibInfoHeaderSize = 40;

void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
