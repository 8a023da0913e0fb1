// Recording decorators of the real Direct3D 9 and of a D3DX under Wine,
// linked in place of their import libraries: the executable defines
// Direct3DCreate9, D3DXCreateTextureFromResourceExA, D3DXCreateSprite and
// D3DXMatrixScaling itself, calls the real ones, and wraps the Direct3D
// object, the device and the sprite batch in decorators that log every call
// the game makes on them with its arguments, then pass it on. The game links
// unchanged. The D3DX beneath is a link-time choice (d3dx_under_test.h): the
// DirectX runtime's DLL, or ours, which is handed the decorated device so
// that its own calls into Direct3D can be logged too.
//
// Everything runs on the game's one thread. The log has a fixed size and is
// allocated once; calls past its end are counted, not kept.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

enum class D3DCall {
    Direct3DCreate,
    CreateDevice,
    CreateTexture,
    CreateSprite,
    TestCooperativeLevel,
    Reset,
    Clear,
    BeginScene,
    EndScene,
    SetRenderState,
    SetSamplerState,
    Present,
    DeviceRelease,
    Direct3DRelease,
    SpriteSetTransform,
    SpriteBegin,
    SpriteDraw,
    SpriteEnd,
    SpriteOnLostDevice,
    SpriteOnResetDevice,
    // Made by a D3DX on the device (logged when RecordCallsMadeByD3DX is on)
    CreateDeviceTexture,
    CreateStateBlock,
    SetTexture,
    SetTextureStageState,
    SetFVF,
    SetVertexShader,
    SetPixelShader,
    DrawPrimitiveUP,
};

// The vertices of a DrawPrimitiveUP kept in its record, at most.
constexpr unsigned kRecordedVertexBytes = 8 * 28;

// One call and its arguments; the fields a call does not have stay zero.
// Interface pointers are kept as addresses, for comparing only.
struct D3DCallRecord {
    D3DCall call;
    HRESULT result;
    const void* object;  // the decorator the call was made on (the device for D3DX calls)
    LONGLONG calledTicks;  // performance counter when the call was made
    bool madeByD3DX;       // a device call made inside a D3DX call

    // Direct3DCreate
    UINT sdkVersion;
    // CreateDevice (and Reset: presentParams)
    UINT adapter;
    D3DDEVTYPE deviceType;
    HWND focusWindow;
    DWORD behaviorFlags;
    D3DPRESENT_PARAMETERS presentParams;
    int liveStateBlocks;  // Reset: LiveStateBlocks() when it was called
    const void* createdObject;  // the decorator, texture or state block handed back
    // CreateTexture: the arguments, then what the real D3DX made
    HMODULE module;
    char resourceName[32];
    UINT width, height, mipLevels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    DWORD filter, mipFilter;
    D3DCOLOR colorKey;
    const void* sourceInfo;
    const void* palette;
    UINT madeWidth, madeHeight, madeLevels;
    D3DFORMAT madeFormat;
    D3DPOOL madePool;
    // Clear
    DWORD rectCount;
    const void* rects;
    DWORD clearFlags;
    D3DCOLOR color;  // also SpriteDraw
    float z;
    DWORD stencil;
    // SetRenderState, SetSamplerState, SetTextureStageState (sampler: the
    // stage), SetFVF (value), SetTexture (sampler: the stage; texture)
    DWORD sampler;
    DWORD state;
    DWORD value;
    // Present
    const void* sourceRect;
    const void* destRect;
    HWND overrideWindow;
    const void* dirtyRegion;
    // SpriteSetTransform
    D3DMATRIX transform;
    // SpriteBegin
    DWORD spriteFlags;
    // SpriteDraw
    const void* texture;
    bool hasSourceRect;
    RECT sourceRectValue;
    const void* center;
    bool hasPosition;
    D3DVECTOR position;
    // CreateDeviceTexture: width, height, mipLevels, usage, format, pool
    // above. SetVertexShader, SetPixelShader: the shader.
    const void* shader;
    // DrawPrimitiveUP: type, primitive count, stride and the first vertices
    D3DPRIMITIVETYPE primitiveType;
    UINT primitiveCount;
    UINT vertexStride;
    BYTE vertices[kRecordedVertexBytes];
};

// The calls logged since the last clear, in order.
const D3DCallRecord* D3DCallLog();
int D3DCallCount();
// Calls made after the log filled up.
int D3DCallsNotLogged();
void ClearD3DCallLog();
// Whether the device calls a D3DX makes are logged too (off at first): only
// our D3DX is handed the decorated device, so only its calls are seen.
void RecordCallsMadeByD3DX(bool on);
// State blocks made on a decorated device (so by our D3DX only) and not yet
// released to nothing: a leak shows as one that outlives its batch.
int LiveStateBlocks();

// For the D3DX decorators (d3dx_recording.cpp): a new record of the log;
// the real device behind a decorated one; and the scope of a D3DX call, in
// which device calls are marked madeByD3DX.
D3DCallRecord& RecordD3DCall(D3DCall call, const void* object);
IDirect3DDevice9* UndecoratedDevice(IDirect3DDevice9* device);
struct InsideD3DXCall {
    InsideD3DXCall();
    ~InsideD3DXCall();
};

// Controls, set by the test before the game makes the call:
// the next Direct3DCreate9 returns null, as where no Direct3D 9 can start,
// without reaching the real one;
void RefuseNextDirect3DCreate();
// the next `count` CreateDevice calls are refused with D3DERR_NOTAVAILABLE,
// without reaching the real Direct3D;
void RefuseNextCreateDevices(int count);
// the next TestCooperativeLevel reports D3DERR_DEVICENOTRESET, as a device
// lost and ready to be reset does, without reaching the real device.
void ReportDeviceNotResetOnce();

// Called after every Present has returned from the real device, with its
// result and how long the real Present took, in performance-counter ticks
// (the frame-pacing tool times frames with it). Null for none.
using PresentObserver = void (*)(HRESULT result, LONGLONG presentTicks);
void SetPresentObserver(PresentObserver observer);
