// What the web host asks of the page, defined in JavaScript by web_host.js
// (linked into the module as a library) and called only by web_host.cpp,
// on the page's one thread.
#pragma once

#include <cstdint>

#include "platform/host.h"

extern "C" {

// Whether the page has its canvas with a 2D context.
bool web_host_has_canvas();
// Sizes the canvas to the frame, fills it black, places it on the page and
// starts listening to keys; false without a canvas.
bool web_host_open_canvas(int width, int height);
// Shows the `count` rectangles of `rgba` (width x height, 4 bytes a pixel,
// rows top-down) on the canvas.
void web_host_show(const uint8_t* rgba, int width, int height, const PixelRect* rects, int count);
// The next key event: 0 when none is waiting, otherwise the virtual key,
// with 0x10000 set for a press.
int web_host_next_key_event();
bool web_host_key_down(int virtualKey);
// performance.now() in whole milliseconds.
double web_host_now_ms();
// Suspend the module (Asyncify): until the page's next animation frame, or
// `fallbackMs` when the page draws none; or for `ms`.
void web_host_sleep_until_frame(uint32_t fallbackMs);
void web_host_sleep_for(uint32_t ms);
void web_host_show_cursor(bool visible);
// Why the canvas is missing, for HostFailureReason.
const char* web_host_failure_reason();
}
