// host.h in a web page: the frame drawn into the page's canvas, keys from
// the page's keyboard events, performance.now() for the clock and the
// page's animation frames for the loop's sleeps. The page's side is
// web_host.js.
//
// The loop: the game keeps its own (RunFrameLoop: messages, a frame when one
// is due, Sleep(1)); Sleep suspends the module with Asyncify until the
// page's next animation frame and the loop goes on from there. Of the two
// ways to run a loop that never returns in a page, this one keeps the
// game's source whole: the other, a step per animation frame, needs the loop
// cut in two at its Sleep and driven from outside. The cost, measured
// (docs/web.md): Asyncify instruments only the calls from main down to
// Sleep (indirect calls are left alone), so the module grows by under 1%,
// and a suspension and resumption costs microseconds a frame.
//
// Waking at animation frames, not on a 1 ms timer: a frame can reach the
// screen only at an animation frame, and a 1 ms timer wakes the page 250
// times a second (browsers hold nested timers to 4 ms) to find nothing due.
// The game's schedule stays its own: at any display rate each wake renders
// the frames due by the clock, so it advances 60 frames a second on 120 and
// 144 Hz screens alike. A page that draws no animation frames (a hidden tab)
// wakes on a timer instead, which the browser throttles; the frame clock's
// bounded catch-up then decides what is rendered.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/host.h"
#include "platform/present_observer.h"
#include "web_gamepad.h"
#include "web_host_page.h"

namespace {

constexpr int kKeyPressed = 0x10000;
constexpr int kKeyMask = 0xFFFF;
// How long a sleep lasts when no animation frame comes: a little over one
// frame of the game's, so a display slower than 60 Hz (or a page whose
// frames the browser holds back) still wakes the loop once a frame.
constexpr uint32_t kSleepWithoutAnimationFramesMs = 17;
constexpr uint32_t kOpaqueAlpha = 0xFF000000u;
constexpr int kNoScreenWidth = 640;
constexpr int kNoScreenHeight = 480;

// The page's picture as the canvas holds it, written only by HostPresent
// (and sized by HostOpenDisplay) on the page's one thread.
struct WebHost {
    int width = 0;
    int height = 0;
    uint32_t* rgba = nullptr;  // width x height pixels, RGBA bytes in memory order
};
WebHost g_web;

// 0x00RRGGBB to the canvas's bytes R, G, B, A (little-endian words).
uint32_t CanvasPixel(uint32_t pixel) {
    return kOpaqueAlpha | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

}  // namespace

bool HostHasVideo() { return web_host_has_canvas(); }

// The canvas is the window: nothing to make.
bool HostCreateWindow(int, int, int, int) { return web_host_has_canvas(); }

bool HostOpenDisplay(int width, int height) {
    if (g_web.rgba != nullptr) return g_web.width == width && g_web.height == height;
    if (!web_host_open_canvas(width, height)) return false;
    // Made once for the process, as the device is: the picture lives until the page closes.
    g_web.rgba = new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)];
    std::fill_n(g_web.rgba, static_cast<size_t>(width) * static_cast<size_t>(height), kOpaqueAlpha);
    g_web.width = width;
    g_web.height = height;
    return true;
}

void HostPresent(const uint32_t* pixels, int width, int height, int pitch, const PixelRect* changed,
                 int changedCount) {
    if (g_web.rgba == nullptr || width != g_web.width || height != g_web.height) return;
    for (int i = 0; i < changedCount; ++i) {
        const PixelRect& rect = changed[i];
        for (int y = rect.top; y < rect.bottom; ++y) {
            const uint32_t* from = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
            uint32_t* to = g_web.rgba + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int x = rect.left; x < rect.right; ++x) to[x] = CanvasPixel(from[x]);
        }
    }
    if (changedCount > 0)
        web_host_show(reinterpret_cast<const uint8_t*>(g_web.rgba), width, height, changed, changedCount);
    HostFramePresented();
}

// The pads are read once a drain of the events, as it ends: fresh before
// each frame, without a copy of the pads for every event polled.
bool HostPollEvent(HostEvent* event) {
    const int next = web_host_next_key_event();
    if (next == 0) {
        PumpWebGamepads();
        return false;
    }
    *event = HostEvent{(next & kKeyPressed) != 0 ? HostEventKind::KeyDown : HostEventKind::KeyUp, next & kKeyMask};
    return true;
}

bool HostIsKeyDown(int virtualKey) { return web_host_key_down(virtualKey); }

uint32_t HostMilliseconds() { return static_cast<uint32_t>(static_cast<uint64_t>(web_host_now_ms())); }

// Called by Sleep: a sleep no longer than a frame ends at the page's next
// animation frame (see the top of this file); a longer one lasts its time.
void HostSleep(uint32_t milliseconds) {
    if (milliseconds <= kSleepWithoutAnimationFramesMs)
        web_host_sleep_until_frame(kSleepWithoutAnimationFramesMs);
    else
        web_host_sleep_for(milliseconds);
}

// The page is the screen, and its size means nothing to the game, which only
// centres its window on it: the frame's own size.
void HostScreenSize(int* width, int* height) {
    *width = kNoScreenWidth;
    *height = kNoScreenHeight;
}

void HostShowCursor(bool visible) { web_host_show_cursor(visible); }

const char* HostFailureReason() { return web_host_failure_reason(); }
