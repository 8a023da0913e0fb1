// The Direct3D object and the software device: creation rules, clearing,
// scenes, presenting and reference counts.
#include "device_fixture.h"
#include "null_host.h"

namespace {

class Direct3DTest : public ::testing::Test {
  protected:
    void SetUp() override { null_host::ResetMachineAndClock(); }
};

TEST_F(Direct3DTest, NoObjectWithoutVideoOrForAnotherSdkVersion) {
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION + 1), nullptr);
    null_host::SetHasVideo(false);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
}

TEST_F(Direct3DTest, CreateDeviceRefusesAnythingButOneFullScreenXrgbBuffer) {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    struct Case {
        const char* what;
        void (*change)(D3DPRESENT_PARAMETERS&);
    };
    const Case cases[] = {
        {"windowed", [](D3DPRESENT_PARAMETERS& p) { p.Windowed = TRUE; }},
        {"two buffers", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 2; }},
        {"alpha format", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_A8R8G8B8; }},
        {"unknown format", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_UNKNOWN; }},
        {"no width", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 0; }},
        {"absurd height", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferHeight = 1u << 20; }},
    };
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS params = GameParameters();
        c.change(params);
        // Any non-null value, to see that a refusal clears it.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(&params);
        EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, FocusWindowStandIn(), 0, &params, &device),
                  D3DERR_INVALIDCALL)
            << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
    }
    D3DPRESENT_PARAMETERS zeroCount = GameParameters();
    zeroCount.BackBufferCount = 0;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0, &zeroCount, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, FocusWindowStandIn(), 0, &zeroCount, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, FocusWindowStandIn(), 0, &zeroCount, &device),
              D3D_OK);
    EXPECT_EQ(zeroCount.BackBufferCount, 1u);
    device->Release();
    d3d->Release();
}

TEST_F(Direct3DTest, CreateDeviceFailsWhenTheHostHasNoDisplay) {
    null_host::SetDisplayAvailable(false);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params = GameParameters();
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, FocusWindowStandIn(),
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(Direct3DTest, TheDeviceKeepsItsDirect3DObjectAlive) {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params = GameParameters();
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, FocusWindowStandIn(), 0, &params, &device),
              D3D_OK);
    EXPECT_EQ(d3d->AddRef(), 3u);
    EXPECT_EQ(d3d->Release(), 2u);
    EXPECT_EQ(device->AddRef(), 2u);
    EXPECT_EQ(device->Release(), 1u);
    // Released in the game's order: device, then the object.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
}

using DeviceOperationsTest = DeviceTest;

TEST_F(DeviceOperationsTest, ClearFillsTheTargetWithoutAlphaAndPresentHandsOverTheFrame) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(null_host::PresentCount(), 1);
    EXPECT_EQ(null_host::PresentWidth(), 640);
    EXPECT_EQ(null_host::PresentHeight(), 480);
    for (uint32_t pixel : null_host::LastPresentedFrame()) ASSERT_EQ(pixel, 0x00102030u);
}

TEST_F(DeviceOperationsTest, ClearOfRectanglesTouchesOnlyThemClippedToTheTarget) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    const D3DRECT rects[] = {{10, 20, 12, 21}, {630, 470, 700, 500}};
    ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, 0x00FFFFFFu, 1.0f, 0), D3D_OK);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    struct Probe {
        int x, y;
        uint32_t expected;
    };
    const Probe probes[] = {
        {10, 20, 0x00FFFFFFu}, {11, 20, 0x00FFFFFFu}, {12, 20, 0}, {10, 21, 0}, {9, 20, 0},
        {639, 479, 0x00FFFFFFu}, {630, 470, 0x00FFFFFFu}, {629, 470, 0},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(null_host::PresentedPixel(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;
}

TEST_F(DeviceOperationsTest, BadClearsAndUnbalancedScenesAreRefused) {
    EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    constexpr DWORD kDepthClear = 0x2;  // there is no depth buffer
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | kDepthClear, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

}  // namespace
