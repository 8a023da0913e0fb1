// The window objects behind HWND, shared by the window and message files.
#pragma once

#include <windows.h>

// One window. Lives in a small fixed pool (the game makes one window); a slot
// is reused once its window is destroyed.
struct PlatformWindow {
    bool live = false;
    bool topLevel = false;
    bool visible = false;
    bool invalid = false;  // needs a WM_PAINT until ValidateRect
    WNDPROC procedure = nullptr;
};

namespace win32 {

// True for a window that exists and has not been destroyed.
bool IsLiveWindow(HWND window);

// The window that host events go to: the first live top-level window, null
// when there is none. Called by the message queue on every host poll.
HWND GameWindow();

// The first live window that is visible and invalid, null when none needs
// painting. Called by the message queue when no posted message is waiting.
HWND WindowNeedingPaint();

// Calls the window's procedure at once (a sent message); 0 for a dead window.
LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Drops the posted messages still waiting for a window being destroyed.
// Called by DestroyWindow.
void DiscardMessagesFor(HWND window);

}  // namespace win32
