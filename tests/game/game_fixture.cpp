// Shared set-up for the game tests.
#include "game_fixture.h"

#include <cstring>
#include <d3d9.h>

#include "app/main_window.h"
#include "assets/sprite_sheet_layout.h"
#include "dib_encoder.h"
#include "fake_gamepad.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"
#include "player_at_start.h"
#include "platform/resource_table.h"
#include "player/player_state.h"

namespace game_test {
namespace {

// A 24-bit bottom-up bitmap resource (no file header) of texel(x, y) words.
template <typename Texel>
std::vector<uint8_t> MakeBitmap(int width, int height, Texel texel) {
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) layout.pixels.push_back(texel(x, y));
    return EncodeDib(layout);
}

constexpr uint32_t kKeyColor = PackedRgb(kKeyColour);

struct FixtureBitmaps {
    std::vector<uint8_t> back = MakeBitmap(512, 448, [](int x, int y) { return BackgroundTexel(x, y, kBackTagA); });
    std::vector<uint8_t> back2 = MakeBitmap(512, 448, [](int x, int y) { return BackgroundTexel(x, y, kBackTagB); });
    std::vector<uint8_t> black = MakeBitmap(512, 480, [](int, int) { return 0u; });
    std::vector<uint8_t> sheet = MakeBitmap(768, 900, [](int x, int y) {
        const bool inFigure = x >= 64 + kFigureLeft && x <= 64 + kFigureRight && y >= kFigureTop && y < 64;
        const bool inSolidCell = x >= kSolidCellX && x < kSolidCellX + 64 && y < 64;
        return inFigure ? kFigureColor : inSolidCell ? kSolidCellColor : kKeyColor;
    });
};

const FixtureBitmaps& Bitmaps() {
    static const FixtureBitmaps bitmaps;
    return bitmaps;
}

ResourceEntry Bitmap(const char* name, const std::vector<uint8_t>& bytes) {
    return {RT_BITMAP, name, bytes.data(), static_cast<DWORD>(bytes.size())};
}

}  // namespace

uint32_t BackgroundTexel(int x, int y, uint8_t tag) {
    return (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) | tag;
}

std::ostream& operator<<(std::ostream& os, const Cell& cell) { return os << "(" << cell.x << ", " << cell.y << ")"; }

Cell ShownCell() { return {g_player.srcX, g_player.srcY}; }

void InstallFixtureResources(bool withPlayer) {
    static ResourceEntry entries[4];
    const FixtureBitmaps& b = Bitmaps();
    entries[0] = Bitmap("BMP_BACK", b.back);
    entries[1] = Bitmap("BMP_BACK2", b.back2);
    entries[2] = Bitmap("BMP_BLACK", b.black);
    entries[3] = Bitmap("BMP_TALVEK", b.sheet);
    SetResourceTable(entries, withPlayer ? 4 : 3);
}

void EnsureMainWindow() {
    static bool created = false;
    if (created) return;
    ASSERT_TRUE(RegisterMainWindowClass());
    g_hWnd = CreateMainWindow();
    ASSERT_NE(g_hWnd, nullptr);
    created = true;
}

void ResetGameState() {
    PutPlayerAtStart();
    g_frameCount = 0;
    g_background = kBackgroundAtStart;
}

void TearDownGraphics() {
    for (IDirect3DTexture9** texture : {&g_texBack, &g_texBack2, &g_texBlack, &g_texPlayer}) {
        if (*texture) (*texture)->Release();
        *texture = nullptr;
    }
    if (g_sprite) g_sprite->Release();
    g_sprite = nullptr;
    ReleaseGraphics();
}

void GameTest::SetUp() {
    null_host::ResetMachineAndClock();
    fake_kit::Reset();
    fake_gamepad::Reset();
    InstallFixtureResources();
    ResetGameState();
    EnsureMainWindow();
    ValidateRect(g_hWnd, nullptr);
}

void GameTest::TearDown() { TearDownGraphics(); }

}  // namespace game_test
