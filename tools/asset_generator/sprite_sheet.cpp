// The player's sprite sheet: the right-facing poses from their pixel-art
// sources, the left-facing half by mirroring, and the spare rows.
#include "sprite_sheet.h"

#include <vector>

#include "dib_encoder.h"
#include "pixel_art.h"
#include "sprite_sheet_layout.h"

namespace {

constexpr int kBitsPerPixel = 24;

struct PoseSource {
    const char* file;
    SpriteCell cell;  // right-facing; the mirror is made, never drawn
};

constexpr PoseSource kPoseSources[] = {
    {"standing.txt", kCellStandRight}, {"first_step.txt", kCellStepRight}, {"run_a.txt", kCellRunARight},
    {"run_b.txt", kCellRunBRight},     {"run_c.txt", kCellRunCRight},      {"jump.txt", kCellJumpRight},
};

using Canvas = std::vector<SheetColour>;  // kSheetWidth x kSheetHeight, top row first

SheetColour& At(Canvas& canvas, int x, int y) { return canvas[static_cast<size_t>(y) * kSheetWidth + x]; }

void DrawPose(Canvas& canvas, const ArtGrid& art, SpriteCell cell) {
    for (int y = 0; y < kCellSize; ++y) {
        for (int x = 0; x < kCellSize; ++x) At(canvas, cell.x + x, cell.y + y) = art[y / kArtPixelSize][x / kArtPixelSize];
    }
}

// The cell at (x, y) lands at (704 - x, y + 448) with its columns reversed,
// which makes the whole lower half the upper half reversed left to right.
void MirrorUpperHalf(Canvas& canvas) {
    for (int y = 0; y < kLeftFacingRowY; ++y) {
        for (int x = 0; x < kSheetWidth; ++x) At(canvas, kSheetWidth - 1 - x, y + kLeftFacingRowY) = At(canvas, x, y);
    }
}

}  // namespace

Bytes MakeSpriteSheetDib(const std::string& artDir) {
    Canvas canvas(static_cast<size_t>(kSheetWidth) * kSheetHeight, kKeyColour);
    for (const PoseSource& pose : kPoseSources) DrawPose(canvas, ReadArtGrid(artDir + "/" + pose.file), pose.cell);
    MirrorUpperHalf(canvas);
    for (int y = kSpareKeyRowsEnd; y < kSheetHeight; ++y) {
        for (int x = 0; x < kSheetWidth; ++x) At(canvas, x, y) = kSpareRowWhite;
    }

    BitmapLayout layout;
    layout.width = kSheetWidth;
    layout.height = kSheetHeight;
    layout.bitsPerPixel = kBitsPerPixel;
    layout.pixels.reserve(canvas.size());
    for (const SheetColour& c : canvas) layout.pixels.push_back(PackedRgb(c));
    return EncodeDib(layout);
}
