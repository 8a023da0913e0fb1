// Frame composition: background, player, mask strips, in that order.
#include "graphics/frame_composition.h"

#include <climits>

#include "graphics/graphics_device.h"
#include "graphics/screen_layout.h"
#include "player/player_state.h"

SpriteRect g_background = kBackgroundAtStart;
int32_t g_frameCount = 0;

namespace {

constexpr D3DCOLOR kClearColor = 0xFF000000;
constexpr D3DCOLOR kUnmodulated = 0xFFFFFFFF;

constexpr int32_t kBackgroundCycle = 2 * kBackgroundFrameSpan;
// The count only matters modulo the cycle, so it wraps at the largest whole
// cycle below INT32_MAX instead of overflowing after 414 days.
constexpr int32_t kFrameCountWrap = INT32_MAX - INT32_MAX % kBackgroundCycle;

// A mask strip: its source rectangle on the black texture and its screen
// position (strips are placed in screen coordinates, not play-field ones).
struct MaskStrip {
    RECT source;
    float screenX;
    float screenY;
};

constexpr MaskStrip kMaskStrips[] = {
    {{0, 0, 64, 480}, 0.0f, 0.0f},     // left, x 0-63
    {{0, 0, 64, 480}, 576.0f, 0.0f},   // right, x 576-639
    {{0, 0, 640, 16}, 0.0f, 0.0f},     // top, y 0-15
    {{0, 0, 640, 464}, 0.0f, 464.0f},  // bottom, y 464 down
};

void DrawTexture(IDirect3DTexture9* texture, const RECT& source, float screenX, float screenY) {
    if (!g_sprite || !texture) return;
    const D3DXVECTOR3 position(screenX, screenY, 0.0f);
    g_sprite->Draw(texture, &source, nullptr, &position, kUnmodulated);
}

// Sprites show their texels 1:1; filtering would blend neighbouring texels
// wherever a driver's sampling lands off the texel centres. Begin has just set
// its own states, and End restores what was there before.
void UsePointSampling() {
    g_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    g_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
}

}  // namespace

bool RenderFrame() {
    if (!g_d3d || !g_device) return false;
    RecoverLostDevice();

    g_device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColor, 1.0f, 0);
    g_device->BeginScene();
    const bool batchOpen = g_sprite && SUCCEEDED(g_sprite->Begin(D3DXSPRITE_ALPHABLEND));
    if (batchOpen) UsePointSampling();
    UpdatePlayfield();
    DrawMaskStrips();
    if (batchOpen) g_sprite->End();
    g_device->EndScene();
    return true;
}

void PresentFrame() {
    if (!g_device) return;
    g_device->Present(nullptr, nullptr, nullptr, nullptr);
}

void UpdatePlayfield() {
    g_frameCount = g_frameCount == kFrameCountWrap ? 1 : g_frameCount + 1;
    IDirect3DTexture9* background = g_frameCount % kBackgroundCycle < kBackgroundFrameSpan ? g_texBack : g_texBack2;
    DrawSpriteRect(background, g_background);
    UpdatePlayer();
    DrawSpriteRect(g_texPlayer, g_player);
}

void DrawSpriteRect(IDirect3DTexture9* texture, SpriteRect rect) {
    const RECT source = {rect.srcX, rect.srcY, rect.srcX + rect.width, rect.srcY + rect.height};
    DrawTexture(texture, source, rect.destX + kPlayfieldScreenX, rect.destY);
}

void DrawMaskStrips() {
    for (const MaskStrip& strip : kMaskStrips) DrawTexture(g_texBlack, strip.source, strip.screenX, strip.screenY);
}
