// D3DX stand-in: the sprite batch, which places each Draw and records it on
// the software device (rasterised there when the frame is presented, as a
// GPU would run a batch), and D3DXMatrixScaling.
//
// Placement: the sprite covers [ox, ox + scale * width) horizontally, where
// ox = scale * (position - centre) + translation, and likewise vertically.
// A pixel is drawn when its centre (p + 0.5) lies in that span, and it shows
// the texel under its centre. For whole-number positions at scale 1 this is
// exactly pixel (x + i, y + j) <- texel (left + i, top + j); a fractional
// position rounds to the nearest pixel, halves rounding down.
#include <algorithm>
#include <cmath>
#include <new>

#include "d3d9_software_device.h"
#include "d3dx_software_texture.h"
#include <d3dx9.h>

namespace {

constexpr D3DCOLOR kNoModulation = 0xFFFFFFFFu;
constexpr int kMatrixTranslationRow = 3;

class SoftwareSprite final : public ID3DXSprite {
  public:
    // Called by D3DXCreateSprite.
    explicit SoftwareSprite(SoftwareDevice* device) : device_(device) { device_->AddRef(); }

    ULONG AddRef() override { return ++references_; }

    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // Called by the frame composition once per frame. Without
    // D3DXSPRITE_ALPHABLEND every texel is drawn opaque.
    HRESULT Begin(DWORD flags) override {
        if (begun_) return D3DERR_INVALIDCALL;
        begun_ = true;
        blend_ = (flags & D3DXSPRITE_ALPHABLEND) != 0;
        return D3D_OK;
    }

    HRESULT End() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        begun_ = false;
        return D3D_OK;
    }

    // Called by the graphics start-up with the identity scaling.
    HRESULT SetTransform(const D3DXMATRIX* transform) override {
        if (transform == nullptr) return D3DERR_INVALIDCALL;
        scaleX_ = transform->m[0][0];
        scaleY_ = transform->m[1][1];
        translateX_ = transform->m[kMatrixTranslationRow][0];
        translateY_ = transform->m[kMatrixTranslationRow][1];
        return D3D_OK;
    }

    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

    // Called by the frame composition six times a frame.
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color) override {
        if (!begun_ || texture == nullptr) return D3DERR_INVALIDCALL;
        const SoftwareTexture& source = *static_cast<SoftwareTexture*>(texture);
        RasterOp op{};
        if (!Place(source, sourceRect, center, position, &op)) return D3D_OK;
        op.texture = &source;
        op.textureVersion = source.Version();
        if (color != kNoModulation) {
            op.write = RasterWrite::Modulate;
            op.color = color;
            op.opaqueTexture = source.Opaque();
            op.blend = blend_;
        } else {
            op.write = source.Opaque() || !blend_ ? RasterWrite::Copy : RasterWrite::Blend;
        }
        device_->Record(op);
        return D3D_OK;
    }

  private:
    ~SoftwareSprite() override { device_->Release(); }

    // Works out the covered pixels and the texel mapping; false when nothing
    // is drawn.
    bool Place(const SoftwareTexture& source, const RECT* sourceRect, const D3DXVECTOR3* center,
               const D3DXVECTOR3* position, RasterOp* op) const {
        const RECT whole{0, 0, source.Width(), source.Height()};
        const RECT& rect = sourceRect != nullptr ? *sourceRect : whole;
        const int64_t width = int64_t{rect.right} - rect.left;
        const int64_t height = int64_t{rect.bottom} - rect.top;
        if (width <= 0 || height <= 0 || !(scaleX_ > 0.0f) || !(scaleY_ > 0.0f)) return false;
        const double px = position != nullptr ? position->x : 0.0;
        const double py = position != nullptr ? position->y : 0.0;
        const double cx = center != nullptr ? center->x : 0.0;
        const double cy = center != nullptr ? center->y : 0.0;
        op->originX = double{scaleX_} * (px - cx) + translateX_;
        op->originY = double{scaleY_} * (py - cy) + translateY_;
        const double x0 = std::max(std::ceil(op->originX - 0.5), 0.0);
        const double x1 =
            std::min(std::ceil(op->originX + double{scaleX_} * width - 0.5), static_cast<double>(device_->Width()));
        const double y0 = std::max(std::ceil(op->originY - 0.5), 0.0);
        const double y1 =
            std::min(std::ceil(op->originY + double{scaleY_} * height - 0.5), static_cast<double>(device_->Height()));
        // Also false for NaN or infinite positions.
        if (!(x0 < x1) || !(y0 < y1)) return false;
        op->area = PixelRect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
        op->scaleX = scaleX_;
        op->scaleY = scaleY_;
        op->left = rect.left;
        op->top = rect.top;
        return true;
    }

    ULONG references_ = 1;
    SoftwareDevice* device_;
    bool begun_ = false;
    bool blend_ = false;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float translateX_ = 0.0f;
    float translateY_ = 0.0f;
};

}  // namespace

HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (sprite == nullptr) return D3DERR_INVALIDCALL;
    *sprite = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    SoftwareSprite* created = new (std::nothrow) SoftwareSprite(static_cast<SoftwareDevice*>(device));
    if (created == nullptr) return E_OUTOFMEMORY;
    *sprite = created;
    return D3D_OK;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    if (out == nullptr) return nullptr;
    *out = D3DXMATRIX{};
    out->m[0][0] = sx;
    out->m[1][1] = sy;
    out->m[2][2] = sz;
    out->m[3][3] = 1.0f;
    return out;
}
