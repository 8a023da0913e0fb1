// The machine under the Win32 and Direct3D 9 stand-ins: display, keyboard,
// clock and sleep. Linked once per program: the SDL host (host_sdl.cpp with
// host_clock.cpp) in the game, the web host (platform/host_web) in the web
// page, the null host (platform/host_null) in the tests and benchmarks.
// Everything here runs on the game's one thread.
#pragma once

#include <cstdint>

// Reported by the host when it pumps its events; the stand-in turns them into
// window messages for the one game window.
enum class HostEventKind { KeyDown, KeyUp, CloseRequest };
struct HostEvent {
    HostEventKind kind;
    int virtualKey;  // Windows virtual-key code, 0 for CloseRequest
};

// Whether the host can show video at all. Called by Direct3DCreate9, which
// returns null without it.
bool HostHasVideo();

// Starts the host's video and makes the game window, borderless, of the given
// client size and screen position. Called by CreateWindowEx. False when there
// is no display; the window then exists for messages only.
bool HostCreateWindow(int x, int y, int width, int height);

// Takes the display at width x height for the device. Called by
// IDirect3D9::CreateDevice. False when no display can be opened.
bool HostOpenDisplay(int width, int height);

// A rectangle of frame pixels: left and top inclusive, right and bottom
// exclusive.
struct PixelRect {
    int left;
    int top;
    int right;
    int bottom;
};

// Shows one finished back buffer (0x00RRGGBB words, rows top-down, pitch in
// words) and returns without waiting for a retrace: the frame loop keeps its
// own schedule. Only the `changedCount` rectangles of `changed` differ from the frame shown
// before; the host may take everything else as on the screen already (and
// must show the whole frame whenever its screen lost what it showed).
// Called by IDirect3DDevice9::Present.
void HostPresent(const uint32_t* pixels, int width, int height, int pitch, const PixelRect* changed,
                 int changedCount);

// Called by PeekMessage/GetMessage; returns false when no event is waiting.
bool HostPollEvent(HostEvent* event);

// Called by GetAsyncKeyState with a Windows virtual-key code.
bool HostIsKeyDown(int virtualKey);

// Milliseconds, wrapping at 2^32. Called by timeGetTime.
uint32_t HostMilliseconds();

// Called by Sleep.
void HostSleep(uint32_t milliseconds);

// Size of the primary screen; 640 x 480 when there is no display. Called by
// GetSystemMetrics.
void HostScreenSize(int* width, int* height);

// Called by ShowCursor when the display count crosses zero.
void HostShowCursor(bool visible);

// Why the last of HostHasVideo, HostCreateWindow and HostOpenDisplay to fail
// did, in a player's words with the display system's own reason, one line
// without a newline; empty when the host gave none. Called by FormatMessage
// for the error the stand-in sets when the host fails it.
const char* HostFailureReason();
