// A software device on the null host, and textures filled texel by texel,
// for the Direct3D 9 and D3DX tests.
#pragma once

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // 0x00RRGGBB of the back buffer, as the host receives it on Present.
    uint32_t PixelAfterPresent(int x, int y);
    // w x h texture with the given 0xAARRGGBB texels, rows top-down.
    IDirect3DTexture9* MakeTexture(int width, int height, D3DFORMAT format,
                                   const std::vector<uint32_t>& texels);

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    std::vector<IDirect3DTexture9*> textures_;
};

// The parameters the game creates its device with: one 640 x 480 XRGB
// back buffer, full screen.
D3DPRESENT_PARAMETERS GameParameters();

// A sprite batch on `device` with the identity transform, as the game makes
// it; null when it cannot be made.
ID3DXSprite* MakeGameSprite(IDirect3DDevice9* device);

// Stands in for the game window: CreateDevice only asks for a non-null one.
HWND FocusWindowStandIn();

// The texels of level 0, rows top-down, and the level's size.
struct TextureTexels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> texels;
    uint32_t At(int x, int y) const { return texels.at(static_cast<size_t>(y) * width + x); }
};
TextureTexels ReadTexels(IDirect3DTexture9* texture);
