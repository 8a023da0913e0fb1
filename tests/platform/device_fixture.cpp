// Device and texture helpers for the Direct3D 9 and D3DX tests.
#include "device_fixture.h"

#include <cstring>

#include "d3dx_software_texture.h"
#include "null_host.h"

namespace {
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
char g_focusWindowIdentity;
}  // namespace

HWND FocusWindowStandIn() { return reinterpret_cast<HWND>(&g_focusWindowIdentity); }

D3DPRESENT_PARAMETERS GameParameters() {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = kScreenWidth;
    params.BackBufferHeight = kScreenHeight;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = FALSE;
    params.FullScreen_RefreshRateInHz = 60;
    return params;
}

ID3DXSprite* MakeGameSprite(IDirect3DDevice9* device) {
    ID3DXSprite* sprite = nullptr;
    if (D3DXCreateSprite(device, &sprite) != D3D_OK) return nullptr;
    D3DXMATRIX identity;
    D3DXMatrixScaling(&identity, 1.0f, 1.0f, 1.0f);
    sprite->SetTransform(&identity);
    return sprite;
}

void DeviceTest::SetUp() {
    null_host::ResetMachineAndClock();
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS params = GameParameters();
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, FocusWindowStandIn(),
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device_),
              D3D_OK);
}

void DeviceTest::TearDown() {
    for (IDirect3DTexture9* texture : textures_) texture->Release();
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
}

uint32_t DeviceTest::PixelAfterPresent(int x, int y) {
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    return null_host::PresentedPixel(x, y);
}

IDirect3DTexture9* DeviceTest::MakeTexture(int width, int height, D3DFORMAT format,
                                           const std::vector<uint32_t>& texels) {
    IDirect3DTexture9* texture = new SoftwareTexture(width, height, format);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, texels.data(), texels.size() * sizeof(uint32_t));
    texture->UnlockRect(0);
    textures_.push_back(texture);
    return texture;
}

TextureTexels ReadTexels(IDirect3DTexture9* texture) {
    TextureTexels out;
    D3DSURFACE_DESC desc{};
    if (texture == nullptr || texture->GetLevelDesc(0, &desc) != D3D_OK) return out;
    out.width = static_cast<int>(desc.Width);
    out.height = static_cast<int>(desc.Height);
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return out;
    out.texels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.texels.data() + static_cast<size_t>(y) * out.width,
                    static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    static_cast<size_t>(out.width) * sizeof(uint32_t));
    texture->UnlockRect(0);
    return out;
}
