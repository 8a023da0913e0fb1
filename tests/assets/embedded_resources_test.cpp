// The assets as the Linux executable carries them: found through the
// resource table under their Windows types and names, read by the platform's
// texture loader with the game's settings.
#include <gtest/gtest.h>

#include <d3dx9.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "asset_files.h"
#include "null_host.h"
#include "sprite_cells.h"
#include "sprite_sheet_layout.h"

namespace {

struct EmbeddedResource {
    const char* what;
    LPCSTR type;
    LPCSTR name;
    const char* file;
};

const EmbeddedResource kResources[] = {
    {"BMP_BACK", RT_BITMAP, "BMP_BACK", "back.bmp"},
    {"BMP_BACK2", RT_BITMAP, "BMP_BACK2", "back2.bmp"},
    {"BMP_BLACK", RT_BITMAP, "BMP_BLACK", "black.bmp"},
    {"BMP_TALVEK", RT_BITMAP, "BMP_TALVEK", "talvek.bmp"},
    {"landing sound", "WAVE", MAKEINTRESOURCE(1), "landing.wav"},
    {"manifest", RT_MANIFEST, MAKEINTRESOURCE(1), "app.manifest"},
};

TEST(EmbeddedResources, EachCarriesTheResourceBytesOfItsFile) {
    for (const EmbeddedResource& resource : kResources) {
        HRSRC found = FindResource(nullptr, resource.name, resource.type);
        ASSERT_NE(found, nullptr) << resource.what;
        const Bytes expected = ReadResourceBytes(resource.file);
        ASSERT_EQ(SizeofResource(nullptr, found), expected.size()) << resource.what;
        const void* data = LockResource(LoadResource(nullptr, found));
        EXPECT_EQ(std::memcmp(data, expected.data(), expected.size()), 0) << resource.what;
    }
}

constexpr D3DCOLOR kPlayerColourKey = PackedRgb(kKeyColour);

class SheetTextureTest : public testing::Test {
protected:
    void SetUp() override {
        null_host::ResetMachineAndClock();
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(&params),
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device_),
                  D3D_OK);
        // The game's texture settings for the sprite sheet.
        ASSERT_GE(D3DXCreateTextureFromResourceExA(device_, nullptr, "BMP_TALVEK", 0, 0, 1, 0, D3DFMT_A8R8G8B8,
                                                   D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT,
                                                   kPlayerColourKey, nullptr, nullptr, &texture_),
                  0);
        ASSERT_GE(texture_->LockRect(0, &locked_, nullptr, 0), 0);
    }

    void TearDown() override {
        if (texture_ != nullptr) texture_->Release();
        if (device_ != nullptr) device_->Release();
        if (d3d_ != nullptr) d3d_->Release();
    }

    uint32_t Texel(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(locked_.pBits) + static_cast<size_t>(locked_.Pitch) * y;
        uint32_t texel;
        std::memcpy(&texel, row + 4 * x, sizeof texel);
        return texel;
    }

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
    D3DLOCKED_RECT locked_{};
};

// The standing figure's extent, facing right.
constexpr int kStandLeft = 10, kStandRight = 51, kStandTop = 16, kStandBottom = 63;

TEST_F(SheetTextureTest, StandingCellComesOutUprightWithItsFeetOnTheBottomRow) {
    const SpriteCell cell = kCellStandRight;
    for (int y = 0; y < kCellSize; ++y) {
        bool rowHasFigure = false;
        for (int x = 0; x < kCellSize; ++x) rowHasFigure |= (Texel(cell.x + x, cell.y + y) >> 24) != 0;
        EXPECT_EQ(rowHasFigure, y >= kStandTop && y <= kStandBottom) << "cell row " << y;
    }
    // The cap is at the top: its first row of pixels is outline black.
    for (int x = kStandLeft; x <= kStandRight; ++x) {
        const uint32_t texel = Texel(cell.x + x, cell.y + kStandTop);
        if (texel >> 24 != 0) {
            EXPECT_EQ(texel, 0xFF000000u) << "x " << x;
        }
    }
}

TEST_F(SheetTextureTest, OnlyTheExactKeyColourIsTransparent) {
    const DibImage sheet(ReadResourceBytes("talvek.bmp"));
    for (int y = 0; y < sheet.Height(); ++y) {
        for (int x = 0; x < sheet.Width(); ++x) {
            const Rgb c = sheet.At(x, y);
            const uint32_t expected =
                c == Rgb{kKeyColour.r, kKeyColour.g, kKeyColour.b} ? 0u : 0xFF000000u | PackedRgb({c.r, c.g, c.b});
            if (Texel(x, y) != expected) FAIL() << "texel (" << x << ", " << y << ") is " << std::hex << Texel(x, y);
        }
    }
}

}  // namespace
