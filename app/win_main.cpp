// The entry point: start-up in order, then the frame loop.
#include <cstdio>
#include <windows.h>

#include "app/frame_clock.h"
#include "app/frame_loop.h"
#include "app/main_window.h"
#include "audio/game_audio.h"
#include "graphics/graphics_device.h"

namespace {

constexpr int kExitStartupFailure = 1;
constexpr int kExitAudioFailure = -1;

int FailStartup(const char* what) {
    std::fprintf(stderr, "sprite-demo: %s\n", what);
    return kExitStartupFailure;
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    g_hInstance = hInstance;
    if (!RegisterMainWindowClass()) return FailStartup("cannot register the window class");

    g_hWnd = CreateMainWindow();

    if (!InitGraphics())
        return FailStartup(g_d3d ? "cannot create the 640 x 480 full-screen Direct3D device"
                                 : "cannot start Direct3D 9 (no display)");
    CreateSpriteBatch();

    if (!InitAudio(g_hWnd)) return kExitAudioFailure;

    ShowWindow(g_hWnd, nCmdShow);
    UpdateWindow(g_hWnd);

    // Taken before the music starts, so the time spent reading the music file
    // is caught up frame by frame.
    StartFrameClock();
    StartMusic();
    RunFrameLoop();
}
