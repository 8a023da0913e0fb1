// Decorators in front of the software device and sprite batch that pass every
// call on to the real object. A test derives from them and overrides only the
// calls it plays with (a lost device) or records.
#pragma once

#include <d3dx9.h>

class ForwardingDevice : public IDirect3DDevice9 {
  public:
    explicit ForwardingDevice(IDirect3DDevice9* real) : real_(real) {}

    ULONG AddRef() override { return real_->AddRef(); }
    ULONG Release() override { return real_->Release(); }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        return real_->Clear(count, rects, flags, color, z, stencil);
    }
    HRESULT BeginScene() override { return real_->BeginScene(); }
    HRESULT EndScene() override { return real_->EndScene(); }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* region) override {
        return real_->Present(source, dest, window, region);
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
        return real_->SetSamplerState(sampler, type, value);
    }
    HRESULT TestCooperativeLevel() override { return real_->TestCooperativeLevel(); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override { return real_->Reset(params); }

  protected:
    IDirect3DDevice9* real_;
};

class ForwardingSprite : public ID3DXSprite {
  public:
    explicit ForwardingSprite(ID3DXSprite* real) : real_(real) {}

    ULONG AddRef() override { return real_->AddRef(); }
    ULONG Release() override { return real_->Release(); }
    HRESULT Begin(DWORD flags) override { return real_->Begin(flags); }
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color) override {
        return real_->Draw(texture, source, center, position, color);
    }
    HRESULT End() override { return real_->End(); }
    HRESULT SetTransform(const D3DXMATRIX* transform) override { return real_->SetTransform(transform); }
    HRESULT OnLostDevice() override { return real_->OnLostDevice(); }
    HRESULT OnResetDevice() override { return real_->OnResetDevice(); }

  protected:
    ID3DXSprite* real_;
};
