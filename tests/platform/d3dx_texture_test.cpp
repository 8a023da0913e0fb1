// Textures from bitmap resources: sizes, row order, palettes, the colour
// key, texels outside the image, and failures.
#include <string>

#include "assets/sprite_sheet_layout.h"
#include "device_fixture.h"
#include "dib_encoder.h"
#include "platform/resource_table.h"

namespace {

using little_endian::Put32;

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr D3DCOLOR kPlayerKey = PackedRgb(kKeyColour);  // the sprite sheet's key, alpha byte 0

class TextureLoaderTest : public DeviceTest {
  protected:
    void TearDown() override {
        SetResourceTable(nullptr, 0);
        DeviceTest::TearDown();
    }

    // Registers bytes as a bitmap resource under name (the table is rebuilt
    // on each call, so earlier names stay valid).
    void AddBitmap(const std::string& name, std::vector<uint8_t> bytes) {
        names_.push_back(name);
        blobs_.push_back(std::move(bytes));
        table_.clear();
        for (size_t i = 0; i < blobs_.size(); ++i)
            table_.push_back({RT_BITMAP, names_[i].c_str(), blobs_[i].data(), static_cast<DWORD>(blobs_[i].size())});
        SetResourceTable(table_.data(), table_.size());
    }

    HRESULT Load(const char* name, D3DFORMAT format, D3DCOLOR key, IDirect3DTexture9** texture,
                 UINT width = 0, UINT height = 0) {
        HRESULT result = D3DXCreateTextureFromResourceExA(device_, nullptr, name, width, height, 1, 0, format,
                                                          D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, key,
                                                          nullptr, nullptr, texture);
        if (*texture != nullptr) textures_.push_back(*texture);
        return result;
    }

    TextureTexels LoadTexels(const char* name, D3DFORMAT format, D3DCOLOR key) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(Load(name, format, key, &texture), D3D_OK) << name;
        return ReadTexels(texture);
    }

  private:
    std::vector<std::string> names_;
    std::vector<std::vector<uint8_t>> blobs_;
    std::vector<ResourceEntry> table_;
};

BitmapLayout SolidBitmap(int width, int height, int bitsPerPixel) {
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerPixel = bitsPerPixel;
    if (bitsPerPixel == 1) layout.palette = {0x000000, 0xFFFFFF};
    layout.pixels.assign(static_cast<size_t>(width) * height, bitsPerPixel == 1 ? 1 : 0x808080);
    return layout;
}

TEST_F(TextureLoaderTest, SizesAreTheSmallestPowersOfTwoNotBelowTheImage) {
    struct Case {
        int width, height;
        UINT textureWidth, textureHeight;
    };
    const Case cases[] = {{3, 5, 4, 8}, {512, 448, 512, 512}, {512, 480, 512, 512}, {768, 900, 1024, 1024},
                          {1, 1, 1, 1}, {64, 64, 64, 64}};
    for (const Case& c : cases) {
        const std::string name = "SIZE_" + std::to_string(c.width) + "x" + std::to_string(c.height);
        AddBitmap(name, EncodeDib(SolidBitmap(c.width, c.height, 1)));
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(Load(name.c_str(), D3DFMT_X8R8G8B8, 0, &texture), D3D_OK) << name;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.textureWidth) << name;
        EXPECT_EQ(desc.Height, c.textureHeight) << name;
        EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(texture->GetLevelDesc(1, &desc), D3DERR_INVALIDCALL) << "one level only";
    }
}

TEST_F(TextureLoaderTest, ImageSitsUprightTopLeftAndTheRestIsTransparentBlack) {
    BitmapLayout layout;  // 3 x 5, 24 bits: every pixel distinct, so any shift shows
    layout.width = 3;
    layout.height = 5;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) layout.pixels.push_back(static_cast<uint32_t>(0x100000 * (y + 1) + 0x10 * (x + 1)));
    AddBitmap("BMP_SMALL", EncodeDib(layout));
    const TextureTexels texels = LoadTexels("bmp_small", D3DFMT_A8R8G8B8, 0);
    ASSERT_EQ(texels.width, 4);
    ASSERT_EQ(texels.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t expected =
                (x < 3 && y < 5) ? kOpaque | layout.pixels[static_cast<size_t>(y) * 3 + x] : 0x00000000u;
            EXPECT_EQ(texels.At(x, y), expected) << x << "," << y;
        }
}

TEST_F(TextureLoaderTest, PalettisedBitmapsTakeTheirColoursFromTheTable) {
    BitmapLayout oneBit = SolidBitmap(2, 1, 1);
    oneBit.palette = {0x204060, 0xA0C0E0};
    oneBit.pixels = {0, 1};
    BitmapLayout eightBit;
    eightBit.width = 2;
    eightBit.height = 1;
    eightBit.bitsPerPixel = 8;
    eightBit.palette.assign(256, 0);
    eightBit.palette[7] = 0x2000B0;
    eightBit.palette[255] = 0x2800B8;
    eightBit.pixels = {255, 7};
    AddBitmap("ONE_BIT", EncodeDib(oneBit));
    AddBitmap("EIGHT_BIT", EncodeDib(eightBit));
    const TextureTexels one = LoadTexels("ONE_BIT", D3DFMT_X8R8G8B8, 0);
    EXPECT_EQ(one.At(0, 0), kOpaque | 0x204060);
    EXPECT_EQ(one.At(1, 0), kOpaque | 0xA0C0E0);
    const TextureTexels eight = LoadTexels("EIGHT_BIT", D3DFMT_X8R8G8B8, 0);
    EXPECT_EQ(eight.At(0, 0), kOpaque | 0x2800B8);
    EXPECT_EQ(eight.At(1, 0), kOpaque | 0x2000B0);
}

TEST_F(TextureLoaderTest, OnlyTheExactKeyColourBecomesTransparent) {
    BitmapLayout layout;
    layout.width = 8;
    layout.height = 1;
    // The key, then one step off in each channel either way (its green is
    // at the top already), then black.
    constexpr uint32_t kRedStep = 0x010000, kGreenStep = 0x000100, kBlueStep = 0x000001;
    layout.pixels = {kPlayerKey,  kPlayerKey + kRedStep,  kPlayerKey - kRedStep, kPlayerKey - kGreenStep,
                   kPlayerKey + kBlueStep, kPlayerKey - kBlueStep, kPlayerKey, 0x000000};
    AddBitmap("KEYED", EncodeDib(layout));
    const TextureTexels keyed = LoadTexels("KEYED", D3DFMT_A8R8G8B8, kPlayerKey);
    for (int x = 0; x < 8; ++x) {
        const bool isKey = layout.pixels[x] == kPlayerKey;
        EXPECT_EQ(keyed.At(x, 0), isKey ? 0x00000000u : kOpaque | layout.pixels[x]) << x;
    }
    // Key 0 is no key at all: black stays opaque black.
    const TextureTexels unkeyed = LoadTexels("KEYED", D3DFMT_A8R8G8B8, 0);
    EXPECT_EQ(unkeyed.At(0, 0), kOpaque | kPlayerKey);
    EXPECT_EQ(unkeyed.At(7, 0), kOpaque);
}

TEST_F(TextureLoaderTest, MissingOrMalformedResourcesFailWithNoTexture) {
    std::vector<uint8_t> truncated = EncodeDib(SolidBitmap(4, 4, 24));
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> compressed = EncodeDib(SolidBitmap(4, 4, 24));
    Put32(compressed, kDibCompressionOffset, 1);
    AddBitmap("TRUNCATED", truncated);
    AddBitmap("COMPRESSED", compressed);
    for (const char* name : {"TRUNCATED", "COMPRESSED", "BMP_MISSING"}) {
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&truncated);  // to see it cleared
        EXPECT_LT(Load(name, D3DFMT_A8R8G8B8, 0, &texture), 0) << name;
        EXPECT_EQ(texture, nullptr) << name;
    }
    IDirect3DTexture9* texture = nullptr;
    EXPECT_LT(D3DXCreateTextureFromResourceExA(nullptr, nullptr, "TRUNCATED", 0, 0, 1, 0, D3DFMT_A8R8G8B8,
                                               D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr,
                                               nullptr, &texture),
              0);
    EXPECT_EQ(texture, nullptr);
}

}  // namespace
