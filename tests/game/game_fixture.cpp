// Shared set-up for the game tests.
#include "game_fixture.h"

#include <cstring>
#include <d3d9.h>

#include "app/main_window.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"
#include "platform/resource_table.h"
#include "player/player_jump.h"
#include "player/player_state.h"

namespace game_test {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// A 24-bit bottom-up bitmap resource (no file header) of texel(x, y) words.
template <typename Texel>
std::vector<uint8_t> MakeBitmap(int width, int height, Texel texel) {
    const int rowBytes = (width * 3 + 3) & ~3;
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB
    Put32(out, static_cast<uint32_t>(rowBytes * height));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = texel(x, y);
            out.push_back(static_cast<uint8_t>(rgb));
            out.push_back(static_cast<uint8_t>(rgb >> 8));
            out.push_back(static_cast<uint8_t>(rgb >> 16));
        }
        out.resize(out.size() + static_cast<size_t>(rowBytes - width * 3), 0);
    }
    return out;
}

constexpr uint32_t kKeyColor = 0x00A0FFF0;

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
    g_player = {64, 0, 64, 64, 0.0f, 368.0f};
    g_playerMode = Idle;
    g_facing = Right;
    g_animTick = 0;
    g_walking = 0;
    g_jumpPhase = Rise;
    g_jumpReady = 1;
    g_frameCount = 0;
    g_background = {0, 0, 512, 480, 0.0f, 32.0f};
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
    fake_host::Reset();
    fake_kit::Reset();
    InstallFixtureResources();
    ResetGameState();
    EnsureMainWindow();
    ValidateRect(g_hWnd, nullptr);
}

void GameTest::TearDown() { TearDownGraphics(); }

}  // namespace game_test
