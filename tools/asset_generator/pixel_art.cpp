// Reading a pose's pixel-art source: a 32 x 32 grid of one-letter colours.
#include "pixel_art.h"

#include <fstream>
#include <stdexcept>

namespace {

constexpr char kCommentMark = '#';

[[noreturn]] void Fail(const std::string& path, int lineNumber, const std::string& what) {
    throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + what);
}

bool LookUpLetter(char letter, SheetColour& colour) {
    for (const ArtPaletteEntry& entry : kArtPalette) {
        if (entry.letter == letter) {
            colour = entry.colour;
            return true;
        }
    }
    return false;
}

}  // namespace

ArtGrid ReadArtGrid(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot open");
    ArtGrid grid{};
    int row = 0;
    int lineNumber = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == kCommentMark) continue;
        if (row == kArtGridSize) Fail(path, lineNumber, "more than " + std::to_string(kArtGridSize) + " rows");
        if (static_cast<int>(line.size()) != kArtGridSize) {
            Fail(path, lineNumber, "row is " + std::to_string(line.size()) + " pixels wide, not " +
                                       std::to_string(kArtGridSize));
        }
        for (int x = 0; x < kArtGridSize; ++x) {
            if (!LookUpLetter(line[x], grid[row][x])) Fail(path, lineNumber, std::string("unknown colour letter '") + line[x] + "'");
        }
        ++row;
    }
    if (row != kArtGridSize) Fail(path, lineNumber, "only " + std::to_string(row) + " rows");
    return grid;
}
