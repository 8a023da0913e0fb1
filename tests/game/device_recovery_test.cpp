// Recovering a lost device: the software device is never lost, so the tests
// put decorators in front of the device and the sprite batch that play the
// lost-device protocol and log what the game does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forwarding_d3d.h"
#include "game_fixture.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"

using namespace game_test;

namespace {

std::string g_log;

class LosableDevice final : public ForwardingDevice {
  public:
    using ForwardingDevice::ForwardingDevice;
    HRESULT cooperativeLevel = D3D_OK;
    HRESULT resetResult = D3D_OK;
    D3DPRESENT_PARAMETERS* resetWith = nullptr;

    HRESULT Present(const RECT* s, const RECT* d, HWND w, const RGNDATA* r) override {
        return cooperativeLevel == D3D_OK ? real_->Present(s, d, w, r) : D3DERR_DEVICELOST;
    }
    HRESULT TestCooperativeLevel() override { return cooperativeLevel; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        g_log += "device reset;";
        resetWith = params;
        if (SUCCEEDED(resetResult)) cooperativeLevel = D3D_OK;
        return resetResult;
    }
};

class LoggingSprite final : public ForwardingSprite {
  public:
    using ForwardingSprite::ForwardingSprite;
    HRESULT OnLostDevice() override {
        g_log += "sprite lost;";
        return real_->OnLostDevice();
    }
    HRESULT OnResetDevice() override {
        g_log += "sprite reset;";
        return real_->OnResetDevice();
    }
};

class DeviceRecoveryTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(InitGraphics());
        CreateSpriteBatch();
        realDevice_ = g_device;
        realSprite_ = g_sprite;
        device_ = std::make_unique<LosableDevice>(realDevice_);
        sprite_ = std::make_unique<LoggingSprite>(realSprite_);
        g_device = device_.get();
        g_sprite = sprite_.get();
        g_log.clear();
    }
    void TearDown() override {
        g_device = realDevice_;
        g_sprite = realSprite_;
        GameTest::TearDown();
    }
    LosableDevice& device() { return *device_; }

  private:
    IDirect3DDevice9* realDevice_ = nullptr;
    ID3DXSprite* realSprite_ = nullptr;
    std::unique_ptr<LosableDevice> device_;
    std::unique_ptr<LoggingSprite> sprite_;
};

}  // namespace

TEST_F(DeviceRecoveryTest, WhileLostTheGameRunsOnWithoutResetting) {
    device().cooperativeLevel = D3DERR_DEVICELOST;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(RenderFrame());
        PresentFrame();
    }
    EXPECT_EQ(g_log, "");
    EXPECT_EQ(g_frameCount, 3);
    EXPECT_EQ(null_host::PresentCount(), 0);
}

TEST_F(DeviceRecoveryTest, OnceItCanBeResetThePictureComesBack) {
    device().cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_TRUE(RenderFrame());
    EXPECT_EQ(g_log, "sprite lost;device reset;sprite reset;");
    EXPECT_EQ(device().resetWith, &g_presentParams);
    PresentFrame();
    ASSERT_EQ(null_host::PresentCount(), 1);
    EXPECT_EQ(null_host::PresentedPixel(300, 100), BackgroundTexel(236, 68, kBackTagA));
    RenderFrame();
    EXPECT_EQ(g_log, "sprite lost;device reset;sprite reset;") << "no second reset once recovered";
}

TEST_F(DeviceRecoveryTest, AFailedResetIsTriedAgainOnTheNextFrame) {
    device().cooperativeLevel = D3DERR_DEVICENOTRESET;
    device().resetResult = D3DERR_DEVICELOST;
    RenderFrame();
    EXPECT_EQ(g_log, "sprite lost;device reset;");
    device().resetResult = D3D_OK;
    RenderFrame();
    EXPECT_EQ(g_log, "sprite lost;device reset;sprite lost;device reset;sprite reset;");
}
