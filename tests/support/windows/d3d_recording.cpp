// The recording decorators of Direct3D 9: the replaced entry point, the
// decorators' logged methods and the log. Those of D3DX are in
// d3dx_recording.cpp. Each decorator's table is the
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

using Direct3DDecorator = Decorator<IDirect3D9, IDirect3D9Vtbl>;
using DeviceDecorator = Decorator<IDirect3DDevice9, IDirect3DDevice9Vtbl>;
using StateBlockDecorator = Decorator<IDirect3DStateBlock9, IDirect3DStateBlock9Vtbl>;

struct RecordingState {
    D3DCallRecord* log = nullptr;
    int count = 0;
    int notLogged = 0;
    bool refuseDirect3DCreate = false;
    int refuseCreateDevices = 0;
    bool deviceNotResetOnce = false;
    bool recordCallsMadeByD3DX = false;
    int insideD3DX = 0;
    int liveStateBlocks = 0;  // made through a decorated device and not yet released to nothing
    PresentObserver presentObserver = nullptr;
};
RecordingState g_recording;

D3DCallRecord& Record(D3DCall call, const void* object) {
    static D3DCallRecord overflow;
    static D3DCallRecord unlogged;
    if (g_recording.insideD3DX > 0 && !g_recording.recordCallsMadeByD3DX) {
        unlogged = D3DCallRecord{};
        return unlogged;
    }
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
    record.madeByD3DX = g_recording.insideD3DX > 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    record.calledTicks = now.QuadPart;
    return record;
}

// Calls through these reach the decorated object with the decorator itself
// as `self`, so `Inner` finds the real one.
IDirect3DDevice9* RealDevice(IDirect3DDevice9* device) { return Inner(device); }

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
    record.liveStateBlocks = g_recording.liveStateBlocks;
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

// Device calls only a D3DX makes: the texture and state block it creates, the
// stage and shader states of its batch, and its draws.
HRESULT WINAPI DeviceCreateTexture(IDirect3DDevice9* self, UINT width, UINT height, UINT levels, DWORD usage,
                                   D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) {
    D3DCallRecord& record = Record(D3DCall::CreateDeviceTexture, self);
    record.width = width;
    record.height = height;
    record.mipLevels = levels;
    record.usage = usage;
    record.format = format;
    record.pool = pool;
    record.result = IDirect3DDevice9_CreateTexture(RealDevice(self), width, height, levels, usage, format, pool,
                                                   texture, shared);
    if (SUCCEEDED(record.result) && texture) record.createdObject = *texture;
    return record.result;
}

// A state block's last release: Direct3D 9 wants every one gone before a
// reset, and Wine resets without them gone, so the count is kept here.
ULONG WINAPI StateBlockRelease(IDirect3DStateBlock9* self) {
    const ULONG left = IDirect3DStateBlock9_Release(Inner(self));
    if (left == 0) --g_recording.liveStateBlocks;
    return left;
}

HRESULT WINAPI DeviceCreateStateBlock(IDirect3DDevice9* self, D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) {
    D3DCallRecord& record = Record(D3DCall::CreateStateBlock, self);
    record.state = type;
    IDirect3DStateBlock9* real = nullptr;
    record.result = IDirect3DDevice9_CreateStateBlock(RealDevice(self), type, block ? &real : nullptr);
    if (FAILED(record.result) || !real) {
        if (block) *block = nullptr;
        return record.result;
    }
    StateBlockDecorator* decorator = Decorate<IDirect3DStateBlock9, IDirect3DStateBlock9Vtbl>(real);
    decorator->table.Release = StateBlockRelease;
    ++g_recording.liveStateBlocks;
    *block = reinterpret_cast<IDirect3DStateBlock9*>(decorator);
    record.createdObject = decorator;
    return record.result;
}

HRESULT WINAPI DeviceSetTexture(IDirect3DDevice9* self, DWORD stage, IDirect3DBaseTexture9* texture) {
    D3DCallRecord& record = Record(D3DCall::SetTexture, self);
    record.sampler = stage;
    record.texture = texture;
    return record.result = IDirect3DDevice9_SetTexture(RealDevice(self), stage, texture);
}

HRESULT WINAPI DeviceSetTextureStageState(IDirect3DDevice9* self, DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                          DWORD value) {
    D3DCallRecord& record = Record(D3DCall::SetTextureStageState, self);
    record.sampler = stage;
    record.state = state;
    record.value = value;
    return record.result = IDirect3DDevice9_SetTextureStageState(RealDevice(self), stage, state, value);
}

HRESULT WINAPI DeviceSetFVF(IDirect3DDevice9* self, DWORD format) {
    D3DCallRecord& record = Record(D3DCall::SetFVF, self);
    record.value = format;
    return record.result = IDirect3DDevice9_SetFVF(RealDevice(self), format);
}

HRESULT WINAPI DeviceSetVertexShader(IDirect3DDevice9* self, IDirect3DVertexShader9* shader) {
    D3DCallRecord& record = Record(D3DCall::SetVertexShader, self);
    record.shader = shader;
    return record.result = IDirect3DDevice9_SetVertexShader(RealDevice(self), shader);
}

HRESULT WINAPI DeviceSetPixelShader(IDirect3DDevice9* self, IDirect3DPixelShader9* shader) {
    D3DCallRecord& record = Record(D3DCall::SetPixelShader, self);
    record.shader = shader;
    return record.result = IDirect3DDevice9_SetPixelShader(RealDevice(self), shader);
}

UINT VerticesOf(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
    case D3DPT_TRIANGLELIST: return 3 * primitives;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

HRESULT WINAPI DeviceDrawPrimitiveUP(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, UINT primitives,
                                     const void* vertices, UINT stride) {
    D3DCallRecord& record = Record(D3DCall::DrawPrimitiveUP, self);
    record.primitiveType = type;
    record.primitiveCount = primitives;
    record.vertexStride = stride;
    const size_t bytes = static_cast<size_t>(VerticesOf(type, primitives)) * stride;
    if (vertices) std::memcpy(record.vertices, vertices, bytes < kRecordedVertexBytes ? bytes : kRecordedVertexBytes);
    return record.result = IDirect3DDevice9_DrawPrimitiveUP(RealDevice(self), type, primitives, vertices, stride);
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
    decorator->table.CreateTexture = DeviceCreateTexture;
    decorator->table.CreateStateBlock = DeviceCreateStateBlock;
    decorator->table.SetTexture = DeviceSetTexture;
    decorator->table.SetTextureStageState = DeviceSetTextureStageState;
    decorator->table.SetFVF = DeviceSetFVF;
    decorator->table.SetVertexShader = DeviceSetVertexShader;
    decorator->table.SetPixelShader = DeviceSetPixelShader;
    decorator->table.DrawPrimitiveUP = DeviceDrawPrimitiveUP;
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
void RefuseNextDirect3DCreate() { g_recording.refuseDirect3DCreate = true; }
void RefuseNextCreateDevices(int count) { g_recording.refuseCreateDevices = count; }
void ReportDeviceNotResetOnce() { g_recording.deviceNotResetOnce = true; }
void SetPresentObserver(PresentObserver observer) { g_recording.presentObserver = observer; }
void RecordCallsMadeByD3DX(bool on) { g_recording.recordCallsMadeByD3DX = on; }
int LiveStateBlocks() { return g_recording.liveStateBlocks; }
D3DCallRecord& RecordD3DCall(D3DCall call, const void* object) { return Record(call, object); }
IDirect3DDevice9* UndecoratedDevice(IDirect3DDevice9* device) { return RealDevice(device); }
InsideD3DXCall::InsideD3DXCall() { ++g_recording.insideD3DX; }
InsideD3DXCall::~InsideD3DXCall() { --g_recording.insideD3DX; }

// In place of d3d9.dll's export: called by InitGraphics.
extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
    using Create = IDirect3D9*(WINAPI*)(UINT);
    static const Create real = RealImport<Create>(kDirect3DDll, "Direct3DCreate9");
    D3DCallRecord& record = Record(D3DCall::Direct3DCreate, nullptr);
    record.sdkVersion = sdkVersion;
    if (g_recording.refuseDirect3DCreate) {
        g_recording.refuseDirect3DCreate = false;
        return nullptr;
    }
    IDirect3D9* direct3D = real ? real(sdkVersion) : nullptr;
    if (!direct3D) return nullptr;
    Direct3DDecorator* decorator = Decorate<IDirect3D9, IDirect3D9Vtbl>(direct3D);
    decorator->table.CreateDevice = Direct3DCreateDevice;
    decorator->table.Release = Direct3DRelease;
    record.createdObject = decorator;
    return reinterpret_cast<IDirect3D9*>(decorator);
}

