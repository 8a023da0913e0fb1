// Linux stand-in for the part of D3DX that the game calls: textures from
// bitmap resources and the sprite batch, rasterised in software into the
// device's back buffer.
#pragma once

#include <d3d9.h>

#define D3DX_DEFAULT 0xFFFFFFFFu
#define D3DX_FILTER_NONE 0x00000001u
#define D3DXSPRITE_ALPHABLEND 0x00000010u

struct D3DXVECTOR3 {
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    float x;
    float y;
    float z;
};

struct D3DXMATRIX {
    float m[4][4];
};

// Neither is filled in: the game passes null for both.
struct D3DXIMAGE_INFO;
struct PALETTEENTRY;

// A batch of 2D sprites drawn between Begin and End in call order.
struct ID3DXSprite : IUnknown {
    virtual HRESULT Begin(DWORD flags) = 0;
    // Draws the source rectangle of texture (the whole texture when null)
    // 1:1 with its top-left corner at position; centre and colour are taken
    // as given (the game passes no centre and opaque white).
    virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                         const D3DXVECTOR3* position, D3DCOLOR color) = 0;
    virtual HRESULT End() = 0;
    // Only translation and scaling are honoured.
    virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);

// Called by the game's graphics start-up, once per bitmap resource.
HRESULT WINAPI D3DXCreateTextureFromResourceExA(IDirect3DDevice9* device, HMODULE sourceModule,
                                                LPCSTR resourceName, UINT width, UINT height,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                PALETTEENTRY* palette, IDirect3DTexture9** texture);

HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
