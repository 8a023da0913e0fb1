// Reading a pose's pixel-art source: a 32 x 32 grid of one-letter colours.
#pragma once

#include <array>
#include <string>

#include "sprite_sheet_layout.h"

using ArtGrid = std::array<std::array<SheetColour, kArtGridSize>, kArtGridSize>;

// Lines starting with '#' are comments; the other lines are the grid rows,
// top row first, one palette letter per art pixel. Throws std::runtime_error
// naming the file and line on a wrong size or an unknown letter.
ArtGrid ReadArtGrid(const std::string& path);
