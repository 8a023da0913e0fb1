// The end of the process when its display goes away, whatever the video
// driver: one line on stderr and exit code 1, at once.
#pragma once

// Called by the X11 connection's Xlib handler and by the SDL host when SDL
// reports the Wayland connection lost. Only async-signal-safe calls: the
// process may be anywhere inside Xlib or SDL.
[[noreturn]] void EndOnDisplayLoss();
