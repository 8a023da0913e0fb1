// The DirectX runtime's D3DX under the recording decorators.
#include "d3dx_under_test.h"

#include "import_replacement.h"

const D3DXEntryPoints& D3DXUnderTest() {
    static const char kDll[] = "d3dx9_43.dll";
    static const D3DXEntryPoints kRuntime = {
        RealImport<decltype(&D3DXCreateTextureFromResourceExA)>(kDll, "D3DXCreateTextureFromResourceExA"),
        RealImport<decltype(&D3DXCreateSprite)>(kDll, "D3DXCreateSprite"),
        RealImport<decltype(&D3DXMatrixScaling)>(kDll, "D3DXMatrixScaling"),
        false,
        "the DirectX runtime's D3DX",
    };
    return kRuntime;
}
