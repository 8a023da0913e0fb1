// The main window and its window procedure.
#include "app/main_window.h"

#include <cstdlib>

#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"

HINSTANCE g_hInstance = nullptr;
HWND g_hWnd = nullptr;

namespace {

constexpr LPCSTR kWindowClassName = "MainWindow";
constexpr LPCSTR kWindowTitle = "";
constexpr DWORD kWindowStyle = WS_POPUP | WS_VISIBLE;

}  // namespace

bool RegisterMainWindowClass() {
    WNDCLASSEX windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEX);
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = g_hInstance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    return RegisterClassEx(&windowClass) != 0;
}

HWND CreateMainWindow() {
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - kWindowWidth / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - kWindowHeight / 2;
    return CreateWindowEx(0, kWindowClassName, kWindowTitle, kWindowStyle, x, y, kWindowWidth, kWindowHeight, nullptr,
                          nullptr, g_hInstance, nullptr);
}

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        ShowCursor(FALSE);
        return 0;
    case WM_PAINT:
        // The frame was composed by the loop; painting only presents it.
        PresentFrame();
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_KEYDOWN:
        // The player reads its keys from the key state; only Escape is a message.
        if (wParam == VK_ESCAPE) PostMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_DESTROY:
        ReleaseGraphics();
        std::exit(0);
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
