// The recording decorators of Direct3D 9 and D3DX: the replaced entry points,
// the decorators' logged methods and the log. Each decorator's table is the
// real table's type with a few entries replaced and the rest forwarded
// unchanged (com_decorator.h).
#define CINTERFACE
#include "d3d_recording.h"

#include <cstddef>
#include <cstring>

#include "com_decorator.h"
#include "import_replacement.h"

namespace {

constexpr int kLogCapacity = 4096;
constexpr char kDirect3DDll[] = "d3d9.dll";
constexpr char kD3DXDll[] = "d3dx9_43.dll";

using Direct3DDecorator = Decorator<IDirect3D9, IDirect3D9Vtbl>;
using DeviceDecorator = Decorator<IDirect3DDevice9, IDirect3DDevice9Vtbl>;
using SpriteDecorator = Decorator<ID3DXSprite, ID3DXSpriteVtbl>;

struct RecordingState {
    D3DCallRecord* log = nullptr;
    int count = 0;
    int notLogged = 0;
    int refuseCreateDevices = 0;
    bool deviceNotResetOnce = false;
    PresentObserver presentObserver = nullptr;
};
RecordingState g_recording;

D3DCallRecord& Record(D3DCall call, const void* object) {
    static D3DCallRecord overflow;
    if (!g_recording.log) g_recording.log = new D3DCallRecord[kLogCapacity];
    if (g_recording.count == kLogCapacity) {
        ++g_recording.notLogged;
        overflow = D3DCallRecord{};
        return overflow;
    }
    D3DCallRecord& record = g_recording.log[g_recording.count++];
    record = D3DCallRecord{};
    record.call = call;
    record.object = object;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    record.calledTicks = now.QuadPart;
    return record;
}

// Calls through these reach the decorated object with the decorator itself
// as `self`, so `Inner` finds the real one.
IDirect3DDevice9* RealDevice(IDirect3DDevice9* device) { return Inner(device); }

// --- The sprite batch ---

HRESULT WINAPI SpriteSetTransform(ID3DXSprite* self, const D3DXMATRIX* transform) {
    D3DCallRecord& record = Record(D3DCall::SpriteSetTransform, self);
    if (transform) record.transform = static_cast<const D3DMATRIX&>(*transform);
    return record.result = ID3DXSprite_SetTransform(Inner(self), transform);
}

HRESULT WINAPI SpriteBegin(ID3DXSprite* self, DWORD flags) {
    D3DCallRecord& record = Record(D3DCall::SpriteBegin, self);
    record.spriteFlags = flags;
    return record.result = ID3DXSprite_Begin(Inner(self), flags);
}

HRESULT WINAPI SpriteDraw(ID3DXSprite* self, IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* center,
                          const D3DXVECTOR3* position, D3DCOLOR color) {
    D3DCallRecord& record = Record(D3DCall::SpriteDraw, self);
    record.texture = texture;
    record.hasSourceRect = source != nullptr;
    if (source) record.sourceRectValue = *source;
    record.center = center;
    record.hasPosition = position != nullptr;
    if (position) record.position = D3DVECTOR{position->x, position->y, position->z};
    record.color = color;
    return record.result = ID3DXSprite_Draw(Inner(self), texture, source, center, position, color);
}

HRESULT WINAPI SpriteEnd(ID3DXSprite* self) {
    D3DCallRecord& record = Record(D3DCall::SpriteEnd, self);
    return record.result = ID3DXSprite_End(Inner(self));
}

HRESULT WINAPI SpriteOnLostDevice(ID3DXSprite* self) {
    D3DCallRecord& record = Record(D3DCall::SpriteOnLostDevice, self);
    return record.result = ID3DXSprite_OnLostDevice(Inner(self));
}

HRESULT WINAPI SpriteOnResetDevice(ID3DXSprite* self) {
    D3DCallRecord& record = Record(D3DCall::SpriteOnResetDevice, self);
    return record.result = ID3DXSprite_OnResetDevice(Inner(self));
}

// --- The device ---

HRESULT WINAPI DeviceTestCooperativeLevel(IDirect3DDevice9* self) {
    D3DCallRecord& record = Record(D3DCall::TestCooperativeLevel, self);
    if (g_recording.deviceNotResetOnce) {
        g_recording.deviceNotResetOnce = false;
        return record.result = D3DERR_DEVICENOTRESET;
    }
    return record.result = IDirect3DDevice9_TestCooperativeLevel(RealDevice(self));
}

HRESULT WINAPI DeviceReset(IDirect3DDevice9* self, D3DPRESENT_PARAMETERS* params) {
    D3DCallRecord& record = Record(D3DCall::Reset, self);
    if (params) record.presentParams = *params;
    return record.result = IDirect3DDevice9_Reset(RealDevice(self), params);
}

HRESULT WINAPI DeviceClear(IDirect3DDevice9* self, DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                           float z, DWORD stencil) {
    D3DCallRecord& record = Record(D3DCall::Clear, self);
    record.rectCount = rectCount;
    record.rects = rects;
    record.clearFlags = flags;
    record.color = color;
    record.z = z;
    record.stencil = stencil;
    return record.result = IDirect3DDevice9_Clear(RealDevice(self), rectCount, rects, flags, color, z, stencil);
}

HRESULT WINAPI DeviceBeginScene(IDirect3DDevice9* self) {
    D3DCallRecord& record = Record(D3DCall::BeginScene, self);
    return record.result = IDirect3DDevice9_BeginScene(RealDevice(self));
}

HRESULT WINAPI DeviceEndScene(IDirect3DDevice9* self) {
    D3DCallRecord& record = Record(D3DCall::EndScene, self);
    return record.result = IDirect3DDevice9_EndScene(RealDevice(self));
}

HRESULT WINAPI DeviceSetRenderState(IDirect3DDevice9* self, D3DRENDERSTATETYPE state, DWORD value) {
    D3DCallRecord& record = Record(D3DCall::SetRenderState, self);
    record.state = state;
    record.value = value;
    return record.result = IDirect3DDevice9_SetRenderState(RealDevice(self), state, value);
}

HRESULT WINAPI DeviceSetSamplerState(IDirect3DDevice9* self, DWORD sampler, D3DSAMPLERSTATETYPE state, DWORD value) {
    D3DCallRecord& record = Record(D3DCall::SetSamplerState, self);
    record.sampler = sampler;
    record.state = state;
    record.value = value;
    return record.result = IDirect3DDevice9_SetSamplerState(RealDevice(self), sampler, state, value);
}

HRESULT WINAPI DevicePresent(IDirect3DDevice9* self, const RECT* source, const RECT* dest, HWND window,
                             const RGNDATA* dirty) {
    LARGE_INTEGER began, ended;
    QueryPerformanceCounter(&began);
    const HRESULT result = IDirect3DDevice9_Present(RealDevice(self), source, dest, window, dirty);
    QueryPerformanceCounter(&ended);
    if (g_recording.presentObserver) g_recording.presentObserver(result, ended.QuadPart - began.QuadPart);
    D3DCallRecord& record = Record(D3DCall::Present, self);
    record.sourceRect = source;
    record.destRect = dest;
    record.overrideWindow = window;
    record.dirtyRegion = dirty;
    return record.result = result;
}

ULONG WINAPI DeviceRelease(IDirect3DDevice9* self) {
    D3DCallRecord& record = Record(D3DCall::DeviceRelease, self);
    record.result = static_cast<HRESULT>(IDirect3DDevice9_Release(RealDevice(self)));
    return static_cast<ULONG>(record.result);
}

// --- The Direct3D object ---

HRESULT WINAPI Direct3DCreateDevice(IDirect3D9* self, UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                    DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    D3DCallRecord& record = Record(D3DCall::CreateDevice, self);
    record.adapter = adapter;
    record.deviceType = deviceType;
    record.focusWindow = focusWindow;
    record.behaviorFlags = behaviorFlags;
    if (params) record.presentParams = *params;
    if (g_recording.refuseCreateDevices > 0) {
        --g_recording.refuseCreateDevices;
        if (device) *device = nullptr;
        return record.result = D3DERR_NOTAVAILABLE;
    }
    IDirect3DDevice9* real = nullptr;
    record.result =
        IDirect3D9_CreateDevice(Inner(self), adapter, deviceType, focusWindow, behaviorFlags, params, &real);
    if (FAILED(record.result) || !real) {
        if (device) *device = nullptr;
        return record.result;
    }
    DeviceDecorator* decorator = Decorate<IDirect3DDevice9, IDirect3DDevice9Vtbl>(real);
    decorator->table.TestCooperativeLevel = DeviceTestCooperativeLevel;
    decorator->table.Reset = DeviceReset;
    decorator->table.Clear = DeviceClear;
    decorator->table.BeginScene = DeviceBeginScene;
    decorator->table.EndScene = DeviceEndScene;
    decorator->table.SetRenderState = DeviceSetRenderState;
    decorator->table.SetSamplerState = DeviceSetSamplerState;
    decorator->table.Present = DevicePresent;
    decorator->table.Release = DeviceRelease;
    *device = reinterpret_cast<IDirect3DDevice9*>(decorator);
    record.createdObject = decorator;
    return record.result;
}

ULONG WINAPI Direct3DRelease(IDirect3D9* self) {
    D3DCallRecord& record = Record(D3DCall::Direct3DRelease, self);
    record.result = static_cast<HRESULT>(IDirect3D9_Release(Inner(self)));
    return static_cast<ULONG>(record.result);
}

}  // namespace

const D3DCallRecord* D3DCallLog() { return g_recording.log; }
int D3DCallCount() { return g_recording.count; }
int D3DCallsNotLogged() { return g_recording.notLogged; }
void ClearD3DCallLog() {
    g_recording.count = 0;
    g_recording.notLogged = 0;
}
void RefuseNextCreateDevices(int count) { g_recording.refuseCreateDevices = count; }
void ReportDeviceNotResetOnce() { g_recording.deviceNotResetOnce = true; }
void SetPresentObserver(PresentObserver observer) { g_recording.presentObserver = observer; }

// In place of d3d9.dll's export: called by InitGraphics.
extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
    using Create = IDirect3D9*(WINAPI*)(UINT);
    static const Create real = RealImport<Create>(kDirect3DDll, "Direct3DCreate9");
    D3DCallRecord& record = Record(D3DCall::Direct3DCreate, nullptr);
    record.sdkVersion = sdkVersion;
    IDirect3D9* direct3D = real ? real(sdkVersion) : nullptr;
    if (!direct3D) return nullptr;
    Direct3DDecorator* decorator = Decorate<IDirect3D9, IDirect3D9Vtbl>(direct3D);
    decorator->table.CreateDevice = Direct3DCreateDevice;
    decorator->table.Release = Direct3DRelease;
    record.createdObject = decorator;
    return reinterpret_cast<IDirect3D9*>(decorator);
}

// In place of d3dx9_43.dll's export: called by InitGraphics for each texture.
extern "C" HRESULT WINAPI D3DXCreateTextureFromResourceExA(IDirect3DDevice9* device, HMODULE module, const char* resource,
                                                           UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                           D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                           D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                           PALETTEENTRY* palette, IDirect3DTexture9** texture) {
    using Create = decltype(&D3DXCreateTextureFromResourceExA);
    static const Create real = RealImport<Create>(kD3DXDll, "D3DXCreateTextureFromResourceExA");
    D3DCallRecord& record = Record(D3DCall::CreateTexture, device);
    record.module = module;
    if (!IS_INTRESOURCE(resource)) std::strncpy(record.resourceName, resource, sizeof(record.resourceName) - 1);
    record.width = width;
    record.height = height;
    record.mipLevels = mipLevels;
    record.usage = usage;
    record.format = format;
    record.pool = pool;
    record.filter = filter;
    record.mipFilter = mipFilter;
    record.colorKey = colorKey;
    record.sourceInfo = sourceInfo;
    record.palette = palette;
    if (!real) return record.result = E_FAIL;
    record.result = real(RealDevice(device), module, resource, width, height, mipLevels, usage, format, pool, filter,
                         mipFilter, colorKey, sourceInfo, palette, texture);
    if (SUCCEEDED(record.result) && texture && *texture) {
        D3DSURFACE_DESC level{};
        IDirect3DTexture9_GetLevelDesc(*texture, 0, &level);
        record.madeWidth = level.Width;
        record.madeHeight = level.Height;
        record.madeFormat = level.Format;
        record.madePool = level.Pool;
        record.madeLevels = IDirect3DTexture9_GetLevelCount(*texture);
        record.createdObject = *texture;
    }
    return record.result;
}

// In place of d3dx9_43.dll's export: called by CreateSpriteBatch.
extern "C" HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    using Create = decltype(&D3DXCreateSprite);
    static const Create real = RealImport<Create>(kD3DXDll, "D3DXCreateSprite");
    D3DCallRecord& record = Record(D3DCall::CreateSprite, device);
    ID3DXSprite* made = nullptr;
    record.result = real ? real(RealDevice(device), &made) : E_FAIL;
    if (FAILED(record.result) || !made) {
        if (sprite) *sprite = nullptr;
        return record.result;
    }
    SpriteDecorator* decorator = Decorate<ID3DXSprite, ID3DXSpriteVtbl>(made);
    decorator->table.SetTransform = SpriteSetTransform;
    decorator->table.Begin = SpriteBegin;
    decorator->table.Draw = SpriteDraw;
    decorator->table.End = SpriteEnd;
    decorator->table.OnLostDevice = SpriteOnLostDevice;
    decorator->table.OnResetDevice = SpriteOnResetDevice;
    *sprite = reinterpret_cast<ID3DXSprite*>(decorator);
    record.createdObject = decorator;
    return record.result;
}

// In place of d3dx9_43.dll's export: plain arithmetic, so the real one serves.
extern "C" D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
    using Scaling = decltype(&D3DXMatrixScaling);
    static const Scaling real = RealImport<Scaling>(kD3DXDll, "D3DXMatrixScaling");
    return real(out, x, y, z);
}
