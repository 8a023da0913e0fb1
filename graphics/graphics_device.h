// The Direct3D 9 device, the textures made from the bitmap resources and the
// sprite batch: created once at start-up, used by the frame composition.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// Written by InitGraphics and ReleaseGraphics; null until InitGraphics runs.
extern IDirect3D9* g_d3d;
extern IDirect3DDevice9* g_device;
extern D3DPRESENT_PARAMETERS g_presentParams;

// Written once by InitGraphics; a texture that could not be made stays null.
extern IDirect3DTexture9* g_texBack;
extern IDirect3DTexture9* g_texBack2;
extern IDirect3DTexture9* g_texBlack;
extern IDirect3DTexture9* g_texPlayer;

// Written by CreateSpriteBatch; null if the batch could not be made.
extern ID3DXSprite* g_sprite;

// Makes the Direct3D object, the exclusive full-screen device on g_hWnd and
// the four textures. False when Direct3D or the device cannot be created.
bool InitGraphics();

// (Re)makes the sprite batch with an identity transform. Always true.
bool CreateSpriteBatch();

// Releases the device and the Direct3D object. Called when the window is
// destroyed; textures and the batch end with the process.
bool ReleaseGraphics();

// Resets the device after it was lost (another program took the screen) once
// it can be reset; a no-op while the device is fine. Called by RenderFrame.
void RecoverLostDevice();
