// D3DXCreateSprite over the real Direct3D 9: a batch of textured quads in
// screen space, drawn at End (or Flush) with the states D3DX's sprite sets,
// the device's own states saved at Begin and put back at End.
//
// Placement: a sprite's corner (u, v) of its source rectangle, relative to
// the centre, goes to position + (u, v) - centre, then through the batch's
// transform. Direct3D 9 puts pixel centres on whole coordinates, so each
// quad is moved up and left by half a pixel: a whole-number position at
// scale 1 then puts the centre of texel (left + i, top + j) exactly on
// pixel (x + i, y + j), and point sampling (the game's) shows it 1:1.
//
// What it does, of all D3DX's sprite can do: screen-space sprites in the
// order drawn. Object space, billboards and depth sorting (Begin's flags for
// them, SetWorldViewLH/RH) are E_NOTIMPL. Nothing is allocated after
// creation: the batch holds a fixed number of sprites and draws what it
// holds whenever it fills.
#include <initguid.h>  // this file defines IID_ID3DXSprite

#include <d3dx9.h>

#include <new>

namespace {

constexpr int kBatchCapacity = 128;
constexpr int kVerticesPerSprite = 6;  // two triangles
constexpr float kHalfPixel = 0.5f;
constexpr DWORD kUnsupportedBegin =
    D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD | D3DXSPRITE_SORT_DEPTH_FRONTTOBACK | D3DXSPRITE_SORT_DEPTH_BACKTOFRONT;
constexpr DWORD kAllColourChannels = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                                     D3DCOLORWRITEENABLE_ALPHA;

struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kSpriteVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct RenderStateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// The render states D3DX's Begin sets, besides blending and the alpha test.
constexpr RenderStateValue kSpriteRenderStates[] = {
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_CLIPPLANEENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, kAllColourChannels},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_ENABLEADAPTIVETESSELLATION, FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_SRGBWRITEENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_VERTEXBLEND, FALSE},
    {D3DRS_WRAP0, 0},
};

struct QueuedSprite {
    IDirect3DTexture9* texture;
    SpriteVertex corners[4];  // top-left, top-right, bottom-left, bottom-right
};

class SpriteBatch final : public ID3DXSprite {
  public:
    explicit SpriteBatch(IDirect3DDevice9* device) : device_(device) {
        device_->AddRef();
        D3DXMatrixIdentity(&transform_);
    }

    // Called by D3DXCreateSprite; false when the device cannot give what the
    // batch needs.
    bool Open() {
        D3DCAPS9 caps;
        if (FAILED(device_->GetDeviceCaps(&caps))) return false;
        alphaTest_ = (caps.AlphaCmpCaps & D3DPCMPCAPS_GREATER) != 0;
        return SUCCEEDED(device_->CreateStateBlock(D3DSBT_ALL, &saved_));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualGUID(riid, IID_ID3DXSprite) || IsEqualGUID(riid, IID_IUnknown)) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override {
        if (device == nullptr) return D3DERR_INVALIDCALL;
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTransform(D3DXMATRIX* transform) override {
        if (transform == nullptr) return D3DERR_INVALIDCALL;
        *transform = transform_;
        return D3D_OK;
    }

    // Called by the graphics start-up with the identity scaling.
    HRESULT STDMETHODCALLTYPE SetTransform(const D3DXMATRIX* transform) override {
        if (transform == nullptr) return D3DERR_INVALIDCALL;
        transform_ = *transform;
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE SetWorldViewRH(const D3DXMATRIX*, const D3DXMATRIX*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetWorldViewLH(const D3DXMATRIX*, const D3DXMATRIX*) override { return E_NOTIMPL; }

    // Called by the frame composition once per frame, inside the scene.
    HRESULT STDMETHODCALLTYPE Begin(DWORD flags) override {
        if (begun_ || saved_ == nullptr) return D3DERR_INVALIDCALL;
        if ((flags & kUnsupportedBegin) != 0) return E_NOTIMPL;
        flags_ = flags;
        if ((flags_ & D3DXSPRITE_DONOTSAVESTATE) == 0) {
            const HRESULT captured = saved_->Capture();
            if (FAILED(captured)) return captured;
        }
        if ((flags_ & D3DXSPRITE_DONOTMODIFY_RENDERSTATE) == 0) SetSpriteStates();
        begun_ = true;
        return D3D_OK;
    }

    // Called by the frame composition six times a frame. The sprite is kept
    // until End or Flush, with the states set at that moment.
    HRESULT STDMETHODCALLTYPE Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                                   const D3DXVECTOR3* position, D3DCOLOR color) override {
        if (!begun_ || texture == nullptr) return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC level;
        if (FAILED(texture->GetLevelDesc(0, &level))) return D3DERR_INVALIDCALL;
        if (queued_ == kBatchCapacity) {
            const HRESULT flushed = Flush();
            if (FAILED(flushed)) return flushed;
        }
        const RECT whole{0, 0, static_cast<LONG>(level.Width), static_cast<LONG>(level.Height)};
        const RECT& rect = sourceRect != nullptr ? *sourceRect : whole;
        const D3DXVECTOR3 origin = position != nullptr ? *position : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 pivot = center != nullptr ? *center : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        const float width = static_cast<float>(rect.right - rect.left);
        const float height = static_cast<float>(rect.bottom - rect.top);
        const float texelWidth = 1.0f / static_cast<float>(level.Width);
        const float texelHeight = 1.0f / static_cast<float>(level.Height);

        QueuedSprite& sprite = queue_[queued_++];
        sprite.texture = texture;
        if ((flags_ & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE) == 0) texture->AddRef();
        for (int corner = 0; corner < 4; ++corner) {
            const float across = static_cast<float>(corner % 2);
            const float down = static_cast<float>(corner / 2);
            const float x = origin.x - pivot.x + across * width;
            const float y = origin.y - pivot.y + down * height;
            const float z = origin.z - pivot.z;
            const D3DXMATRIX& m = transform_;
            SpriteVertex& vertex = sprite.corners[corner];
            vertex.x = x * m._11 + y * m._21 + z * m._31 + m._41 - kHalfPixel;
            vertex.y = x * m._12 + y * m._22 + z * m._32 + m._42 - kHalfPixel;
            vertex.z = x * m._13 + y * m._23 + z * m._33 + m._43;
            vertex.rhw = 1.0f;
            vertex.diffuse = color;
            vertex.u = (static_cast<float>(rect.left) + across * width) * texelWidth;
            vertex.v = (static_cast<float>(rect.top) + down * height) * texelHeight;
        }
        return D3D_OK;
    }

    // Draws what the batch holds, one call per run of sprites on the same
    // texture.
    HRESULT STDMETHODCALLTYPE Flush() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        HRESULT result = D3D_OK;
        int first = 0;
        while (first < queued_) {
            IDirect3DTexture9* texture = queue_[first].texture;
            int end = first;
            SpriteVertex* out = vertices_;
            for (; end < queued_ && queue_[end].texture == texture; ++end) {
                const SpriteVertex* c = queue_[end].corners;
                const SpriteVertex quad[kVerticesPerSprite] = {c[0], c[1], c[2], c[2], c[1], c[3]};
                for (const SpriteVertex& vertex : quad) *out++ = vertex;
            }
            device_->SetTexture(0, texture);
            const HRESULT drawn = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(2 * (end - first)),
                                                           vertices_, sizeof(SpriteVertex));
            if (FAILED(drawn)) result = drawn;
            first = end;
        }
        ReleaseQueued();
        return result;
    }

    HRESULT STDMETHODCALLTYPE End() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        const HRESULT flushed = Flush();
        if ((flags_ & D3DXSPRITE_DONOTSAVESTATE) == 0) saved_->Apply();
        begun_ = false;
        return flushed;
    }

    // A state block must be gone before the device is reset; the batch
    // cannot Begin until OnResetDevice has made it again.
    HRESULT STDMETHODCALLTYPE OnLostDevice() override {
        if (begun_) {
            ReleaseQueued();
            begun_ = false;
        }
        if (saved_ != nullptr) saved_->Release();
        saved_ = nullptr;
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE OnResetDevice() override {
        if (saved_ != nullptr) return D3D_OK;
        return device_->CreateStateBlock(D3DSBT_ALL, &saved_);
    }

  private:
    ~SpriteBatch() {
        ReleaseQueued();
        if (saved_ != nullptr) saved_->Release();
        device_->Release();
    }

    void SetSpriteStates() {
        if ((flags_ & D3DXSPRITE_ALPHABLEND) != 0) {
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device_->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest_ ? TRUE : FALSE);
            device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
            device_->SetRenderState(D3DRS_ALPHAREF, 0);
        } else {
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        }
        for (const RenderStateValue& s : kSpriteRenderStates) device_->SetRenderState(s.state, s.value);

        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
        device_->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0);
        device_->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, 0);

        device_->SetVertexShader(nullptr);
        device_->SetPixelShader(nullptr);
        device_->SetFVF(kSpriteVertexFormat);
    }

    void ReleaseQueued() {
        if ((flags_ & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE) == 0)
            for (int i = 0; i < queued_; ++i) queue_[i].texture->Release();
        queued_ = 0;
    }

    ULONG references_ = 1;
    IDirect3DDevice9* device_;
    IDirect3DStateBlock9* saved_ = nullptr;
    D3DXMATRIX transform_;
    bool alphaTest_ = false;
    bool begun_ = false;
    DWORD flags_ = 0;
    int queued_ = 0;
    QueuedSprite queue_[kBatchCapacity];
    SpriteVertex vertices_[kBatchCapacity * kVerticesPerSprite];
};

}  // namespace

// Called by the graphics start-up, and again after a failed batch.
HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (device == nullptr || sprite == nullptr) return D3DERR_INVALIDCALL;
    SpriteBatch* made = new (std::nothrow) SpriteBatch(device);
    if (made == nullptr) return E_OUTOFMEMORY;
    if (!made->Open()) {
        made->Release();
        return D3DERR_INVALIDCALL;
    }
    *sprite = made;
    return D3D_OK;
}
