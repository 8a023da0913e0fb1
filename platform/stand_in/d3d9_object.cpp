// Direct3D 9 stand-in: Direct3DCreate9 and the Direct3D object, which checks
// the presentation parameters and opens the host display for the device.
#include <new>

#include "d3d9_software_device.h"
#include "platform/host.h"

namespace {

// Larger back buffers are refused rather than allocated.
constexpr UINT kMaxBackBufferSide = 4096;

bool AcceptableParameters(const D3DPRESENT_PARAMETERS& params) {
    return (params.BackBufferCount == 0 || params.BackBufferCount == 1) &&
           params.BackBufferFormat == D3DFMT_X8R8G8B8 && params.Windowed == FALSE &&
           params.BackBufferWidth > 0 && params.BackBufferWidth <= kMaxBackBufferSide &&
           params.BackBufferHeight > 0 && params.BackBufferHeight <= kMaxBackBufferSide;
}

class SoftwareDirect3D final : public IDirect3D9 {
  public:
    ULONG AddRef() override { return ++references_; }

    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // Called by the game's graphics start-up, first with hardware and then
    // with software vertex processing; both are the same here.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND focusWindow, DWORD,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        if (device == nullptr) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter != D3DADAPTER_DEFAULT || focusWindow == nullptr || params == nullptr)
            return D3DERR_INVALIDCALL;
        if (!AcceptableParameters(*params)) return D3DERR_INVALIDCALL;
        const int width = static_cast<int>(params->BackBufferWidth);
        const int height = static_cast<int>(params->BackBufferHeight);
        if (!HostOpenDisplay(width, height)) {
            SetLastError(ERROR_DEVICE_NOT_AVAILABLE);
            return D3DERR_NOTAVAILABLE;
        }
        SoftwareDevice* created = new (std::nothrow) SoftwareDevice(this, width, height);
        if (created == nullptr) return E_OUTOFMEMORY;
        // As on Windows, the count actually made is written back.
        params->BackBufferCount = 1;
        *device = created;
        return D3D_OK;
    }

  private:
    ~SoftwareDirect3D() override = default;
    ULONG references_ = 1;
};

}  // namespace

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (!HostHasVideo()) {
        SetLastError(ERROR_DEVICE_NOT_AVAILABLE);
        return nullptr;
    }
    return new (std::nothrow) SoftwareDirect3D();
}
