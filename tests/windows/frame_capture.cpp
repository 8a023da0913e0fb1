// The game's frames under the real Direct3D 9, written out for comparison:
// the unchanged game brought up on its window, then driven frame by frame
// through a scripted stand, walk, run, jump (through the whole jump and the
// landing) and stand, each rendered frame's back buffer read back and
// appended to frames.raw in the working directory (640 x 480 texels of
// X8R8G8B8 a frame, rows top-down). Built twice, on our D3DX and on the
// DirectX runtime's, so that compare_frames_under_wine.py can put the two
// side by side at the same frames. The keys come from the script through a
// replaced GetAsyncKeyState; the frames from the frame count, not the clock.
#include <windows.h>
#include <d3d9.h>

#include <cstdio>

#include "app/main_window.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"
#include "import_replacement.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kKeyX = 0x58;
constexpr SHORT kKeyDown = static_cast<SHORT>(0x8000);

// Keys held over a run of frames (first to last, counted from 1).
struct HeldKeys {
    int firstFrame;
    int lastFrame;
    bool right;
    bool jump;
};
constexpr HeldKeys kScript[] = {
    {1, 20, false, false},    // standing
    {21, 80, true, false},    // walking, then running
    {81, 86, true, true},     // the jump taken while running
    {87, 100, true, false},   // steering in the air
    {101, 160, false, false}, // the fall, the landing, standing again
};
constexpr int kFrames = 160;

int g_frame = 0;

const HeldKeys* KeysNow() {
    for (const HeldKeys& keys : kScript)
        if (g_frame >= keys.firstFrame && g_frame <= keys.lastFrame) return &keys;
    return nullptr;
}

SHORT WINAPI ScriptedKeyState(int key) {
    const HeldKeys* keys = KeysNow();
    if (keys == nullptr) return 0;
    if (key == VK_RIGHT) return keys->right ? kKeyDown : 0;
    if (key == kKeyX) return keys->jump ? kKeyDown : 0;
    return 0;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool WriteBackBuffer(IDirect3DSurface9* copy, FILE* out) {
    IDirect3DSurface9* back = nullptr;
    if (FAILED(g_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
    const bool read = SUCCEEDED(g_device->GetRenderTargetData(back, copy));
    back->Release();
    D3DLOCKED_RECT locked;
    if (!read || FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return false;
    bool written = true;
    for (int y = 0; y < kHeight && written; ++y)
        written = std::fwrite(static_cast<const char*>(locked.pBits) + y * locked.Pitch, 4, kWidth, out) == kWidth;
    copy->UnlockRect();
    return written;
}

}  // namespace

REPLACE_IMPORT(GetAsyncKeyState, 4, ScriptedKeyState)

int main() {
    g_hInstance = GetModuleHandleA(nullptr);
    if (!RegisterMainWindowClass() || (g_hWnd = CreateMainWindow()) == nullptr) return 2;
    if (!InitGraphics() || !CreateSpriteBatch()) {
        std::fprintf(stderr, "frame_capture: no device\n");
        return 3;
    }
    PumpMessages();
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(g_device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                     nullptr)))
        return 4;
    FILE* out = std::fopen("frames.raw", "wb");
    if (out == nullptr) return 5;
    for (g_frame = 1; g_frame <= kFrames; ++g_frame) {
        if (!RenderFrame() || !WriteBackBuffer(copy, out)) {
            std::fprintf(stderr, "frame_capture: frame %d not read back\n", g_frame);
            return 6;
        }
        PresentFrame();
        PumpMessages();
    }
    std::fclose(out);
    std::printf("frame_capture: %d frames\n", kFrames);
    std::fflush(stdout);
    // The window procedure would end the process on WM_DESTROY; the runtime's
    // exit does it here.
    ExitProcess(0);
}
