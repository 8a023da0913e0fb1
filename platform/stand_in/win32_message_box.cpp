// Win32 stand-in: the message box, which on Linux and in a web page shows
// nothing (windows.h says why).
#include <windows.h>

// Called by the game's start-up when it fails, after the same line went to
// standard error.
int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }
