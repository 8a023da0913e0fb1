// Direct3D 9 stand-in: the software device (clear, scenes, present).
#include <algorithm>

#include "d3d9_software_device.h"
#include "platform/host.h"

namespace {

constexpr uint32_t kColorBitsMask = 0x00FFFFFFu;

}  // namespace

SoftwareDevice::SoftwareDevice(IDirect3D9* owner, int width, int height)
    : owner_(owner),
      width_(width),
      height_(height),
      backBuffer_(static_cast<size_t>(width) * static_cast<size_t>(height), 0u) {
    owner_->AddRef();
}

SoftwareDevice::~SoftwareDevice() { owner_->Release(); }

ULONG SoftwareDevice::AddRef() { return ++references_; }

ULONG SoftwareDevice::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

void SoftwareDevice::FillRect(int left, int top, int right, int bottom, uint32_t pixel) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = backBuffer_.data() + static_cast<size_t>(y) * width_;
        std::fill(row + left, row + right, pixel);
    }
}

// Called by the frame composition at the start of every frame. There is no
// depth or stencil buffer, so only D3DCLEAR_TARGET may be asked for.
HRESULT SoftwareDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                              float, DWORD) {
    if ((flags & ~D3DCLEAR_TARGET) != 0) return D3DERR_INVALIDCALL;
    if ((count == 0) != (rects == nullptr)) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_TARGET) == 0) return D3D_OK;
    const uint32_t pixel = color & kColorBitsMask;
    if (rects == nullptr) {
        std::fill(backBuffer_.begin(), backBuffer_.end(), pixel);
        return D3D_OK;
    }
    for (DWORD i = 0; i < count; ++i) FillRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, pixel);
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

// Called by the paint handler. The whole back buffer always goes to the
// whole screen: the game passes no rectangles or region.
HRESULT SoftwareDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    HostPresent(backBuffer_.data(), width_, height_, width_);
    return D3D_OK;
}

// The software device is never lost.
HRESULT SoftwareDevice::SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) { return D3D_OK; }
HRESULT SoftwareDevice::TestCooperativeLevel() { return D3D_OK; }
HRESULT SoftwareDevice::Reset(D3DPRESENT_PARAMETERS*) { return D3D_OK; }

SoftwareBackBuffer SoftwareDevice::BackBuffer() {
    return SoftwareBackBuffer{backBuffer_.data(), width_, height_, width_};
}
