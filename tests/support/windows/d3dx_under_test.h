// The D3DX beneath the recording decorators, a link-time choice: the DirectX
// runtime's d3dx9_43.dll, loaded at run time (d3dx_from_runtime.cpp), or
// ours over the real Direct3D 9, built under other names so that the
// decorators can take the real names (d3dx_from_own.cpp).
#pragma once

#include <d3dx9.h>

struct D3DXEntryPoints {
    decltype(&D3DXCreateTextureFromResourceExA) createTexture;
    decltype(&D3DXCreateSprite) createSprite;
    decltype(&D3DXMatrixScaling) matrixScaling;
    // Ours is handed the decorated device, so that its calls into Direct3D
    // are logged; the runtime's gets the real one.
    bool handedDecoratedDevice;
    const char* name;
};

const D3DXEntryPoints& D3DXUnderTest();
