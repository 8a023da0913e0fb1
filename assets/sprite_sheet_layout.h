// The sprite sheet "BMP_TALVEK": its size, colour key, spare rows and the
// one-letter palette of the pixel-art sources in assets/art/.
#pragma once

#include <cstdint>

#include "sprite_cells.h"

constexpr int kSheetColumns = 12;
constexpr int kSheetRows = 14;
constexpr int kSheetWidth = kSheetColumns * kCellSize;   // 768
constexpr int kGridHeight = kSheetRows * kCellSize;      // 896
constexpr int kSheetHeight = 900;
// The four rows under the grid belong to no cell: two of key colour, then two
// of white.
constexpr int kSpareKeyRowsEnd = kGridHeight + 2;

// Art pixels are 2 x 2 sheet pixels, so a cell holds a 32 x 32 art grid.
constexpr int kArtPixelSize = 2;
constexpr int kArtGridSize = kCellSize / kArtPixelSize;

struct SheetColour {
    uint8_t r, g, b;
};

constexpr bool operator==(SheetColour a, SheetColour b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
constexpr bool operator!=(SheetColour a, SheetColour b) { return !(a == b); }

// The colour as one 0x00RRGGBB word, as bitmaps and Direct3D colours hold it.
constexpr uint32_t PackedRgb(SheetColour c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

// Transparent wherever the sheet is drawn; no figure pixel uses it. Its only
// statement: the game's colour key, the generator and the tests take it
// from here.
constexpr SheetColour kKeyColour{160, 255, 240};
constexpr SheetColour kSpareRowWhite{255, 255, 255};

struct ArtPaletteEntry {
    char letter;
    SheetColour colour;
};

constexpr char kArtKeyLetter = '.';

// Five flat colours, then the few in-between shades.
constexpr ArtPaletteEntry kArtPalette[] = {
    {kArtKeyLetter, kKeyColour},
    {'k', {0, 0, 0}},        // outline
    {'B', {64, 96, 248}},    // blue: cap, trousers, boots
    {'C', {96, 208, 224}},   // light cyan: shirt, cap brim
    {'S', {255, 216, 160}},  // skin: face and hands
    {'W', {255, 255, 255}},  // white: eye, soles
    {'b', {40, 56, 176}},    // shaded blue
    {'c', {64, 152, 192}},   // shaded cyan
    {'s', {224, 168, 120}},  // shaded skin
};
constexpr int kFlatArtColourCount = 5;
