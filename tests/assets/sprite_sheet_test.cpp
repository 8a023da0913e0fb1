// The sprite sheet: grid, colour key, spare rows, 2 x 2 art pixels, mirror
// rule, and the figures of the cells that the game draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <tuple>
#include <vector>

#include "asset_files.h"
#include "sprite_cells.h"
#include "sprite_sheet_layout.h"

namespace {

constexpr int kGridBottom = 896;
constexpr int kCell = 64;
const Rgb kKey{kKeyColour.r, kKeyColour.g, kKeyColour.b};
const Rgb kOutline{0, 0, 0};
const Rgb kFlatColours[] = {{0, 0, 0}, {64, 96, 248}, {96, 208, 224}, {255, 216, 160}, {255, 255, 255}};

const DibImage& Sheet() {
    static const DibImage image(ReadResourceBytes("talvek.bmp"));
    return image;
}

Rgb CellPixel(SpriteCell cell, int x, int y) { return Sheet().At(cell.x + x, cell.y + y); }

struct Extent {
    int left, right, top, bottom;
};

struct Pose {
    const char* name;
    SpriteCell right;
    SpriteCell left;
    Extent extentFacingRight;
};

const Pose kPoses[] = {
    {"Standing", kCellStandRight, kCellStandLeft, {10, 51, 16, 63}},
    {"FirstStep", kCellStepRight, kCellStepLeft, {10, 49, 16, 63}},
    {"RunA", kCellRunARight, kCellRunALeft, {6, 53, 20, 63}},
    {"RunB", kCellRunBRight, kCellRunBLeft, {12, 43, 16, 63}},
    {"RunC", kCellRunCRight, kCellRunCLeft, {4, 45, 20, 63}},
    {"Jump", kCellJumpRight, kCellJumpLeft, {6, 57, 4, 63}},
};

void PrintTo(const Pose& pose, std::ostream* out) { *out << pose.name; }

Extent FigureExtent(SpriteCell cell) {
    Extent extent{kCell, -1, kCell, -1};
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            if (CellPixel(cell, x, y) == kKey) continue;
            extent = {std::min(extent.left, x), std::max(extent.right, x), std::min(extent.top, y),
                      std::max(extent.bottom, y)};
        }
    }
    return extent;
}

class PoseTest : public testing::TestWithParam<Pose> {};

TEST_P(PoseTest, FigureFillsItsExtentFacingEitherWay) {
    const Pose& pose = GetParam();
    const Extent e = pose.extentFacingRight;
    const Extent right = FigureExtent(pose.right);
    EXPECT_EQ(std::tie(right.left, right.right, right.top, right.bottom), std::tie(e.left, e.right, e.top, e.bottom));
    const Extent left = FigureExtent(pose.left);
    const int mirroredLeft = kCell - 1 - e.right;
    const int mirroredRight = kCell - 1 - e.left;
    EXPECT_EQ(std::tie(left.left, left.right, left.top, left.bottom),
              std::tie(mirroredLeft, mirroredRight, e.top, e.bottom));
}

// The key colour may only be background: a key pixel that the cell's border
// cannot reach through key pixels would be a hole inside the figure.
TEST_P(PoseTest, EveryKeyPixelIsBackgroundReachableFromTheCellBorder) {
    const SpriteCell cell = GetParam().right;
    std::vector<bool> reached(kCell * kCell, false);
    std::vector<std::pair<int, int>> pending;
    for (int i = 0; i < kCell; ++i) {
        for (auto [x, y] : {std::pair{i, 0}, {i, kCell - 1}, {0, i}, {kCell - 1, i}}) pending.push_back({x, y});
    }
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x < 0 || y < 0 || x >= kCell || y >= kCell || reached[y * kCell + x] || CellPixel(cell, x, y) != kKey) continue;
        reached[y * kCell + x] = true;
        pending.insert(pending.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            EXPECT_FALSE(CellPixel(cell, x, y) == kKey && !reached[y * kCell + x]) << "enclosed key pixel at " << x << ", " << y;
        }
    }
}

TEST_P(PoseTest, FigureIsOutlinedInBlack) {
    const SpriteCell cell = GetParam().right;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            if (CellPixel(cell, x, y) == kKey) continue;
            const bool onEdge = (x > 0 && CellPixel(cell, x - 1, y) == kKey) ||
                                (x < kCell - 1 && CellPixel(cell, x + 1, y) == kKey) ||
                                (y > 0 && CellPixel(cell, x, y - 1) == kKey) ||
                                (y < kCell - 1 && CellPixel(cell, x, y + 1) == kKey) || y == kCell - 1;
            if (onEdge) {
                EXPECT_EQ(CellPixel(cell, x, y), kOutline) << "edge pixel " << x << ", " << y;
            }
        }
    }
}

// Five flat colours, all of them used, and only a few in-between shades.
TEST_P(PoseTest, FigureUsesTheFiveFlatColoursAndFewShades) {
    const SpriteCell cell = GetParam().right;
    std::set<std::tuple<int, int, int>> used;
    int figurePixels = 0;
    int shadePixels = 0;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            const Rgb c = CellPixel(cell, x, y);
            if (c == kKey) continue;
            ++figurePixels;
            used.insert({c.r, c.g, c.b});
            if (std::find(std::begin(kFlatColours), std::end(kFlatColours), c) == std::end(kFlatColours)) ++shadePixels;
        }
    }
    for (const Rgb& flat : kFlatColours) EXPECT_EQ(used.count({flat.r, flat.g, flat.b}), 1u) << flat << " unused";
    EXPECT_LT(shadePixels * 10, figurePixels) << "in-between shades should be a few blocks";
}

INSTANTIATE_TEST_SUITE_P(DrawnCells, PoseTest, testing::ValuesIn(kPoses),
                         [](const testing::TestParamInfo<Pose>& info) { return std::string(info.param.name); });

TEST(SpriteSheet, UpperHalfMirroredIsTheLowerHalf) {
    for (int cellY = 0; cellY < kLeftFacingRowY; cellY += kCell) {
        for (int cellX = 0; cellX < kSheetWidth; cellX += kCell) {
            const SpriteCell upper{cellX, cellY};
            const SpriteCell mirror = MirrorCell(upper);
            for (int y = 0; y < kCell; ++y) {
                for (int x = 0; x < kCell; ++x) {
                    if (CellPixel(upper, x, y) != CellPixel(mirror, kCell - 1 - x, y)) {
                        FAIL() << "cell (" << cellX << ", " << cellY << ") pixel " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(SpriteSheet, GridIsMadeOfTwoByTwoArtPixels) {
    for (int y = 0; y < kGridBottom; y += 2) {
        for (int x = 0; x < kSheetWidth; x += 2) {
            const Rgb c = Sheet().At(x, y);
            if (Sheet().At(x + 1, y) != c || Sheet().At(x, y + 1) != c || Sheet().At(x + 1, y + 1) != c) {
                FAIL() << "block at (" << x << ", " << y << ") is not one colour";
            }
        }
    }
}

TEST(SpriteSheet, SpareRowsAreKeyThenWhite) {
    const std::array<std::pair<int, Rgb>, 4> kSpareRows = {
        {{896, kKey}, {897, kKey}, {898, {255, 255, 255}}, {899, {255, 255, 255}}}};
    for (const auto& [y, colour] : kSpareRows) {
        for (int x = 0; x < kSheetWidth; ++x) ASSERT_EQ(Sheet().At(x, y), colour) << "(" << x << ", " << y << ")";
    }
}

TEST(SpriteSheet, FirstStepMovesOnlyTheFrontFootFourPixelsBack) {
    constexpr int kFootTop = 60;  // the boots' two bottom art rows
    constexpr int kFrontHalf = 32;
    constexpr int kFootShift = 4;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            Rgb expected = CellPixel(kCellStandRight, x, y);
            if (y >= kFootTop && x >= kFrontHalf - kFootShift) {
                expected = x + kFootShift < kCell ? CellPixel(kCellStandRight, x + kFootShift, y) : kKey;
            }
            if (CellPixel(kCellStepRight, x, y) != expected) {
                FAIL() << "pixel " << x << ", " << y << " is " << CellPixel(kCellStepRight, x, y) << ", expected "
                       << expected;
            }
        }
    }
}

}  // namespace
