// The Wayland server's connection to the compositor, for its own window
// (wayland_window.cpp), its input (wayland_input.cpp) and its window image:
// the compositor's globals the game needs, its outputs, and the pump that
// reads and dispatches its events without ever waiting. A lost connection
// ends the process (display_loss.h). Everything runs on the game's thread.
#pragma once

#include <wayland-client.h>

#include <cstdint>

#include "xdg-shell-client-protocol.h"

struct zwp_idle_inhibit_manager_v1;

// What the host's video start calls in place of SDL's: connects to the
// compositor WAYLAND_DISPLAY names and reads its globals. False when it does
// not answer (`refusal` null) or lacks what the game needs (`refusal` says
// what, in a player's words): surfaces in shared memory, desktop windows
// (xdg_wm_base), a seat for the keyboard and pointer.
bool Wayland_Connect(const char** refusal);

// The compositor's globals, once connected; the idle inhibitor's manager is
// null where the compositor offers none. The seat is bound by its one user,
// the input, which listens to it from then on.
wl_compositor* Wayland_Compositor();
uint32_t Wayland_CompositorVersion();
wl_subcompositor* Wayland_Subcompositor();
wl_shm* Wayland_Shm();
xdg_wm_base* Wayland_WmBase();
wl_seat* Wayland_BindSeat();
zwp_idle_inhibit_manager_v1* Wayland_IdleInhibitManager();

// An output's scale (how many of its pixels a unit of surface covers); 0
// for an output the compositor no longer has.
int Wayland_OutputScale(const wl_output* output);

// The largest scale of the outputs: the best guess for a window that has
// not been shown yet.
int Wayland_LargestOutputScale();

// The first output's size in surface units (its mode over its scale); false
// before the compositor has said.
bool Wayland_FirstOutputSize(int* width, int* height);

// Called by the own window's event poll: reads what the compositor sent, if
// anything, and dispatches it, without waiting. Right after a watched sleep
// (platform/sleep_watch.h), what the sleep saw answers without a system
// call.
void Wayland_Pump();

// Sends the requests made so far. Called after each commit.
void Wayland_Flush();

// Waits for the compositor to have handled every request so far (and
// dispatches what it sent meanwhile); for the one wait at start-up.
void Wayland_Roundtrip();
