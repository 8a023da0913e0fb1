// D3DX stand-in: textures made from bitmap resources, and the software
// texture object itself.
#include <algorithm>
#include <new>

#include "d3dx_software_texture.h"
#include "dib_decoder.h"
#include <d3dx9.h>

namespace {

constexpr uint32_t kColorBitsMask = 0x00FFFFFFu;
constexpr uint32_t kTransparentBlack = 0x00000000u;
constexpr UINT kTexelBytes = 4;

// Texel versions, counted over the process: a texture is made and written
// on the game's one thread.
uint64_t g_lastTexelVersion = 0;

uint64_t NextTexelVersion() { return ++g_lastTexelVersion; }

// The smallest power of two not below size (size is at most kMaxDibSide).
int PowerOfTwoAtLeast(int size) {
    int power = 1;
    while (power < size) power *= 2;
    return power;
}

// 0 and D3DX_DEFAULT take the size from the image. An explicit size is
// rounded up to a power of two too; the image is never scaled into it, only
// cut at its edges.
int TextureSide(UINT requested, int imageSide) {
    if (requested == 0 || requested == D3DX_DEFAULT) return PowerOfTwoAtLeast(imageSide);
    return PowerOfTwoAtLeast(static_cast<int>(std::min<UINT>(requested, kMaxDibSide)));
}

bool SupportedFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_UNKNOWN;
}

// Copies the image into the top-left corner and makes the keyed texels
// transparent black. The key is compared on colour only; 0 means no key.
void FillTexture(SoftwareTexture* texture, const DibImage& image, D3DCOLOR colorKey) {
    const int rows = std::min(image.height, texture->Height());
    const int columns = std::min(image.width, texture->Width());
    const bool keyed = colorKey != 0;
    const uint32_t key = colorKey & kColorBitsMask;
    uint32_t* texels = texture->Texels();
    for (int y = 0; y < rows; ++y) {
        const uint32_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width;
        uint32_t* out = texels + static_cast<size_t>(y) * texture->Width();
        for (int x = 0; x < columns; ++x) {
            const bool transparent = keyed && (in[x] & kColorBitsMask) == key;
            out[x] = transparent ? kTransparentBlack : in[x];
        }
    }
}

}  // namespace

SoftwareTexture::SoftwareTexture(int width, int height, D3DFORMAT format)
    : width_(width),
      height_(height),
      format_(format),
      texels_(static_cast<size_t>(width) * static_cast<size_t>(height), kTransparentBlack),
      version_(NextTexelVersion()) {}

uint32_t* SoftwareTexture::Texels() {
    version_ = NextTexelVersion();
    return texels_.data();
}

ULONG SoftwareTexture::AddRef() { return ++references_; }

ULONG SoftwareTexture::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT SoftwareTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level != 0 || desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{};
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Pool = D3DPOOL_MANAGED;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = static_cast<UINT>(width_);
    desc->Height = static_cast<UINT>(height_);
    return D3D_OK;
}

// Called by tests (and anything else reading texels). A rectangle must lie
// inside the texture; the lock is not nested.
HRESULT SoftwareTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level != 0 || locked == nullptr || locked_) return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (rect != nullptr) {
        if (rect->left < 0 || rect->top < 0 || rect->right > width_ || rect->bottom > height_ ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        offset = static_cast<size_t>(rect->top) * width_ + rect->left;
    }
    locked_ = true;
    lockedForWriting_ = (flags & D3DLOCK_READONLY) == 0;
    locked->Pitch = static_cast<int>(width_ * kTexelBytes);
    locked->pBits = texels_.data() + offset;
    return D3D_OK;
}

HRESULT SoftwareTexture::UnlockRect(UINT level) {
    if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // Written through the lock: texels drawn from now on are a new version.
    if (lockedForWriting_) version_ = NextTexelVersion();
    return D3D_OK;
}

// Called by the game's graphics start-up, once per bitmap resource. Makes
// one level whatever mipLevels asks; filters, usage and pool do not change
// the result. D3DFMT_UNKNOWN picks A8R8G8B8 when keyed, else X8R8G8B8.
HRESULT WINAPI D3DXCreateTextureFromResourceExA(IDirect3DDevice9* device, HMODULE sourceModule,
                                                LPCSTR resourceName, UINT width, UINT height,
                                                UINT, DWORD, D3DFORMAT format, D3DPOOL, DWORD,
                                                DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO*,
                                                PALETTEENTRY*, IDirect3DTexture9** texture) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (device == nullptr || resourceName == nullptr || !SupportedFormat(format))
        return D3DERR_INVALIDCALL;
    HRSRC resource = FindResource(sourceModule, resourceName, RT_BITMAP);
    if (resource == nullptr) return D3DERR_NOTAVAILABLE;
    const void* bytes = LockResource(LoadResource(sourceModule, resource));
    DibImage image;
    if (!DecodeDib(static_cast<const uint8_t*>(bytes), SizeofResource(sourceModule, resource), &image))
        return D3DERR_INVALIDCALL;
    if (format == D3DFMT_UNKNOWN) format = colorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    SoftwareTexture* created = new (std::nothrow)
        SoftwareTexture(TextureSide(width, image.width), TextureSide(height, image.height), format);
    if (created == nullptr) return E_OUTOFMEMORY;
    FillTexture(created, image, colorKey);
    *texture = created;
    return D3D_OK;
}
