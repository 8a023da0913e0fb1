// D3DX stand-in: the sprite batch, rasterising each Draw at once into the
// software device's back buffer, and D3DXMatrixScaling.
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

constexpr uint32_t kColorBitsMask = 0x00FFFFFFu;
constexpr uint32_t kAlphaShift = 24;
constexpr uint32_t kOpaqueAlpha = 0xFF;
constexpr uint32_t kOpaqueAlphaBits = 0xFF000000u;
constexpr D3DCOLOR kNoModulation = 0xFFFFFFFFu;
constexpr int kMatrixTranslationRow = 3;

// x / 255, rounded to nearest, for x up to 255 * 255.
inline uint32_t DivideBy255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Source-alpha over inverse-source-alpha, per colour channel.
inline uint32_t BlendOver(uint32_t source, uint32_t destination, uint32_t alpha) {
    const uint32_t inverse = kOpaqueAlpha - alpha;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = Channel(source, shift) * alpha + Channel(destination, shift) * inverse;
        out |= DivideBy255(c) << shift;
    }
    return out;
}

inline uint32_t Modulate(uint32_t texel, D3DCOLOR color) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= DivideBy255(Channel(texel, shift) * Channel(color, shift)) << shift;
    return out;
}

// The per-texel writes; one is chosen per Draw, outside the loops.
struct CopyOpaque {
    void operator()(uint32_t& destination, uint32_t texel) const { destination = texel & kColorBitsMask; }
};

struct BlendByAlpha {
    void operator()(uint32_t& destination, uint32_t texel) const {
        const uint32_t alpha = texel >> kAlphaShift;
        if (alpha == 0) return;
        if (alpha == kOpaqueAlpha) {
            destination = texel & kColorBitsMask;
            return;
        }
        destination = BlendOver(texel, destination, alpha);
    }
};

struct ModulateThen {
    D3DCOLOR color;
    bool opaqueTexture;
    bool blend;
    void operator()(uint32_t& destination, uint32_t texel) const {
        if (opaqueTexture) texel |= kOpaqueAlphaBits;
        const uint32_t modulated = Modulate(texel, color);
        if (blend)
            BlendByAlpha{}(destination, modulated);
        else
            destination = modulated & kColorBitsMask;
    }
};

// One run of destination pixels and where their texels come from: a step of
// 1 walks along the texture row, a step of 0 repeats a clamped edge texel.
struct TexelRun {
    int column;  // first texel column
    int step;
    int count;
};

template <class Write>
inline void WriteRun(uint32_t* destination, const uint32_t* rowTexels, TexelRun run, Write write) {
    const uint32_t* texels = rowTexels + run.column;
    if (run.step == 0) {
        const uint32_t texel = *texels;
        for (int i = 0; i < run.count; ++i) write(destination[i], texel);
    } else {
        for (int i = 0; i < run.count; ++i) write(destination[i], texels[i]);
    }
}

int ClampTexel(int64_t texel, int size) {
    return static_cast<int>(std::clamp<int64_t>(texel, 0, size - 1));
}

// What one Draw covers, after clipping to the back buffer.
struct DrawArea {
    int x0, x1, y0, y1;  // destination pixels, end exclusive
    double originX, originY;
    int64_t left, top;  // source rectangle's top-left texel
};

class SoftwareSprite final : public ID3DXSprite {
  public:
    // Called by D3DXCreateSprite; everything a Draw needs is allocated here.
    explicit SoftwareSprite(SoftwareDevice* device)
        : device_(device), columnTexels_(static_cast<size_t>(device->BackBuffer().width)) {
        device_->AddRef();
    }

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
        const SoftwareBackBuffer target = device_->BackBuffer();
        DrawArea area;
        if (!Place(source, sourceRect, center, position, target, &area)) return D3D_OK;

        const bool opaque = source.Opaque() || !blend_;
        if (color != kNoModulation)
            Rasterise(source, area, target, ModulateThen{color, source.Opaque(), blend_});
        else if (opaque)
            Rasterise(source, area, target, CopyOpaque{});
        else
            Rasterise(source, area, target, BlendByAlpha{});
        return D3D_OK;
    }

  private:
    ~SoftwareSprite() override { device_->Release(); }

    // Works out the covered pixels; false when nothing is drawn.
    bool Place(const SoftwareTexture& source, const RECT* sourceRect, const D3DXVECTOR3* center,
               const D3DXVECTOR3* position, const SoftwareBackBuffer& target, DrawArea* area) const {
        const RECT whole{0, 0, source.Width(), source.Height()};
        const RECT& rect = sourceRect != nullptr ? *sourceRect : whole;
        const int64_t width = int64_t{rect.right} - rect.left;
        const int64_t height = int64_t{rect.bottom} - rect.top;
        if (width <= 0 || height <= 0 || !(scaleX_ > 0.0f) || !(scaleY_ > 0.0f)) return false;
        const double px = position != nullptr ? position->x : 0.0;
        const double py = position != nullptr ? position->y : 0.0;
        const double cx = center != nullptr ? center->x : 0.0;
        const double cy = center != nullptr ? center->y : 0.0;
        area->originX = double{scaleX_} * (px - cx) + translateX_;
        area->originY = double{scaleY_} * (py - cy) + translateY_;
        const double x0 = std::max(std::ceil(area->originX - 0.5), 0.0);
        const double x1 = std::min(std::ceil(area->originX + double{scaleX_} * width - 0.5), static_cast<double>(target.width));
        const double y0 = std::max(std::ceil(area->originY - 0.5), 0.0);
        const double y1 = std::min(std::ceil(area->originY + double{scaleY_} * height - 0.5), static_cast<double>(target.height));
        // Also false for NaN or infinite positions.
        if (!(x0 < x1) || !(y0 < y1)) return false;
        area->x0 = static_cast<int>(x0);
        area->x1 = static_cast<int>(x1);
        area->y0 = static_cast<int>(y0);
        area->y1 = static_cast<int>(y1);
        area->left = rect.left;
        area->top = rect.top;
        return true;
    }

    int64_t TexelAt(int pixel, double origin, float scale, int64_t first) const {
        return first + static_cast<int64_t>(std::floor((pixel + 0.5 - origin) / scale));
    }

    template <class Write>
    void Rasterise(const SoftwareTexture& source, const DrawArea& area, const SoftwareBackBuffer& target,
                   Write write) {
        const int count = area.x1 - area.x0;
        const bool unscaled = scaleX_ == 1.0f;
        int64_t firstColumn = 0;
        if (unscaled) {
            firstColumn = TexelAt(area.x0, area.originX, scaleX_, area.left);
        } else {
            for (int i = 0; i < count; ++i)
                columnTexels_[i] = ClampTexel(TexelAt(area.x0 + i, area.originX, scaleX_, area.left), source.Width());
        }
        TexelRun runs[3];
        const int runCount = unscaled ? SplitRow(firstColumn, count, source.Width(), runs) : 0;
        for (int y = area.y0; y < area.y1; ++y) {
            const int row = ClampTexel(TexelAt(y, area.originY, scaleY_, area.top), source.Height());
            const uint32_t* texels = source.Texels() + static_cast<size_t>(row) * source.Width();
            uint32_t* destination = target.pixels + static_cast<size_t>(y) * target.pitch + area.x0;
            if (unscaled) {
                for (int r = 0; r < runCount; ++r) {
                    WriteRun(destination, texels, runs[r], write);
                    destination += runs[r].count;
                }
            } else {
                for (int i = 0; i < count; ++i) write(destination[i], texels[columnTexels_[i]]);
            }
        }
    }

    // Splits a row of count pixels starting at texel column first into the
    // part left of the texture (edge repeated), the part inside it and the
    // part right of it (edge repeated).
    static int SplitRow(int64_t first, int count, int width, TexelRun* runs) {
        int made = 0;
        int64_t column = first;
        int left = count;
        const int before = static_cast<int>(std::clamp<int64_t>(-column, 0, left));
        if (before > 0) {
            runs[made++] = TexelRun{0, 0, before};
            left -= before;
            column += before;
        }
        const int inside = static_cast<int>(std::clamp<int64_t>(width - column, 0, left));
        if (inside > 0) {
            runs[made++] = TexelRun{static_cast<int>(column), 1, inside};
            left -= inside;
        }
        if (left > 0) runs[made++] = TexelRun{width - 1, 0, left};
        return made;
    }

    ULONG references_ = 1;
    SoftwareDevice* device_;
    bool begun_ = false;
    bool blend_ = false;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float translateX_ = 0.0f;
    float translateY_ = 0.0f;
    // Texel column of each destination column for scaled draws.
    std::vector<int> columnTexels_;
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
