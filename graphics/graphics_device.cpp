// Device, textures and sprite batch.
#include "graphics/graphics_device.h"

#include "app/main_window.h"
#include "assets/sprite_sheet_layout.h"
#include "graphics/screen_layout.h"

IDirect3D9* g_d3d = nullptr;
IDirect3DDevice9* g_device = nullptr;
D3DPRESENT_PARAMETERS g_presentParams = {};
IDirect3DTexture9* g_texBack = nullptr;
IDirect3DTexture9* g_texBack2 = nullptr;
IDirect3DTexture9* g_texBlack = nullptr;
IDirect3DTexture9* g_texPlayer = nullptr;
ID3DXSprite* g_sprite = nullptr;

namespace {

constexpr D3DCOLOR kNoColorKey = 0;
// The sprite sheet's background, drawn transparent. D3DX compares the key's
// alpha too and the sheet's texels are opaque, so the key carries alpha 0xFF;
// with alpha 0 it would match nothing.
constexpr int kOpaqueAlpha = 0xFF;
constexpr D3DCOLOR kPlayerColorKey = D3DCOLOR_ARGB(kOpaqueAlpha, kKeyColour.r, kKeyColour.g, kKeyColour.b);

void FillPresentParams() {
    g_presentParams = {};
    g_presentParams.BackBufferWidth = kScreenWidth;
    g_presentParams.BackBufferHeight = kScreenHeight;
    g_presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    g_presentParams.BackBufferCount = 1;
    g_presentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    g_presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    g_presentParams.hDeviceWindow = nullptr;
    g_presentParams.Windowed = FALSE;
    g_presentParams.EnableAutoDepthStencil = FALSE;
    g_presentParams.FullScreen_RefreshRateInHz = kRefreshRateHz;
    g_presentParams.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
}

bool CreateDevice(DWORD vertexProcessing) {
    return SUCCEEDED(g_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, g_hWnd, vertexProcessing,
                                         &g_presentParams, &g_device));
}

// A failed load leaves the texture null: the sprite it backs is not drawn.
IDirect3DTexture9* CreateBitmapTexture(LPCSTR resourceName, D3DFORMAT format, D3DCOLOR colorKey) {
    IDirect3DTexture9* texture = nullptr;
    D3DXCreateTextureFromResourceExA(g_device, nullptr, resourceName, 0, 0, 1, 0, format, D3DPOOL_MANAGED,
                                     D3DX_FILTER_NONE, D3DX_DEFAULT, colorKey, nullptr, nullptr, &texture);
    return texture;
}

}  // namespace

bool InitGraphics() {
    g_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!g_d3d) return false;

    FillPresentParams();
    // A refused device is told with what the refusal left, not with what
    // making the Direct3D object left behind without failing.
    SetLastError(ERROR_SUCCESS);
    if (!CreateDevice(D3DCREATE_HARDWARE_VERTEXPROCESSING) && !CreateDevice(D3DCREATE_SOFTWARE_VERTEXPROCESSING)) {
        g_device = nullptr;
        return false;
    }

    g_texBack = CreateBitmapTexture("BMP_BACK", D3DFMT_X8R8G8B8, kNoColorKey);
    g_texBack2 = CreateBitmapTexture("BMP_BACK2", D3DFMT_X8R8G8B8, kNoColorKey);
    g_texBlack = CreateBitmapTexture("BMP_BLACK", D3DFMT_X8R8G8B8, kNoColorKey);
    g_texPlayer = CreateBitmapTexture("BMP_TALVEK", D3DFMT_A8R8G8B8, kPlayerColorKey);
    return true;
}

bool CreateSpriteBatch() {
    if (g_sprite) {
        g_sprite->Release();
        g_sprite = nullptr;
    }
    if (FAILED(D3DXCreateSprite(g_device, &g_sprite))) g_sprite = nullptr;
    if (g_sprite) {
        D3DXMATRIX identity;
        D3DXMatrixScaling(&identity, 1.0f, 1.0f, 1.0f);
        g_sprite->SetTransform(&identity);
    }
    return true;
}

bool ReleaseGraphics() {
    if (g_device) {
        g_device->Release();
        g_device = nullptr;
    }
    if (g_d3d) {
        g_d3d->Release();
        g_d3d = nullptr;
    }
    return true;
}

void RecoverLostDevice() {
    if (g_device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) return;
    // Managed textures survive a reset; the batch's own device objects do not.
    if (g_sprite) g_sprite->OnLostDevice();
    if (SUCCEEDED(g_device->Reset(&g_presentParams)) && g_sprite) g_sprite->OnResetDevice();
}
