// The program's one window: its class, creation and window procedure.
#pragma once

#include <windows.h>

// Kept from WinMain's arguments.
extern HINSTANCE g_hInstance;
// The main window, written once by WinMain.
extern HWND g_hWnd;

constexpr int kWindowWidth = 512;
constexpr int kWindowHeight = 480;

// Registers "MainWindow" with MainWndProc. False when it cannot be registered.
bool RegisterMainWindowClass();

// Creates the borderless, visible window centred on the primary screen.
HWND CreateMainWindow();

// Hides the cursor on creation, presents on paint, closes on Escape and ends
// the process with exit code 0 when the window is destroyed.
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
