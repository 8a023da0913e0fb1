// Direct3D 9 stand-in: the software device (clear, scenes, present), which
// records each frame's operations and rasterises and presents only what
// changed since the frame before.
#include <algorithm>
#include <cstring>

#include "d3d9_software_device.h"
#include "d3dx_software_texture.h"
#include "platform/pixel_rect.h"
#include "platform/host.h"

SoftwareDevice::SoftwareDevice(IDirect3D9* owner, int width, int height)
    : owner_(owner),
      width_(width),
      height_(height),
      backBuffer_(static_cast<size_t>(width) * static_cast<size_t>(height), 0u),
      columnScratch_(static_cast<size_t>(width), 0),
      presentedFrame_(backBuffer_.size(), 0u) {
    owner_->AddRef();
}

SoftwareDevice::~SoftwareDevice() {
    ReleasePending();
    ReleaseTextures(&shown_);
    owner_->Release();
}

ULONG SoftwareDevice::AddRef() { return ++references_; }

ULONG SoftwareDevice::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

SoftwareBackBuffer SoftwareDevice::BackBuffer() {
    return SoftwareBackBuffer{backBuffer_.data(), width_, height_, width_};
}

void SoftwareDevice::ReleaseTextures(FrameOps* frame) {
    for (int i = 0; i < frame->count; ++i)
        if (frame->ops[i].texture != nullptr) const_cast<SoftwareTexture*>(frame->ops[i].texture)->Release();
    frame->count = 0;
}

void SoftwareDevice::ReleasePending() {
    ReleaseTextures(&pending_);
    pendingFresh_ = false;
}

void SoftwareDevice::Record(const RasterOp& op) {
    const PixelRect whole{0, 0, width_, height_};
    if (op.write == RasterWrite::Fill && SameRect(op.area, whole)) {
        // Nothing recorded before a clear of everything can show.
        ReleasePending();
        pendingFresh_ = true;
    } else if (pending_.count == kMaxFrameOps) {
        Resolve();
    }
    RasterOp& recorded = pending_.ops[pending_.count++];
    recorded = op;
    if (recorded.texture != nullptr) const_cast<SoftwareTexture*>(recorded.texture)->AddRef();
}

// Starts at the last operation that hides everything under it in `clip`
// (there, the background hides the clear): pixels are written once, not
// once per layer.
void SoftwareDevice::Rasterise(const FrameOps& frame, const PixelRect& clip) {
    const SoftwareBackBuffer target = BackBuffer();
    int first = frame.count - 1;
    while (first > 0 && !HidesWhatIsBelow(frame.ops[first], clip)) --first;
    for (int i = std::max(first, 0); i < frame.count; ++i) RasteriseOp(frame.ops[i], clip, target, columnScratch_.data());
}

void SoftwareDevice::Resolve() {
    if (pending_.count == 0) return;
    const PixelRect whole{0, 0, width_, height_};
    // Texels may have changed since the Draw: the version drawn is today's.
    for (int i = 0; i < pending_.count; ++i)
        if (pending_.ops[i].texture != nullptr) pending_.ops[i].textureVersion = pending_.ops[i].texture->Version();
    if (pendingFresh_ && shownKnown_) {
        DamageRegion changed;
        AddFrameDifference(shown_.ops, shown_.count, pending_.ops, pending_.count, &texelRows_, &changed);
        for (int i = 0; i < changed.Count(); ++i) Rasterise(pending_, changed.Rects()[i]);
        unpresented_.Add(changed);
    } else if (pendingFresh_) {
        Rasterise(pending_, whole);
        unpresented_.Add(whole);
    } else {
        // Drawn over whatever is there: its areas change, and the back buffer
        // is no longer the work of one known frame.
        Rasterise(pending_, whole);
        for (int i = 0; i < pending_.count; ++i) unpresented_.Add(pending_.ops[i].area);
    }
    // The recorded frame becomes the shown one, references and all.
    ReleaseTextures(&shown_);
    shownKnown_ = pendingFresh_;
    if (shownKnown_) {
        std::copy(pending_.ops, pending_.ops + pending_.count, shown_.ops);
        shown_.count = pending_.count;
        pending_.count = 0;
    }
    ReleasePending();
}

// Called by the frame composition at the start of every frame. There is no
// depth or stencil buffer, so only D3DCLEAR_TARGET may be asked for.
HRESULT SoftwareDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                              float, DWORD) {
    if ((flags & ~D3DCLEAR_TARGET) != 0) return D3DERR_INVALIDCALL;
    if ((count == 0) != (rects == nullptr)) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_TARGET) == 0) return D3D_OK;
    const PixelRect whole{0, 0, width_, height_};
    RasterOp fill{};
    fill.write = RasterWrite::Fill;
    fill.color = color;
    if (rects == nullptr) {
        fill.area = whole;
        Record(fill);
        return D3D_OK;
    }
    for (DWORD i = 0; i < count; ++i) {
        fill.area = IntersectRects(PixelRect{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, whole);
        if (!RectIsEmpty(fill.area)) Record(fill);
    }
    return D3D_OK;
}

HRESULT SoftwareDevice::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT SoftwareDevice::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

void SoftwareDevice::AddPresented(const PixelRect& rect) {
    if (presentedCount_ < kMaxPresentedRects)
        presented_[presentedCount_++] = rect;
    else
        presented_[presentedCount_ - 1] = UniteRects(presented_[presentedCount_ - 1], rect);
}

void SoftwareDevice::AddChangedRows(const PixelRect& rect) {
    const size_t spanBytes = static_cast<size_t>(rect.right - rect.left) * sizeof(uint32_t);
    PixelRect band{0, 0, 0, 0};
    for (int y = rect.top; y < rect.bottom; ++y) {
        const size_t rowStart = static_cast<size_t>(y) * width_;
        const uint32_t* now = backBuffer_.data() + rowStart;
        const uint32_t* shown = presentedFrame_.data() + rowStart;
        if (std::memcmp(now + rect.left, shown + rect.left, spanBytes) == 0) {
            if (!RectIsEmpty(band)) AddPresented(band);
            band = PixelRect{0, 0, 0, 0};
            continue;
        }
        int first = rect.left;
        while (now[first] == shown[first]) ++first;
        int last = rect.right - 1;
        while (now[last] == shown[last]) --last;
        band = RectIsEmpty(band) ? PixelRect{first, y, last + 1, y + 1}
                                 : PixelRect{std::min(band.left, first), band.top, std::max(band.right, last + 1), y + 1};
    }
    if (!RectIsEmpty(band)) AddPresented(band);
}

// Pixels outside the rectangles are the same in both already.
void SoftwareDevice::CopyPresentedRects() {
    for (int i = 0; i < presentedCount_; ++i) {
        const PixelRect& rect = presented_[i];
        for (int y = rect.top; y < rect.bottom; ++y) {
            const size_t rowStart = static_cast<size_t>(y) * width_;
            std::copy(backBuffer_.begin() + static_cast<ptrdiff_t>(rowStart + rect.left),
                      backBuffer_.begin() + static_cast<ptrdiff_t>(rowStart + rect.right),
                      presentedFrame_.begin() + static_cast<ptrdiff_t>(rowStart + rect.left));
        }
    }
}

// Called by the paint handler. The whole back buffer always goes to the
// whole screen (the game passes no rectangles or region); the host is told
// which parts of it changed.
HRESULT SoftwareDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    Resolve();
    presentedCount_ = 0;
    if (!presentedKnown_) {
        presentedKnown_ = true;
        AddPresented(PixelRect{0, 0, width_, height_});
    } else {
        for (int i = 0; i < unpresented_.Count(); ++i) AddChangedRows(unpresented_.Rects()[i]);
    }
    unpresented_.Clear();
    HostPresent(backBuffer_.data(), width_, height_, width_, presented_, presentedCount_);
    // Once the frame is on its way: the copy is not what the screen waits for.
    CopyPresentedRects();
    return D3D_OK;
}

// The software device is never lost.
HRESULT SoftwareDevice::SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) { return D3D_OK; }
HRESULT SoftwareDevice::TestCooperativeLevel() { return D3D_OK; }

// Called by the game's lost-device recovery. As on Windows, the back buffer
// is taken as lost: the next frame is rasterised and presented whole.
HRESULT SoftwareDevice::Reset(D3DPRESENT_PARAMETERS*) {
    shownKnown_ = false;
    presentedKnown_ = false;
    return D3D_OK;
}
