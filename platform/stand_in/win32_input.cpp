// Win32 stand-in: the cursor display count, screen metrics and the
// asynchronous key state, all answered by the host.
#include <windows.h>

#include "platform/host.h"
#include "win32_state.h"

namespace {

constexpr SHORT kKeyDownBit = static_cast<SHORT>(0x8000);
constexpr int kVirtualKeyCount = 256;

win32::CursorState& Cursor() { return win32::State().cursor; }

}  // namespace

// Called by the game's window procedure on WM_CREATE (to hide the cursor).
int ShowCursor(BOOL show) {
    const bool wasVisible = Cursor().displayCount >= 0;
    Cursor().displayCount += show ? 1 : -1;
    const bool visible = Cursor().displayCount >= 0;
    if (visible != wasVisible) HostShowCursor(visible);
    return Cursor().displayCount;
}

// Called by the game's start-up for the window class. Only the standard
// arrow exists.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR cursorName) {
    if (instance != nullptr || cursorName != IDC_ARROW) return nullptr;
    return &Cursor().arrow;
}

// Called by the game's start-up to centre the window.
int GetSystemMetrics(int index) {
    int width = 0;
    int height = 0;
    HostScreenSize(&width, &height);
    switch (index) {
    case SM_CXSCREEN:
        return width;
    case SM_CYSCREEN:
        return height;
    default:
        return 0;
    }
}

// Called by the player's keyboard test every frame. Only the "down now" bit
// is reported; the "pressed since the last call" bit is left clear.
SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kVirtualKeyCount) return 0;
    return HostIsKeyDown(virtualKey) ? kKeyDownBit : 0;
}
