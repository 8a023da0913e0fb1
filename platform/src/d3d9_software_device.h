// The software Direct3D 9 device, shared by the Direct3D object that makes it
// and by the sprite batch that draws into its back buffer.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

// The one back buffer: 0x00RRGGBB words, rows top-down.
struct SoftwareBackBuffer {
    uint32_t* pixels;
    int width;
    int height;
    int pitch;  // in words
};

class SoftwareDevice final : public IDirect3DDevice9 {
  public:
    // Called by IDirect3D9::CreateDevice once the parameters are checked and
    // the host display is open; holds a reference to its Direct3D object.
    // The back buffer is allocated here, once.
    SoftwareDevice(IDirect3D9* owner, int width, int height);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                    const RGNDATA* dirtyRegion) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentParams) override;

    // Called by the sprite batch on every Draw.
    SoftwareBackBuffer BackBuffer();

  private:
    ~SoftwareDevice() override;
    void FillRect(int left, int top, int right, int bottom, uint32_t pixel);

    ULONG references_ = 1;
    IDirect3D9* owner_;
    int width_;
    int height_;
    std::vector<uint32_t> backBuffer_;
    bool inScene_ = false;
};
