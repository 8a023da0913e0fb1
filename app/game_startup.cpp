// The game's start-up in order, up to the frame loop.
#include "app/game_startup.h"

#include <cstdio>

#include "app/frame_clock.h"
#include "app/main_window.h"
#include "audio/game_audio.h"
#include "graphics/graphics_device.h"
#include "player/gamepad.h"

namespace {

bool FailStartup(const char* what, int* exitCode) {
    std::fprintf(stderr, "sprite-demo: %s\n", what);
    *exitCode = kExitStartupFailure;
    return false;
}

}  // namespace

bool StartGame(HINSTANCE instance, int showCommand, int* exitCode) {
    g_hInstance = instance;
    if (!RegisterMainWindowClass()) return FailStartup("cannot register the window class", exitCode);

    g_hWnd = CreateMainWindow();

    if (!InitGraphics())
        return FailStartup(g_d3d ? "cannot create the 640 x 480 full-screen Direct3D device"
                                 : "cannot start Direct3D 9 (no display)",
                           exitCode);
    CreateSpriteBatch();

    if (!InitAudio(g_hWnd)) {
        *exitCode = kExitAudioFailure;
        return false;
    }

    StartGamepads(g_hWnd);

    ShowWindow(g_hWnd, showCommand);
    UpdateWindow(g_hWnd);

    StartFrameClock();
    StartMusic();
    return true;
}
