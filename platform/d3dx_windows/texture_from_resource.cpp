// D3DXCreateTextureFromResourceExA over the real Direct3D 9: a bitmap
// resource decoded by the project's one bitmap decoder, copied into a
// texture the device creates, the colour key applied as D3DX applies it.
//
// What it does, of all D3DX can do: bitmap (RT_BITMAP) resources, one mip
// level, A8R8G8B8 or X8R8G8B8 textures in a lockable pool (managed, system
// memory, scratch). The image is never scaled: asked for size 0 or
// D3DX_DEFAULT, the texture is the bitmap's size rounded up to powers of two,
// as Windows' D3DX makes it (a 512 x 448 bitmap in a 512 x 512 texture), and
// the bitmap fills it from texel (0, 0), the rest transparent black;
// D3DX_DEFAULT_NONPOW2 keeps the bitmap's own size. A call outside that
// (scaling with a filter, a mip chain, another format, the default pool)
// gets E_NOTIMPL rather than a texture that differs from D3DX's.
#include <d3dx9.h>

#include <cstdint>

#include "dib_decoder.h"

namespace {

constexpr D3DCOLOR kTransparentBlack = 0x00000000;
constexpr UINT kTexelBytes = 4;
constexpr size_t kBitCountOffset = 14;  // in BITMAPINFOHEADER
constexpr uint16_t kTrueColourBits = 24;

UINT PowerOfTwoAtLeast(UINT size) {
    UINT power = 1;
    while (power < size) power *= 2;
    return power;
}

UINT TextureSide(UINT requested, int imageSide) {
    const UINT side = static_cast<UINT>(imageSide);
    if (requested == 0 || requested == D3DX_DEFAULT) return PowerOfTwoAtLeast(side);
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return side;
    return requested;
}

bool FilterCopiesOnly(DWORD filter) { return (filter & 0xFF) == D3DX_FILTER_NONE; }

// D3DFMT_UNKNOWN takes the format from the file: with a key, one with alpha.
D3DFORMAT ChosenFormat(D3DFORMAT format, D3DCOLOR colorKey) {
    if (format != D3DFMT_UNKNOWN) return format;
    return colorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

bool SupportedFormat(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

bool LockablePool(D3DPOOL pool) {
    return pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH;
}

// The bitmap's depth, as D3DXIMAGE_INFO reports it: its own format.
D3DFORMAT FileFormat(const uint8_t* bytes) {
    const uint16_t bitCount = static_cast<uint16_t>(bytes[kBitCountOffset] | (bytes[kBitCountOffset + 1] << 8));
    return bitCount == kTrueColourBits ? D3DFMT_R8G8B8 : D3DFMT_P8;
}

// D3DX compares the whole ARGB value of a texel, alpha included (the
// decoder gives opaque texels), and makes a match transparent black.
void CopyImage(const DibImage& image, D3DCOLOR colorKey, UINT width, UINT height, const D3DLOCKED_RECT& locked) {
    const UINT columns = image.width < static_cast<int>(width) ? image.width : width;
    const UINT rows = image.height < static_cast<int>(height) ? image.height : height;
    const bool keyed = colorKey != 0;
    for (UINT y = 0; y < height; ++y) {
        D3DCOLOR* out = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        UINT x = 0;
        if (y < rows) {
            const uint32_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width;
            for (; x < columns; ++x) out[x] = keyed && in[x] == colorKey ? kTransparentBlack : in[x];
        }
        for (; x < width; ++x) out[x] = kTransparentBlack;
    }
}

}  // namespace

// Called by the game's graphics start-up, once per bitmap resource.
HRESULT WINAPI D3DXCreateTextureFromResourceExA(IDirect3DDevice9* device, HMODULE module, const char* resourceName,
                                                UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD,
                                                D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY*,
                                                IDirect3DTexture9** texture) {
    if (device == nullptr || resourceName == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    HRSRC resource = FindResourceA(module, resourceName, reinterpret_cast<LPCSTR>(RT_BITMAP));
    if (resource == nullptr) return D3DXERR_INVALIDDATA;
    const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
    const DWORD size = SizeofResource(module, resource);
    DibImage image;
    if (bytes == nullptr || !DecodeDib(bytes, size, &image)) return D3DXERR_INVALIDDATA;

    const UINT textureWidth = TextureSide(width, image.width);
    const UINT textureHeight = TextureSide(height, image.height);
    // Into a texture of another size, any filter but none would scale.
    const bool imageSize =
        textureWidth == static_cast<UINT>(image.width) && textureHeight == static_cast<UINT>(image.height);
    const D3DFORMAT textureFormat = ChosenFormat(format, colorKey);
    const bool oneLevel = mipLevels == 1 || mipLevels == D3DX_FROM_FILE;
    if (!imageSize && !FilterCopiesOnly(filter)) return E_NOTIMPL;
    if (!oneLevel || !SupportedFormat(textureFormat) || !LockablePool(pool)) return E_NOTIMPL;

    IDirect3DTexture9* made = nullptr;
    const HRESULT created =
        device->CreateTexture(textureWidth, textureHeight, 1, usage, textureFormat, pool, &made, nullptr);
    if (FAILED(created)) return created;
    D3DLOCKED_RECT locked;
    const HRESULT lockedResult = made->LockRect(0, &locked, nullptr, 0);
    if (FAILED(lockedResult)) {
        made->Release();
        return lockedResult;
    }
    CopyImage(image, colorKey, textureWidth, textureHeight, locked);
    made->UnlockRect(0);

    if (sourceInfo != nullptr) {
        *sourceInfo = D3DXIMAGE_INFO{};
        sourceInfo->Width = static_cast<UINT>(image.width);
        sourceInfo->Height = static_cast<UINT>(image.height);
        sourceInfo->Depth = 1;
        sourceInfo->MipLevels = 1;
        sourceInfo->Format = FileFormat(bytes);
        sourceInfo->ResourceType = D3DRTYPE_TEXTURE;
        sourceInfo->ImageFileFormat = D3DXIFF_BMP;
    }
    *texture = made;
    return D3D_OK;
}
