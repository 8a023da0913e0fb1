// The sprite batch: 1:1 placement, clamping, clipping, alpha, modulation,
// call order, the transform, and refused draws.
#include "device_fixture.h"
#include "null_host.h"

namespace {

constexpr uint32_t kBackground = 0x00336699u;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;

// Texel (x, y) of the pattern texture: opaque and different everywhere.
uint32_t PatternTexel(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(0x010000 * (y + 1) + 0x01 * (x + 1)); }

class SpriteTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        sprite_ = MakeGameSprite(device_);
        ASSERT_NE(sprite_, nullptr);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    }
    void TearDown() override {
        if (sprite_ != nullptr) sprite_->Release();
        DeviceTest::TearDown();
    }

    IDirect3DTexture9* Pattern(int width, int height, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        std::vector<uint32_t> texels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) texels.push_back(PatternTexel(x, y));
        return MakeTexture(width, height, format, texels);
    }

    // One Draw inside Begin/End with alpha blending, as the game does.
    HRESULT DrawOne(IDirect3DTexture9* texture, const RECT* source, float x, float y, D3DCOLOR color = kWhite,
                    const D3DXVECTOR3* center = nullptr) {
        sprite_->Begin(D3DXSPRITE_ALPHABLEND);
        const D3DXVECTOR3 position(x, y, 0.0f);
        HRESULT result = sprite_->Draw(texture, source, center, &position, color);
        sprite_->End();
        return result;
    }

    ID3DXSprite* sprite_ = nullptr;
};

TEST_F(SpriteTest, SourceTexelsLandOneToOneAtTheWholeNumberPosition) {
    IDirect3DTexture9* texture = Pattern(4, 4);
    const RECT source{1, 1, 3, 4};
    ASSERT_EQ(DrawOne(texture, &source, 10.0f, 20.0f), D3D_OK);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    for (int j = -1; j <= 3; ++j)
        for (int i = -1; i <= 2; ++i) {
            const bool inside = i >= 0 && i < 2 && j >= 0 && j < 3;
            const uint32_t expected = inside ? PatternTexel(1 + i, 1 + j) & 0x00FFFFFFu : kBackground;
            EXPECT_EQ(null_host::PresentedPixel(10 + i, 20 + j), expected) << i << "," << j;
        }
}

TEST_F(SpriteTest, PastTheRightAndBottomEdgesTheEdgeTexelsRepeat) {
    IDirect3DTexture9* texture = Pattern(2, 2, D3DFMT_X8R8G8B8);
    const RECT source{0, 0, 5, 4};
    DrawOne(texture, &source, 0.0f, 0.0f);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(null_host::PresentedPixel(x, y), PatternTexel(std::min(x, 1), std::min(y, 1)) & 0x00FFFFFFu)
                << x << "," << y;
    EXPECT_EQ(null_host::PresentedPixel(5, 0), kBackground);
    EXPECT_EQ(null_host::PresentedPixel(0, 4), kBackground);
}

TEST_F(SpriteTest, DrawsAreClippedToTheBackBuffer) {
    IDirect3DTexture9* texture = Pattern(4, 4);
    struct Case {
        float x, y;
        int screenX, screenY;  // a corner pixel that must show...
        int texelX, texelY;    // ...this texel
    };
    const Case cases[] = {{-2.0f, -3.0f, 0, 0, 2, 3}, {638.0f, 477.0f, 639, 479, 1, 2}};
    for (const Case& c : cases) {
        ASSERT_EQ(DrawOne(texture, nullptr, c.x, c.y), D3D_OK);
        EXPECT_EQ(PixelAfterPresent(c.screenX, c.screenY), PatternTexel(c.texelX, c.texelY) & 0x00FFFFFFu);
    }
    // Wholly off screen, or absurdly far: nothing drawn, nothing touched.
    for (float far : {-100.0f, 5000.0f, 3.0e38f}) EXPECT_EQ(DrawOne(texture, nullptr, far, far), D3D_OK);
    EXPECT_EQ(PixelAfterPresent(320, 240), kBackground);
}

TEST_F(SpriteTest, AlphaZeroIsSkippedOpaqueReplacesAndTheRestBlends) {
    struct Case {
        uint32_t destination;
        uint32_t texel;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x00102030u, 0x00FFFFFFu, 0x00102030u},  // alpha 0: not drawn
        {0x00102030u, 0xFF00FF00u, 0x0000FF00u},  // alpha 255: replaces
        {0x00000000u, 0x80FFFFFFu, 0x00808080u},
        {0x00FF0000u, 0x800000FFu, 0x007F0080u},
        {0x00FFFFFFu, 0x01000000u, 0x00FEFEFEu},
    };
    for (const Case& c : cases) {
        const D3DRECT everything{0, 0, 640, 480};
        device_->Clear(1, &everything, D3DCLEAR_TARGET, c.destination, 1.0f, 0);
        IDirect3DTexture9* texture = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {c.texel});
        DrawOne(texture, nullptr, 7.0f, 9.0f);
        EXPECT_EQ(PixelAfterPresent(7, 9), c.expected) << std::hex << c.texel << " over " << c.destination;
    }
}

TEST_F(SpriteTest, XrgbTexturesAndUnblendedBatchesDrawEveryTexelOpaque) {
    IDirect3DTexture9* noAlpha = MakeTexture(1, 1, D3DFMT_X8R8G8B8, {0x00123456u});
    DrawOne(noAlpha, nullptr, 3.0f, 3.0f);
    EXPECT_EQ(PixelAfterPresent(3, 3), 0x00123456u);

    IDirect3DTexture9* transparent = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0x00654321u});
    sprite_->Begin(0);
    const D3DXVECTOR3 position(4.0f, 4.0f, 0.0f);
    sprite_->Draw(transparent, nullptr, nullptr, &position, kWhite);
    sprite_->End();
    EXPECT_EQ(PixelAfterPresent(4, 4), 0x00654321u);
}

TEST_F(SpriteTest, LaterDrawsCoverEarlierOnes) {
    IDirect3DTexture9* red = MakeTexture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, 0xFFFF0000u));
    IDirect3DTexture9* green = MakeTexture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, 0xFF00FF00u));
    const D3DXVECTOR3 at(5.0f, 5.0f, 0.0f);
    const D3DXVECTOR3 overlapping(6.0f, 6.0f, 0.0f);
    sprite_->Begin(D3DXSPRITE_ALPHABLEND);
    sprite_->Draw(red, nullptr, nullptr, &at, kWhite);
    sprite_->Draw(green, nullptr, nullptr, &overlapping, kWhite);
    sprite_->End();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(null_host::PresentedPixel(5, 5), 0x00FF0000u);
    EXPECT_EQ(null_host::PresentedPixel(6, 6), 0x0000FF00u);
    EXPECT_EQ(null_host::PresentedPixel(7, 7), 0x0000FF00u);
}

TEST_F(SpriteTest, RefusedDrawsLeaveTheBackBufferAlone) {
    IDirect3DTexture9* texture = Pattern(4, 4);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(sprite_->Draw(texture, nullptr, nullptr, &origin, kWhite), D3DERR_INVALIDCALL);
    EXPECT_EQ(DrawOne(nullptr, nullptr, 0.0f, 0.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(PixelAfterPresent(0, 0), kBackground);
    EXPECT_EQ(sprite_->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    EXPECT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite_->End(), D3D_OK);
}

TEST_F(SpriteTest, ColourOtherThanWhiteModulatesTheTexels) {
    IDirect3DTexture9* white = MakeTexture(1, 1, D3DFMT_X8R8G8B8, {0xFFFFFFFFu});
    const D3DRECT everything{0, 0, 640, 480};
    device_->Clear(1, &everything, D3DCLEAR_TARGET, 0, 1.0f, 0);
    DrawOne(white, nullptr, 0.0f, 0.0f, 0xFF00FF80u);
    EXPECT_EQ(PixelAfterPresent(0, 0), 0x0000FF80u);
    DrawOne(white, nullptr, 1.0f, 0.0f, 0x80FFFFFFu);
    EXPECT_EQ(PixelAfterPresent(1, 0), 0x00808080u);
}

TEST_F(SpriteTest, TransformScalesAndTranslatesAndTheCentreShiftsThePosition) {
    D3DXMATRIX transform;
    ASSERT_EQ(D3DXMatrixScaling(&transform, 2.0f, 3.0f, 1.0f), &transform);
    EXPECT_EQ(transform.m[0][0], 2.0f);
    EXPECT_EQ(transform.m[1][1], 3.0f);
    EXPECT_EQ(transform.m[2][2], 1.0f);
    EXPECT_EQ(transform.m[3][3], 1.0f);
    EXPECT_EQ(transform.m[0][1], 0.0f);
    transform.m[3][0] = 100.0f;
    sprite_->SetTransform(&transform);
    IDirect3DTexture9* texture = Pattern(2, 1);
    DrawOne(texture, nullptr, 5.0f, 5.0f);  // covers x 110-113, y 15-17
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    struct Probe {
        int x, y;
        uint32_t expected;
    };
    const uint32_t left = PatternTexel(0, 0) & 0x00FFFFFFu;
    const uint32_t right = PatternTexel(1, 0) & 0x00FFFFFFu;
    const Probe probes[] = {{110, 15, left},        {111, 17, left},        {112, 15, right}, {113, 17, right},
                            {109, 15, kBackground}, {114, 15, kBackground}, {110, 14, kBackground},
                            {110, 18, kBackground}};
    for (const Probe& probe : probes)
        EXPECT_EQ(null_host::PresentedPixel(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;

    D3DXMATRIX identity;
    sprite_->SetTransform(D3DXMatrixScaling(&identity, 1.0f, 1.0f, 1.0f));
    const D3DXVECTOR3 center(1.0f, 0.0f, 0.0f);
    DrawOne(texture, nullptr, 50.0f, 60.0f, kWhite, &center);
    EXPECT_EQ(PixelAfterPresent(49, 60), left);
    EXPECT_EQ(null_host::PresentedPixel(50, 60), right);
}

TEST_F(SpriteTest, FractionalPositionsRoundToTheNearestPixelHalvesDown) {
    IDirect3DTexture9* texture = MakeTexture(1, 1, D3DFMT_X8R8G8B8, {0x00FFFFFFu});
    struct Case {
        float x;
        int pixel;
    };
    const Case cases[] = {{20.4f, 20}, {30.5f, 30}, {40.6f, 41}};
    for (const Case& c : cases) {
        DrawOne(texture, nullptr, c.x, 0.0f);
        device_->Present(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(null_host::PresentedPixel(c.pixel, 0), 0x00FFFFFFu) << c.x;
        EXPECT_EQ(null_host::PresentedPixel(c.pixel - 1, 0), kBackground) << c.x;
        EXPECT_EQ(null_host::PresentedPixel(c.pixel + 1, 0), kBackground) << c.x;
    }
}

}  // namespace
