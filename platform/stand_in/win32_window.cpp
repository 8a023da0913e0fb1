// Win32 stand-in: window classes, windows and the default window procedure.
#include <strings.h>

#include "platform/host.h"
#include "win32_state.h"
#include "win32_window_registry.h"

namespace {

using win32::kMaxClassNameLength;
using win32::WindowClass;

constexpr LRESULT kCreateRefused = -1;
constexpr int kShowCommandHide = 0;  // SW_HIDE

win32::WindowTable& Table() { return win32::State().windows; }

const WindowClass* FindClass(LPCSTR name) {
    for (int i = 0; i < Table().classCount; ++i)
        if (strcasecmp(Table().classes[i].name, name) == 0) return &Table().classes[i];
    return nullptr;
}

PlatformWindow* FreeWindowSlot() {
    for (PlatformWindow& window : Table().windows)
        if (!window.live) return &window;
    return nullptr;
}

bool InPool(HWND window) {
    for (const PlatformWindow& slot : Table().windows)
        if (&slot == window) return true;
    return false;
}

}  // namespace

namespace win32 {

bool IsLiveWindow(HWND window) { return window != nullptr && InPool(window) && window->live; }

HWND GameWindow() {
    for (PlatformWindow& window : Table().windows)
        if (window.live && window.topLevel) return &window;
    return nullptr;
}

HWND WindowNeedingPaint() {
    for (PlatformWindow& window : Table().windows)
        if (window.live && window.visible && window.invalid) return &window;
    return nullptr;
}

LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsLiveWindow(window)) return 0;
    return window->procedure(window, message, wParam, lParam);
}

}  // namespace win32

// Called by the game's start-up once, before CreateWindowEx. Class names are
// integer atoms on Win32 too, but the game registers by string only.
ATOM RegisterClassEx(const WNDCLASSEX* windowClass) {
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEX)) return 0;
    if (windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr) return 0;
    if (IS_INTRESOURCE(windowClass->lpszClassName)) return 0;
    if (FindClass(windowClass->lpszClassName) != nullptr || Table().classCount == win32::kMaxClasses) return 0;
    size_t length = 0;
    while (windowClass->lpszClassName[length] != '\0') {
        if (++length > kMaxClassNameLength) return 0;
    }
    WindowClass& added = Table().classes[Table().classCount++];
    for (size_t i = 0; i <= length; ++i) added.name[i] = windowClass->lpszClassName[i];
    added.procedure = windowClass->lpfnWndProc;
    // Atoms for registered classes start above the reserved range, as on Win32.
    constexpr ATOM kFirstClassAtom = 0xC000;
    return static_cast<ATOM>(kFirstClassAtom + Table().classCount - 1);
}

// Called by the game's start-up. WM_CREATE carries no CREATESTRUCT here
// (lParam 0): the game reads nothing from it.
HWND CreateWindowEx(DWORD, LPCSTR className, LPCSTR, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
    if (className == nullptr || IS_INTRESOURCE(className)) return nullptr;
    const WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) return nullptr;
    PlatformWindow* window = FreeWindowSlot();
    if (window == nullptr) return nullptr;
    *window = PlatformWindow{};
    window->live = true;
    window->topLevel = parent == nullptr;
    window->procedure = windowClass->procedure;
    window->visible = (style & WS_VISIBLE) != 0;
    window->invalid = window->visible;
    // Without a display the window still exists and takes messages.
    HostCreateWindow(x, y, width, height);
    if (window->procedure(window, WM_CREATE, 0, 0) == kCreateRefused) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

// Called by the game's start-up after the graphics are up. Returns whether
// the window was visible before.
BOOL ShowWindow(HWND window, int showCommand) {
    if (!win32::IsLiveWindow(window)) return FALSE;
    BOOL wasVisible = window->visible ? TRUE : FALSE;
    window->visible = showCommand != kShowCommandHide;
    if (window->visible && !wasVisible) window->invalid = true;
    return wasVisible;
}

// Called by the game's start-up right after ShowWindow: paints at once, not
// through the queue, when the window needs it.
BOOL UpdateWindow(HWND window) {
    if (!win32::IsLiveWindow(window)) return FALSE;
    if (window->visible && window->invalid) win32::SendWindowMessage(window, WM_PAINT, 0, 0);
    return TRUE;
}

// Called by the game's window procedure for every message it does not
// handle. WM_PAINT validates, as the Win32 default does, so a window that
// leaves painting to it is not painted for ever.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        ValidateRect(window, nullptr);
        return 0;
    default:
        return 0;
    }
}

// Called by DefWindowProc on WM_CLOSE. WM_DESTROY is sent while the window
// is still alive; the game's handler ends the process from there.
BOOL DestroyWindow(HWND window) {
    if (!win32::IsLiveWindow(window)) return FALSE;
    win32::SendWindowMessage(window, WM_DESTROY, 0, 0);
    win32::DiscardMessagesFor(window);
    *window = PlatformWindow{};
    return TRUE;
}
