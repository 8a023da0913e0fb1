// The cells of the player's sprite sheet that the game draws, named by their
// top-left corner. One table for the player code and the asset generator.
#pragma once

struct SpriteCell {
    int x;
    int y;
};

constexpr int kCellSize = 64;
// Left-facing poses mirror the right-facing row: the cell at x in row 0 is
// mirrored at kMirrorAxisX - x in the row starting at kLeftFacingRowY.
constexpr int kMirrorAxisX = 704;
constexpr int kLeftFacingRowY = 448;

constexpr SpriteCell MirrorCell(SpriteCell right) { return {kMirrorAxisX - right.x, right.y + kLeftFacingRowY}; }

constexpr SpriteCell kCellStandRight{64, 0};
constexpr SpriteCell kCellStepRight{192, 0};
constexpr SpriteCell kCellRunARight{256, 0};
constexpr SpriteCell kCellRunBRight{320, 0};
constexpr SpriteCell kCellRunCRight{384, 0};
constexpr SpriteCell kCellJumpRight{448, 0};

constexpr SpriteCell kCellStandLeft = MirrorCell(kCellStandRight);
constexpr SpriteCell kCellStepLeft = MirrorCell(kCellStepRight);
constexpr SpriteCell kCellRunALeft = MirrorCell(kCellRunARight);
constexpr SpriteCell kCellRunBLeft = MirrorCell(kCellRunBRight);
constexpr SpriteCell kCellRunCLeft = MirrorCell(kCellRunCRight);
constexpr SpriteCell kCellJumpLeft = MirrorCell(kCellJumpRight);

static_assert(kCellStandLeft.x == 640 && kCellStandLeft.y == 448, "mirror rule");
static_assert(kCellJumpLeft.x == 256 && kCellJumpLeft.y == 448, "mirror rule");
