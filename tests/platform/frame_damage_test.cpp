// What the software device tells the host changed between frames: nothing
// for the same frame, the pixels of what moved, appeared or changed (in
// bands of rows), and the whole frame when nothing can be assumed; and the
// region that holds the damage meanwhile.
#include <functional>
#include <set>
#include <tuple>

#include "d3d9_software_device.h"
#include "device_fixture.h"
#include "null_host.h"
#include "d3dx_software_texture.h"
#include "frame_damage.h"
#include "texel_row_difference.h"

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000u;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr int kTextureSide = 8;

using Rects = std::set<std::tuple<int, int, int, int>>;

Rects AsSet(const PixelRect* rects, int count) {
    Rects out;
    for (int i = 0; i < count; ++i) out.insert({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    return out;
}

Rects LastChanged() {
    const std::vector<PixelRect>& rects = null_host::LastChangedRects();
    return AsSet(rects.data(), static_cast<int>(rects.size()));
}

const Rects kWholeFrame{{0, 0, 640, 480}};

struct Sprite {
    int texture;  // 0 or 1
    float x, y;
};

class FrameDamageTest : public DeviceTest {
  public:
    // Public, for the cases' steps between frames.
    using DeviceTest::device_;
    using DeviceTest::textures_;

    void SetUp() override {
        DeviceTest::SetUp();
        sprite_ = MakeGameSprite(device_);
        ASSERT_NE(sprite_, nullptr);
        // textures_[0] and textures_[1], one colour each.
        for (uint32_t color : {0xFF112233u, 0xFF445566u})
            MakeTexture(kTextureSide, kTextureSide, D3DFMT_A8R8G8B8,
                        std::vector<uint32_t>(kTextureSide * kTextureSide, color));
    }
    void TearDown() override {
        sprite_->Release();
        DeviceTest::TearDown();
    }

    // One frame as the game makes it: clear, the sprites in order, present.
    void Frame(const std::vector<Sprite>& sprites, D3DCOLOR clear = kBlack) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
        sprite_->Begin(D3DXSPRITE_ALPHABLEND);
        for (const Sprite& s : sprites) {
            const D3DXVECTOR3 position(s.x, s.y, 0.0f);
            sprite_->Draw(textures_[s.texture], nullptr, nullptr, &position, kWhite);
        }
        sprite_->End();
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }

    void Repaint(int texture, uint32_t color) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(textures_[texture]->LockRect(0, &locked, nullptr, 0), D3D_OK);
        static_cast<uint32_t*>(locked.pBits)[0] = color;
        textures_[texture]->UnlockRect(0);
    }

    ID3DXSprite* sprite_ = nullptr;
};

TEST_F(FrameDamageTest, EachChangeBetweenTwoFramesReachesTheHostAsItsOwnArea) {
    struct Case {
        const char* what;
        std::vector<Sprite> before;
        std::function<void(FrameDamageTest&)> between;
        std::vector<Sprite> after;
        D3DCOLOR afterClear;
        Rects changed;
    };
    const auto nothing = [](FrameDamageTest&) {};
    const Case cases[] = {
        {"the same frame", {{0, 10, 10}, {1, 200, 100}}, nothing, {{0, 10, 10}, {1, 200, 100}}, kBlack, {}},
        {"a sprite moved a little", {{0, 10, 10}}, nothing, {{0, 14, 11}}, kBlack, {{10, 10, 22, 19}}},
        {"a sprite moved far", {{0, 10, 10}, {1, 300, 300}}, nothing, {{0, 100, 50}, {1, 300, 300}}, kBlack,
         {{10, 10, 18, 18}, {100, 50, 108, 58}}},
        {"a sprite added", {{0, 10, 10}}, nothing, {{0, 10, 10}, {1, 40, 30}}, kBlack, {{40, 30, 48, 38}}},
        {"a sprite gone", {{0, 10, 10}, {1, 40, 30}}, nothing, {{0, 10, 10}}, kBlack, {{40, 30, 48, 38}}},
        {"another texture", {{0, 10, 10}, {0, 60, 60}}, nothing, {{0, 10, 10}, {1, 60, 60}}, kBlack,
         {{60, 60, 68, 68}}},
        {"texels written between frames",
         {{0, 10, 10}, {1, 60, 60}},
         [](FrameDamageTest& t) { t.Repaint(1, 0xFFFFFFFFu); },
         {{0, 10, 10}, {1, 60, 60}},
         kBlack,
         {{60, 60, 61, 61}}},
        {"overlapping sprites drawn in the other order", {{0, 10, 10}, {1, 14, 14}}, nothing,
         {{1, 14, 14}, {0, 10, 10}}, kBlack, {{14, 14, 18, 18}}},
        {"another clear colour", {{0, 10, 10}}, nothing, {{0, 10, 10}}, 0xFF010101u, kWholeFrame},
        {"the device reset", {{0, 10, 10}},
         [](FrameDamageTest& t) {
             D3DPRESENT_PARAMETERS params = GameParameters();
             t.device_->Reset(&params);
         },
         {{0, 10, 10}}, kBlack, kWholeFrame},
        {"a sprite drawn over the presented frame without a clear", {{0, 10, 10}},
         [](FrameDamageTest& t) {
             t.sprite_->Begin(D3DXSPRITE_ALPHABLEND);
             const D3DXVECTOR3 position(100.0f, 100.0f, 0.0f);
             t.sprite_->Draw(t.textures_[1], nullptr, nullptr, &position, kWhite);
             t.sprite_->End();
             t.device_->Present(nullptr, nullptr, nullptr, nullptr);
             EXPECT_EQ(LastChanged(), (Rects{{100, 100, 108, 108}}));
         },
         {{0, 10, 10}}, kBlack, {{100, 100, 108, 108}}},
        {"rows that come out as they were", {{0, 10, 10}}, nothing, {{0, 10, 10}, {0, 10, 10}}, kBlack, {}},
    };
    for (const Case& c : cases) {
        Frame(c.before);
        c.between(*this);
        Frame(c.after, c.afterClear);
        EXPECT_EQ(LastChanged(), c.changed) << c.what;
    }
}

TEST_F(FrameDamageTest, TheFirstFrameOfADeviceIsSentWhole) {
    Frame({{0, 10, 10}});
    EXPECT_EQ(LastChanged(), kWholeFrame);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(LastChanged(), Rects{}) << "presenting again sends nothing new";
}

TEST_F(FrameDamageTest, AFrameOfMoreOperationsThanTheDeviceHoldsStillComesOutWhole) {
    std::vector<Sprite> many;
    for (int i = 0; i < 3 * SoftwareDevice::kMaxFrameOps; ++i)
        many.push_back({i % 2, static_cast<float>(i * 3 % 600), static_cast<float>(i * 7 % 400)});
    Frame(many);
    const std::vector<uint32_t> whole = null_host::LastPresentedFrame();
    many.back().x += 1.0f;
    Frame(many);
    Frame(many);
    many.back().x -= 1.0f;
    Frame(many);
    EXPECT_EQ(null_host::LastPresentedFrame(), whole);
}

// Drawn again only where it changed, a frame still comes out as drawn whole,
// whatever lies over or under the change: an opaque sprite (which hides the
// clear and anything before it there), a translucent one moving over it,
// under it and half off it, a sprite moving under the translucent one, and
// tinted copies of the opaque one.
TEST_F(FrameDamageTest, AChangedAreaComesOutAsTheWholeFrameWhateverCoversIt) {
    constexpr int kCover = 48;
    constexpr int kCoverAt = 100;
    MakeTexture(kCover, kCover, D3DFMT_X8R8G8B8, std::vector<uint32_t>(kCover * kCover, 0x00A0B0C0u));  // [2]
    constexpr int kTranslucent = 2 * kTextureSide;
    std::vector<uint32_t> translucent(kTranslucent * kTranslucent, 0x80FF2040u);
    translucent[kTranslucent + 1] = 0x00000000u;  // one texel left out
    MakeTexture(kTranslucent, kTranslucent, D3DFMT_A8R8G8B8, translucent);  // [3]
    struct Layer {
        int texture;
        float x, y;
        D3DCOLOR color;
    };
    using Frame = std::vector<Layer>;
    const float at = kCoverAt;
    const Frame frames[] = {
        {{2, at, at, kWhite}, {3, at + 5, at + 5, kWhite}},
        {{2, at, at, kWhite}, {3, at + 7, at + 6, kWhite}},
        {{3, at + 7, at + 6, kWhite}, {2, at, at, kWhite}},
        {{2, at, at, kWhite}, {3, at - 4, at + 20, kWhite}},
        {{2, at, at, 0x80FFFFFFu}, {3, at - 4, at + 20, kWhite}},
        {{2, at, at, kWhite}, {0, at + 10, at + 10, kWhite}, {3, at + 6, at + 6, kWhite}},
        {{2, at, at, kWhite}, {0, at + 11, at + 10, kWhite}, {3, at + 6, at + 6, kWhite}},
        {{0, at + 10, at + 10, kWhite}, {2, at, at, 0xFF808080u}, {3, at + 12, at + 12, kWhite}},
        {{0, at + 11, at + 10, kWhite}, {2, at, at, 0xFF808080u}, {3, at + 12, at + 13, kWhite}},
    };
    const auto draw = [&](const Frame& frame) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
        sprite_->Begin(D3DXSPRITE_ALPHABLEND);
        for (const Layer& layer : frame) {
            const D3DXVECTOR3 position(layer.x, layer.y, 0.0f);
            sprite_->Draw(textures_[layer.texture], nullptr, nullptr, &position, layer.color);
        }
        sprite_->End();
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    };
    std::vector<std::vector<uint32_t>> drawnWhole;
    D3DPRESENT_PARAMETERS params = GameParameters();
    for (const Frame& frame : frames) {
        device_->Reset(&params);  // the back buffer taken as lost: drawn and sent whole
        draw(frame);
        drawnWhole.push_back(null_host::LastPresentedFrame());
    }
    for (size_t i = 0; i < std::size(frames); ++i) {
        draw(frames[i]);
        if (i > 0) {
            ASSERT_NE(LastChanged(), kWholeFrame) << "frame " << i << " is drawn again only in part";
        }
        ASSERT_EQ(null_host::LastPresentedFrame(), drawnWhole[i]) << "frame " << i;
    }
}

TEST(TexelRowDifferenceTest, ASpriteDrawnFromOtherTexelsDamagesOnlyTheRowsWhereTheyDiffer) {
    // Two 8 x 8 textures alike but for texel rows 2 and 5 (one texel each),
    // drawn the same way at (20, 30); then one drawn elsewhere.
    auto* a = new SoftwareTexture(8, 8, D3DFMT_A8R8G8B8);
    auto* b = new SoftwareTexture(8, 8, D3DFMT_A8R8G8B8);
    std::fill(a->Texels(), a->Texels() + 64, 0xFF808080u);
    std::fill(b->Texels(), b->Texels() + 64, 0xFF808080u);
    b->Texels()[2 * 8 + 7] = 0xFF000000u;
    b->Texels()[5 * 8 + 0] = 0xFFFFFFFFu;
    auto op = [](const SoftwareTexture* texture, float x) {
        RasterOp made{};
        made.write = RasterWrite::Blend;
        made.area = PixelRect{static_cast<int>(x), 30, static_cast<int>(x) + 8, 38};
        made.texture = texture;
        made.textureVersion = texture->Version();
        made.originX = x;
        made.originY = 30.0;
        made.scaleX = made.scaleY = 1.0f;
        return made;
    };
    TexelRowDifference rows;
    for (int pass = 0; pass < 2; ++pass) {  // the second answer is remembered
        DamageRegion damage;
        ASSERT_TRUE(rows.AddChangedRows(op(a, 20.0f), op(b, 20.0f), &damage));
        EXPECT_EQ(AsSet(damage.Rects(), damage.Count()), (Rects{{20, 32, 28, 33}, {20, 35, 28, 36}}));
    }
    DamageRegion damage;
    EXPECT_FALSE(rows.AddChangedRows(op(a, 20.0f), op(b, 21.0f), &damage)) << "drawn elsewhere";
    RasterOp stale = op(a, 20.0f);
    a->Texels()[0] = 0;  // a new version: what `stale` drew is gone
    EXPECT_FALSE(rows.AddChangedRows(stale, op(b, 20.0f), &damage)) << "texels no longer there";
    EXPECT_TRUE(damage.Empty());
    a->Release();
    b->Release();
}

TEST(DamageRegionTest, MergesOverlapsAndStaysWithinItsRectanglesCoveringEverythingAdded) {
    DamageRegion region;
    region.Add(PixelRect{5, 5, 5, 9});  // empty
    EXPECT_TRUE(region.Empty());
    region.Add(PixelRect{0, 0, 10, 10});
    region.Add(PixelRect{5, 5, 20, 12});
    EXPECT_EQ(AsSet(region.Rects(), region.Count()), (Rects{{0, 0, 20, 12}}));

    std::vector<PixelRect> added;
    for (int i = 0; i < 3 * DamageRegion::kMaxRects; ++i) {
        added.push_back(PixelRect{40 * i, 100 + 3 * i, 40 * i + 8, 108 + 3 * i});
        region.Add(added.back());
    }
    ASSERT_LE(region.Count(), DamageRegion::kMaxRects);
    for (const PixelRect& rect : added) {
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) {
                int holders = 0;
                for (int i = 0; i < region.Count(); ++i) {
                    const PixelRect& r = region.Rects()[i];
                    holders += x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                }
                ASSERT_EQ(holders, 1) << "pixel " << x << "," << y << " in exactly one rectangle";
            }
    }
}

}  // namespace
