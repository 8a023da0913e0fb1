// The end of the process when its display goes away, whatever the display
// server: one line on stderr and exit code 1, at once.
#pragma once

// Called by the X11 server's Xlib handler, and by the SDL host when a server
// reports its connection lost. Only async-signal-safe calls: the process may
// be anywhere inside Xlib or SDL.
[[noreturn]] void ExitForLostDisplay();
