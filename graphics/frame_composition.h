// Composing one frame into the back buffer and presenting it.
#pragma once

#include <cstdint>
#include <d3d9.h>

#include "graphics/sprite_rect.h"

// The background draw; its top-left lands at screen (64, 32).
extern SpriteRect g_background;
constexpr SpriteRect kBackgroundAtStart = {0, 0, 512, 480, 0.0f, 32.0f};

// Frames composed so far; selects the background frame. Written by
// UpdatePlayfield.
extern int32_t g_frameCount;

// Each background frame shows for this many frames in turn.
constexpr int32_t kBackgroundFrameSpan = 30;

// Clears, draws the play field and the mask strips. False (nothing drawn)
// when there is no Direct3D object or device. Called by the frame loop once
// per frame tick.
bool RenderFrame();

// Shows the back buffer; waits for the vertical retrace. Called by the paint
// handler.
void PresentFrame();

// Draws the background, runs the player update and draws the player.
void UpdatePlayfield();

// Draws rect's source rectangle of texture at its play-field position.
// Nothing is drawn without a texture or a sprite batch.
void DrawSpriteRect(IDirect3DTexture9* texture, SpriteRect rect);

// Draws the four black strips that frame the play field.
void DrawMaskStrips();
