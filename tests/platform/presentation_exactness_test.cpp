// Only what changed reaches the screen, and the screen is still exact: the
// real game, with its real assets, plays a long script (walks, runs, jumps,
// both facings, background swaps, a lost and reset device) on the software
// device, and the screen that the host builds from the changed rectangles
// alone is compared, after every present, with the same frame composed from
// scratch and uploaded whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "null_host.h"
#include "fake_kit.h"
#include "forwarding_d3d.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"
#include <d3dx9.h>

namespace {

constexpr int kKeyH = 0x48;
constexpr int kKeyL = 0x4C;
constexpr int kKeyX = 0x58;
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kPlayerSide = 64;
constexpr int kScriptRepeats = 3;

// One call the game made on the device or the sprite batch in a frame.
struct Call {
    enum Kind { Clear, Begin, Draw, End } kind;
    D3DCOLOR color;
    DWORD flags;
    IDirect3DTexture9* texture;
    RECT source;
    D3DXVECTOR3 position;
};

// Both decorators write here: the calls of the frame being made.
std::vector<Call> g_calls;

// In front of the real software device: records the frame's clear, can be
// lost, and is reset by the game's own recovery (the reset reaches the real
// device, which then takes its back buffer as lost).
class LosableRecordingDevice final : public ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;
    HRESULT cooperativeLevel = D3D_OK;
    int resets = 0;

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        g_calls.clear();  // the game's frame starts with its clear
        g_calls.push_back({Call::Clear, color, flags, nullptr, {}, {}});
        return real_->Clear(count, rects, flags, color, z, stencil);
    }
    HRESULT Present(const RECT* s, const RECT* d, HWND w, const RGNDATA* r) override {
        return cooperativeLevel == D3D_OK ? real_->Present(s, d, w, r) : D3DERR_DEVICELOST;
    }
    HRESULT TestCooperativeLevel() override { return cooperativeLevel; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        ++resets;
        cooperativeLevel = D3D_OK;
        return real_->Reset(params);
    }
};

class RecordingSprite final : public ForwardingSprite {
  public:
    using ForwardingSprite::ForwardingSprite;
    HRESULT Begin(DWORD flags) override {
        g_calls.push_back({Call::Begin, 0, flags, nullptr, {}, {}});
        return real_->Begin(flags);
    }
    HRESULT Draw(IDirect3DTexture9* t, const RECT* s, const D3DXVECTOR3* c, const D3DXVECTOR3* p, D3DCOLOR k) override {
        // The game passes a source rectangle, no centre, a position and white.
        EXPECT_TRUE(s != nullptr && c == nullptr && p != nullptr && k == 0xFFFFFFFFu);
        g_calls.push_back({Call::Draw, k, 0, t, *s, *p});
        return real_->Draw(t, s, c, p, k);
    }
    HRESULT End() override {
        g_calls.push_back({Call::End, 0, 0, nullptr, {}, {}});
        return real_->End();
    }
};

// What the player does, a stretch of frames at a time, and what happens to
// the device meanwhile.
struct Stretch {
    int frames;
    bool left, right, jump;
    bool deviceLost;  // lost for these frames, reset by the game after them
};
constexpr Stretch kScript[] = {
    {40, false, false, false, false},  // standing: nothing changes but the background
    {120, false, true, false, false},  // walk right, then run
    {20, false, false, false, false},
    {70, false, true, true, false},    // run-jumps to the right
    {130, true, false, false, false},  // turn, walk and run left into the edge
    {80, true, false, true, false},    // jumps to the left
    {45, false, false, true, false},   // jumps on the spot, facing left
    {25, false, true, false, true},    // walking while the device is lost
    {60, false, true, false, false},
    {50, false, false, false, false},
};

class PresentationExactnessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        null_host::ResetMachineAndClock();
        fake_kit::Reset();
        ASSERT_TRUE(RegisterMainWindowClass());
        g_hWnd = CreateMainWindow();
        ASSERT_TRUE(InitGraphics());
        CreateSpriteBatch();
        ASSERT_NE(g_sprite, nullptr);
        realDevice_ = g_device;
        realSprite_ = g_sprite;
        device_ = std::make_unique<LosableRecordingDevice>(realDevice_);
        sprite_ = std::make_unique<RecordingSprite>(realSprite_);
        g_device = device_.get();
        g_sprite = sprite_.get();

        // The reference: a second device on which each recorded frame is
        // composed again after a reset, so from scratch and sent whole.
        D3DPRESENT_PARAMETERS params = g_presentParams;
        ASSERT_EQ(g_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, g_hWnd, 0, &params, &reference_), D3D_OK);
        ASSERT_EQ(D3DXCreateSprite(reference_, &referenceSprite_), D3D_OK);
        D3DXMATRIX identity;
        D3DXMatrixScaling(&identity, 1.0f, 1.0f, 1.0f);
        referenceSprite_->SetTransform(&identity);
    }

    // Everything made here and by the game's start-up, released.
    void TearDown() override {
        if (referenceSprite_) referenceSprite_->Release();
        if (reference_) reference_->Release();
        g_device = realDevice_;
        g_sprite = realSprite_;
        for (IDirect3DTexture9** texture : {&g_texBack, &g_texBack2, &g_texBlack, &g_texPlayer}) {
            if (*texture) (*texture)->Release();
            *texture = nullptr;
        }
        if (g_sprite) g_sprite->Release();
        g_sprite = nullptr;
        ReleaseGraphics();
    }

    // The recorded frame composed from scratch on the reference device and
    // presented whole: the null host's screen then holds exactly it.
    std::vector<uint32_t> ComposeFromScratch() {
        D3DPRESENT_PARAMETERS params = g_presentParams;
        reference_->Reset(&params);
        for (const Call& call : g_calls) {
            switch (call.kind) {
            case Call::Clear:
                reference_->Clear(0, nullptr, call.flags, call.color, 1.0f, 0);
                break;
            case Call::Begin:
                referenceSprite_->Begin(call.flags);
                break;
            case Call::Draw:
                referenceSprite_->Draw(call.texture, &call.source, nullptr, &call.position, call.color);
                break;
            case Call::End:
                referenceSprite_->End();
                break;
            }
        }
        reference_->Present(nullptr, nullptr, nullptr, nullptr);
        const std::vector<PixelRect>& sent = null_host::LastChangedRects();
        EXPECT_TRUE(sent.size() == 1 && sent[0].left == 0 && sent[0].top == 0 && sent[0].right == kFrameWidth &&
                    sent[0].bottom == kFrameHeight)
            << "the reference frame is uploaded whole";
        return null_host::LastPresentedFrame();
    }

    std::unique_ptr<LosableRecordingDevice> device_;
    std::unique_ptr<RecordingSprite> sprite_;
    IDirect3DDevice9* realDevice_ = nullptr;
    ID3DXSprite* realSprite_ = nullptr;
    IDirect3DDevice9* reference_ = nullptr;
    ID3DXSprite* referenceSprite_ = nullptr;
};

int64_t ChangedArea() {
    int64_t area = 0;
    for (const PixelRect& r : null_host::LastChangedRects()) area += int64_t{r.right - r.left} * (r.bottom - r.top);
    return area;
}

TEST_F(PresentationExactnessTest, EveryPresentedFrameEqualsTheFrameComposedAndUploadedWhole) {
    int frame = 0;
    int presents = 0;
    int smallUpdates = 0;
    int unchangedFrames = 0;
    bool wasLost = false;
    IDirect3DTexture9* lastBackground = nullptr;
    for (int repeat = 0; repeat < kScriptRepeats; ++repeat) {
        for (const Stretch& stretch : kScript) {
            for (int i = 0; i < stretch.frames; ++i, ++frame) {
                null_host::SetKeyDown(kKeyH, stretch.left);
                null_host::SetKeyDown(kKeyL, stretch.right);
                null_host::SetKeyDown(kKeyX, stretch.jump);
                const bool lastLostFrame = stretch.deviceLost && i == stretch.frames - 1;
                device_->cooperativeLevel = !stretch.deviceLost ? D3D_OK
                                            : lastLostFrame     ? D3DERR_DEVICENOTRESET
                                                                : D3DERR_DEVICELOST;
                ASSERT_TRUE(RenderFrame());
                PresentFrame();
                if (device_->cooperativeLevel != D3D_OK) {
                    wasLost = true;
                    continue;
                }
                ++presents;
                ASSERT_EQ(null_host::PresentCount(), 2 * presents - 1) << "frame " << frame;
                const std::vector<uint32_t> screen = null_host::LastPresentedFrame();
                const int64_t changed = ChangedArea();
                // The background is the first sprite of the frame.
                IDirect3DTexture9* background = g_calls.size() > 2 ? g_calls[2].texture : nullptr;
                const bool backgroundSwapped = background != lastBackground;
                lastBackground = background;
                ASSERT_EQ(screen, ComposeFromScratch()) << "frame " << frame;
                // Only the player's old and new boxes, unless the background
                // changed or the device came back.
                if (!backgroundSwapped && !wasLost) {
                    EXPECT_LE(changed, 2 * kPlayerSide * kPlayerSide) << "frame " << frame;
                    ++smallUpdates;
                    unchangedFrames += changed == 0;
                }
                wasLost = false;
            }
        }
    }
    EXPECT_EQ(device_->resets, kScriptRepeats);
    EXPECT_GT(smallUpdates, presents * 9 / 10);
    EXPECT_GT(unchangedFrames, 0) << "standing frames between background swaps send nothing";
}

}  // namespace
