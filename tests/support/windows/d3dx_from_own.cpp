// Our D3DX under the recording decorators: the library of
// platform/d3dx_windows built again with its entry points renamed
// (d3dx_over_direct3d9_renamed), so the decorators can define the names the
// game calls.
#include "d3dx_under_test.h"

extern "C" {
HRESULT WINAPI OwnD3DXCreateTextureFromResourceExA(IDirect3DDevice9*, HMODULE, const char*, UINT, UINT, UINT, DWORD,
                                                   D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO*,
                                                   PALETTEENTRY*, IDirect3DTexture9**);
HRESULT WINAPI OwnD3DXCreateSprite(IDirect3DDevice9*, ID3DXSprite**);
D3DXMATRIX* WINAPI OwnD3DXMatrixScaling(D3DXMATRIX*, float, float, float);
}

const D3DXEntryPoints& D3DXUnderTest() {
    static const D3DXEntryPoints kOwn = {
        OwnD3DXCreateTextureFromResourceExA, OwnD3DXCreateSprite, OwnD3DXMatrixScaling, true, "our D3DX",
    };
    return kOwn;
}
