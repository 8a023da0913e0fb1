// The recording decorators of D3DX: its replaced entry points and the sprite
// batch's logged methods, over the D3DX under test (d3dx_under_test.h). Its
// calls are made inside InsideD3DXCall, so the device calls they make are
// told apart from the game's.
#define CINTERFACE
#include "d3d_recording.h"

#include <cstring>

#include "com_decorator.h"
#include "d3dx_under_test.h"

namespace {

using SpriteDecorator = Decorator<ID3DXSprite, ID3DXSpriteVtbl>;

// The device a D3DX is handed: the decorator itself when its calls into
// Direct3D are to be seen, the real device otherwise.
IDirect3DDevice9* DeviceFor(const D3DXEntryPoints& d3dx, IDirect3DDevice9* device) {
    return d3dx.handedDecoratedDevice || device == nullptr ? device : UndecoratedDevice(device);
}

HRESULT WINAPI SpriteSetTransform(ID3DXSprite* self, const D3DXMATRIX* transform) {
    D3DCallRecord& record = RecordD3DCall(D3DCall::SpriteSetTransform, self);
    if (transform) record.transform = static_cast<const D3DMATRIX&>(*transform);
    const InsideD3DXCall inside;
    return record.result = ID3DXSprite_SetTransform(Inner(self), transform);
}

HRESULT WINAPI SpriteBegin(ID3DXSprite* self, DWORD flags) {
    D3DCallRecord& record = RecordD3DCall(D3DCall::SpriteBegin, self);
    record.spriteFlags = flags;
    const InsideD3DXCall inside;
    return record.result = ID3DXSprite_Begin(Inner(self), flags);
}

HRESULT WINAPI SpriteDraw(ID3DXSprite* self, IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* center,
                          const D3DXVECTOR3* position, D3DCOLOR color) {
    D3DCallRecord& record = RecordD3DCall(D3DCall::SpriteDraw, self);
    record.texture = texture;
    record.hasSourceRect = source != nullptr;
    if (source) record.sourceRectValue = *source;
    record.center = center;
    record.hasPosition = position != nullptr;
    if (position) record.position = D3DVECTOR{position->x, position->y, position->z};
    record.color = color;
    const InsideD3DXCall inside;
    return record.result = ID3DXSprite_Draw(Inner(self), texture, source, center, position, color);
}

HRESULT WINAPI SpriteEnd(ID3DXSprite* self) {
    D3DCallRecord& record = RecordD3DCall(D3DCall::SpriteEnd, self);
    const InsideD3DXCall inside;
    return record.result = ID3DXSprite_End(Inner(self));
}

HRESULT WINAPI SpriteOnLostDevice(ID3DXSprite* self) {
    D3DCallRecord& record = RecordD3DCall(D3DCall::SpriteOnLostDevice, self);
    const InsideD3DXCall inside;
    return record.result = ID3DXSprite_OnLostDevice(Inner(self));
}

HRESULT WINAPI SpriteOnResetDevice(ID3DXSprite* self) {
    D3DCallRecord& record = RecordD3DCall(D3DCall::SpriteOnResetDevice, self);
    const InsideD3DXCall inside;
    return record.result = ID3DXSprite_OnResetDevice(Inner(self));
}

}  // namespace

// In place of d3dx9_43.dll's export: called by InitGraphics for each texture.
extern "C" HRESULT WINAPI D3DXCreateTextureFromResourceExA(IDirect3DDevice9* device, HMODULE module, const char* resource,
                                                           UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                           D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                           D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                           PALETTEENTRY* palette, IDirect3DTexture9** texture) {
    const D3DXEntryPoints& real = D3DXUnderTest();
    D3DCallRecord& record = RecordD3DCall(D3DCall::CreateTexture, device);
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
    if (!real.createTexture) return record.result = E_FAIL;
    {
        const InsideD3DXCall inside;
        record.result = real.createTexture(DeviceFor(real, device), module, resource, width, height, mipLevels, usage, format, pool, filter,
                                           mipFilter, colorKey, sourceInfo, palette, texture);
    }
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
    const D3DXEntryPoints& real = D3DXUnderTest();
    D3DCallRecord& record = RecordD3DCall(D3DCall::CreateSprite, device);
    ID3DXSprite* made = nullptr;
    {
        const InsideD3DXCall inside;
        // A missing out pointer is passed on as such: what D3DX says to it is
        // what is checked.
        record.result =
            real.createSprite ? real.createSprite(DeviceFor(real, device), sprite ? &made : nullptr) : E_FAIL;
    }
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
    return D3DXUnderTest().matrixScaling(out, x, y, z);
}
