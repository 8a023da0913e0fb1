// The software texture behind IDirect3DTexture9, shared by the texture loader
// that fills it and the sprite batch that reads it.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

class SoftwareTexture final : public IDirect3DTexture9 {
  public:
    // Called by the texture loader: one level, all texels 0x00000000.
    SoftwareTexture(int width, int height, D3DFORMAT format);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // X8R8G8B8 textures store no alpha that counts: the sprite draws every
    // texel of them opaque.
    bool Opaque() const { return format_ == D3DFMT_X8R8G8B8; }
    // 0xAARRGGBB, rows top-down, pitch = width. Handing out the texels for
    // writing makes them a new version.
    uint32_t* Texels();
    const uint32_t* Texels() const { return texels_.data(); }
    // Names the texels as they are now, unique over every texture of the
    // process: the device takes two draws of the same version as drawing the
    // same texels.
    uint64_t Version() const { return version_; }

  private:
    ~SoftwareTexture() override = default;

    ULONG references_ = 1;
    int width_;
    int height_;
    D3DFORMAT format_;
    std::vector<uint32_t> texels_;
    uint64_t version_;
    bool locked_ = false;
    bool lockedForWriting_ = false;
};
