// D3DXMatrixScaling: mingw-w64 declares it as a DLL function (not inline), so
// the game links it from here.
#include <d3dx9.h>

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz) {
    if (out == nullptr) return nullptr;
    *out = D3DXMATRIX(sx, 0.0f, 0.0f, 0.0f,
                      0.0f, sy, 0.0f, 0.0f,
                      0.0f, 0.0f, sz, 0.0f,
                      0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}
