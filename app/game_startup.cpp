// The game's start-up in order, up to the frame loop.
#include "app/game_startup.h"

#include <cstdio>

#include "app/frame_clock.h"
#include "app/main_window.h"
#include "audio/game_audio.h"
#include "graphics/graphics_device.h"
#include "player/gamepad.h"

namespace {

// Room for the system's reason: a sentence or two.
constexpr DWORD kReasonSize = 512;

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == ' '; }

// What failed, and the system's reason for the last error when it has one:
// one line (the system's texts end in a line break, which is dropped).
bool FailStartup(const char* what, int* exitCode) {
    char reason[kReasonSize] = "";
    const DWORD error = GetLastError();
    DWORD length = 0;
    if (error != ERROR_SUCCESS)
        length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                                kReasonSize, nullptr);
    for (DWORD i = 0; i < length; ++i) {
        if (reason[i] == '\r' || reason[i] == '\n') reason[i] = ' ';
    }
    while (length > 0 && IsLineEnd(reason[length - 1])) reason[--length] = '\0';
    if (length > 0) {
        std::fprintf(stderr, "sprite-demo: %s: %s\n", what, reason);
    } else {
        std::fprintf(stderr, "sprite-demo: %s\n", what);
    }
    *exitCode = kExitStartupFailure;
    return false;
}

}  // namespace

bool StartGame(HINSTANCE instance, int showCommand, int* exitCode) {
    g_hInstance = instance;
    // A failure below is explained by the error it left, not by one from
    // before.
    SetLastError(ERROR_SUCCESS);
    if (!RegisterMainWindowClass()) return FailStartup("cannot register the window class", exitCode);

    g_hWnd = CreateMainWindow();

    if (!InitGraphics())
        return FailStartup(g_d3d ? "cannot show the game full screen at 640 x 480" : "cannot start the graphics",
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
