// Linux stand-in for the part of Win32 that the game and the audio kit call.
// Declarations follow the documented Win32 contracts; the implementation lives
// in platform/stand_in and runs over a host (SDL2 in the game, the null host
// in tests).
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK

typedef int32_t BOOL;
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int16_t SHORT;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef LONG_PTR LRESULT;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef int32_t HRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

typedef uint32_t ULONG;

#define TRUE 1
#define FALSE 0

#define S_OK static_cast<HRESULT>(0)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

struct PlatformWindow;
struct PlatformModule;
struct PlatformResource;
typedef PlatformWindow* HWND;
typedef PlatformModule* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef PlatformResource* HRSRC;
typedef void* HGLOBAL;
typedef struct PlatformIcon* HICON;
typedef struct PlatformCursor* HCURSOR;
typedef struct PlatformBrush* HBRUSH;
typedef struct PlatformMenu* HMENU;
typedef WORD ATOM;
typedef intptr_t(WINAPI* FARPROC)();

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSEX {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

// Integer resource ids travel in place of names, as on Win32.
#define MAKEINTRESOURCE(id) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)

#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_MANIFEST MAKEINTRESOURCE(24)
#define IDC_ARROW MAKEINTRESOURCE(32512)

#define CS_CLASSDC 0x0040

#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u

#define SW_SHOWDEFAULT 10

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_USER 0x0400

#define ERROR_SUCCESS 0u
#define ERROR_BAD_ARGUMENTS 160u
#define ERROR_DEVICE_NOT_CONNECTED 1167u

#define VK_ESCAPE 0x1B
#define VK_LEFT 0x25
#define VK_RIGHT 0x27

// Window classes and windows. Called by the game's start-up.
ATOM RegisterClassEx(const WNDCLASSEX* windowClass);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID createParam);
BOOL ShowWindow(HWND window, int showCommand);
BOOL UpdateWindow(HWND window);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DestroyWindow(HWND window);

// The message queue. Called by the game's frame loop and window procedure.
BOOL PeekMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);

// Cursor, screen and keyboard.
int ShowCursor(BOOL show);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR cursorName);
int GetSystemMetrics(int index);
SHORT GetAsyncKeyState(int virtualKey);

// Time.
void Sleep(DWORD milliseconds);

// The calling thread's last error, and its text. The stand-in sets
// ERROR_DEVICE_NOT_AVAILABLE when the machine has no display or refuses the
// one the game asks for; its text is then the host's reason, if it gave one.
// Called by the game's start-up to say why it failed.
#define ERROR_SUCCESS 0u
#define ERROR_DEVICE_NOT_AVAILABLE 4319u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
DWORD GetLastError();
void SetLastError(DWORD error);
// Only FORMAT_MESSAGE_FROM_SYSTEM into the caller's buffer; `source`,
// `languageId` and `arguments` are ignored. Returns the characters written
// without the terminating zero, 0 when the error has no text.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments);

// A message box: the game's start-up names what failed in one. On Linux and
// in a web page it shows nothing and answers IDOK at once: the game has said
// the same line on standard error, where a Linux player looks and which the
// page shows, and the display a box would need may be what failed.
#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define IDOK 1
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Resources of the executable, from the table that the build links in
// (see platform/resource_table.h).
HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// DLLs loaded at run time. Only XInput's ("xinput1_4.dll",
// "XInput9_1_0.dll", any case) exist, and only while the host has pads to
// offer (xinput.h). Called by the game's start-up.
HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// Entry point that the game defines; the platform's main() calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
