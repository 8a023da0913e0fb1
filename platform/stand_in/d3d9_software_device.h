// The software Direct3D 9 device, shared by the Direct3D object that makes it
// and by the sprite batch that records its draws into it.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "frame_damage.h"
#include "software_raster.h"
#include "texel_row_difference.h"

// Clears and sprites are recorded as they come and rasterised when the frame
// is presented, like a GPU's command buffer. A frame that starts with a clear
// of the whole target depends on nothing before it, so it is compared with
// the frame on the back buffer and only what differs is rasterised again.
// What was rasterised again is then compared row by row with the frame last
// presented (the background's two frames differ in a quarter of their rows),
// and only the rows that changed are handed to the host.
class SoftwareDevice final : public IDirect3DDevice9 {
  public:
    // Operations one frame may hold before they are rasterised early.
    static constexpr int kMaxFrameOps = 64;
    // Changed rectangles handed to the host per present; more are joined.
    static constexpr int kMaxPresentedRects = 32;

    // Called by IDirect3D9::CreateDevice once the parameters are checked and
    // the host display is open; holds a reference to its Direct3D object.
    // Everything a frame needs is allocated here, once.
    SoftwareDevice(IDirect3D9* owner, int width, int height);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                    const RGNDATA* dirtyRegion) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentParams) override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Called by the sprite batch for each Draw, and by Clear. `op.area` lies
    // inside the back buffer and is not empty; a sprite's texture is alive.
    void Record(const RasterOp& op);

  private:
    // Operations in drawing order, holding a reference to each texture.
    struct FrameOps {
        RasterOp ops[kMaxFrameOps];
        int count = 0;
    };

    ~SoftwareDevice() override;
    SoftwareBackBuffer BackBuffer();
    void Rasterise(const FrameOps& frame, const PixelRect& clip);
    // Brings the back buffer up to date with what is recorded.
    void Resolve();
    void ReleasePending();
    static void ReleaseTextures(FrameOps* frame);
    // Adds the bands of rows inside `rect` that differ from the presented
    // frame to presented_.
    void AddChangedRows(const PixelRect& rect);
    // Brings the presented frame up to date in presented_'s rectangles.
    void CopyPresentedRects();
    void AddPresented(const PixelRect& rect);

    ULONG references_ = 1;
    IDirect3D9* owner_;
    int width_;
    int height_;
    std::vector<uint32_t> backBuffer_;
    std::vector<int> columnScratch_;
    bool inScene_ = false;

    // Recorded since the last Resolve; `pendingFresh_` when it starts with a
    // clear of the whole target.
    FrameOps pending_;
    bool pendingFresh_ = false;
    // The operations that made the back buffer, when it was made by one
    // fresh frame; they too hold a reference to each texture, so that a
    // texture drawn before can be compared with its successor.
    FrameOps shown_;
    bool shownKnown_ = false;
    TexelRowDifference texelRows_;
    // Changed since the last Present.
    DamageRegion unpresented_;
    // A copy of the frame last presented, once the host has been sent one
    // whole; and what the next present hands the host.
    std::vector<uint32_t> presentedFrame_;
    bool presentedKnown_ = false;
    PixelRect presented_[kMaxPresentedRects];
    int presentedCount_ = 0;
};
