// The game's start-up in order, up to the frame loop.
#include "app/game_startup.h"

#include <cstdio>

#include "app/frame_clock.h"
#include "app/main_window.h"
#include "audio/game_audio.h"
#include "graphics/graphics_device.h"
#include "player/gamepad.h"

namespace {

// Room for the system's reason: a sentence or two; and for the line around it.
constexpr DWORD kReasonSize = 512;
constexpr size_t kLineSize = kReasonSize + 128;
constexpr char kGameName[] = "sprite-demo";

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == ' '; }

// What failed, and the system's reason for the last error when it has one:
// one line (the system's texts end in a line break, which is dropped), on
// standard error and in a message box. A program started by a double-click
// cannot tell whether anyone reads its standard error, so the box is always
// shown; the platform's MessageBoxA decides what a box is where it runs.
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
    char line[kLineSize];
    if (length > 0) {
        std::snprintf(line, sizeof line, "%s: %s: %s", kGameName, what, reason);
    } else {
        std::snprintf(line, sizeof line, "%s: %s", kGameName, what);
    }
    std::fprintf(stderr, "%s\n", line);
    MessageBoxA(nullptr, line, kGameName, MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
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
