// Shared set-up for the game tests: the null host and kit, fixture bitmaps in
// the resource table, the one main window, and game state back at its start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "null_host.h"
#include "fake_kit.h"
#include <windows.h>

namespace game_test {

constexpr int kKeyH = 0x48;
constexpr int kKeyL = 0x4C;
constexpr int kKeyX = 0x58;

// Fixture bitmaps: both background frames carry their texel coordinates in
// red and green and a tag in blue, so a screen pixel tells which texel of
// which frame it shows.
constexpr uint8_t kBackTagA = 0x11;
constexpr uint8_t kBackTagB = 0x22;
uint32_t BackgroundTexel(int x, int y, uint8_t tag);
// The fixture sheet is key colour except a solid figure in the standing cell.
constexpr uint32_t kFigureColor = 0x00C03020;
constexpr int kFigureLeft = 10, kFigureRight = 51, kFigureTop = 16;
// ... and a cell that is opaque all over.
constexpr int kSolidCellX = 128;
constexpr uint32_t kSolidCellColor = 0x00305070;

// A sprite-sheet cell as the tests compare and print it.
struct Cell {
    int x, y;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Cell& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& os, const Cell& cell);
// The cell the player shows now.
Cell ShownCell();

// Installs the fixture bitmaps under the game's resource names; `withPlayer`
// false leaves the sprite sheet out.
void InstallFixtureResources(bool withPlayer = true);

// Registers the window class and creates the main window once per process.
void EnsureMainWindow();

// Puts every game global back to its value at program start.
void ResetGameState();

// Releases what InitGraphics and CreateSpriteBatch made.
void TearDownGraphics();

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace game_test
