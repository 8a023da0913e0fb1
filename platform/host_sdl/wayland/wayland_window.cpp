// The Wayland server's own full-screen window; see wayland_window.h.
#include "wayland_window.h"

#include <algorithm>
#include <cstdlib>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "wayland_connection.h"
#include "wayland_listener.h"
#include "xdg-shell-client-protocol.h"

namespace {

// The frame's size, for a compositor that leaves the size to the window.
constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;
// Outputs a window can be on at once (it spans the edge of two or three).
constexpr int kMaxEnteredOutputs = 4;
// Roundtrips waited for the first configure; a compositor sends it in
// answer to the first commit, so one is the rule.
constexpr int kConfigureRoundtrips = 10;
// The first compositor version with wl_surface.set_buffer_scale.
constexpr uint32_t kBufferScaleVersion = 3;

// The one window, made by Wayland_CreateWindow; the game's thread alone.
struct WaylandWindow {
    wl_surface* surface = nullptr;
    wl_surface* frameSurface = nullptr;
    wl_subsurface* frameSubsurface = nullptr;
    xdg_surface* desktopSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zwp_idle_inhibitor_v1* idleInhibitor = nullptr;
    // The size the compositor last gave, in surface units, once configured;
    // the size its pending configure brings.
    bool configured = false;
    int width = 0;
    int height = 0;
    int pendingWidth = 0;
    int pendingHeight = 0;
    // The outputs the surface is on, as the compositor said, and the scale
    // they last gave (kept while it is on none, as when hidden).
    const wl_output* entered[kMaxEnteredOutputs] = {};
    int enteredCount = 0;
    int scale = 1;
    bool closeRequested = false;
};

WaylandWindow g_window;

void EnterOutput(void*, wl_surface*, wl_output* output) {
    if (g_window.enteredCount < kMaxEnteredOutputs) g_window.entered[g_window.enteredCount++] = output;
}

void LeaveOutput(void*, wl_surface*, wl_output* output) {
    const wl_output** end = g_window.entered + g_window.enteredCount;
    const wl_output** left = std::find(g_window.entered, end, output);
    if (left == end) return;
    *left = end[-1];
    --g_window.enteredCount;
}

const wl_surface_listener kSurfaceListener = {EnterOutput, LeaveOutput};

void NoteToplevelSize(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    g_window.pendingWidth = width;
    g_window.pendingHeight = height;
}

void NoteCloseRequest(void*, xdg_toplevel*) { g_window.closeRequested = true; }

const xdg_toplevel_listener kToplevelListener = {
    NoteToplevelSize,
    NoteCloseRequest,
    Ignored<decltype(xdg_toplevel_listener::configure_bounds)>::Event,
    Ignored<decltype(xdg_toplevel_listener::wm_capabilities)>::Event,
};

// The whole surface is opaque: the compositor need draw nothing beneath it.
void MarkOpaque(wl_surface* surface) {
    wl_region* region = wl_compositor_create_region(Wayland_Compositor());
    wl_region_add(region, 0, 0, g_window.width, g_window.height);
    wl_surface_set_opaque_region(surface, region);
    wl_region_destroy(region);
}

// A configure is acknowledged at once: the host paints the window whole at
// its new size before its next commit, and a full-screen window may show a
// smaller buffer meanwhile.
void ApplyConfigure(void*, xdg_surface* desktopSurface, uint32_t serial) {
    xdg_surface_ack_configure(desktopSurface, serial);
    if (g_window.pendingWidth > 0 && g_window.pendingHeight > 0) {
        g_window.width = g_window.pendingWidth;
        g_window.height = g_window.pendingHeight;
    } else if (!g_window.configured && !Wayland_FirstOutputSize(&g_window.width, &g_window.height)) {
        g_window.width = kFallbackWidth;
        g_window.height = kFallbackHeight;
    }
    g_window.configured = true;
    MarkOpaque(g_window.surface);
    MarkOpaque(g_window.frameSurface);
    // The window is its own surface's size, whatever the frame's surface
    // on it still holds (a buffer of the old size, until the host has
    // painted the new one).
    xdg_surface_set_window_geometry(desktopSurface, 0, 0, g_window.width, g_window.height);
}

const xdg_surface_listener kDesktopSurfaceListener = {ApplyConfigure};

}  // namespace

void Wayland_CreateWindow() {
    if (g_window.surface != nullptr) return;
    g_window.surface = wl_compositor_create_surface(Wayland_Compositor());
    wl_surface_add_listener(g_window.surface, &kSurfaceListener, nullptr);
    g_window.desktopSurface = xdg_wm_base_get_xdg_surface(Wayland_WmBase(), g_window.surface);
    xdg_surface_add_listener(g_window.desktopSurface, &kDesktopSurfaceListener, nullptr);
    g_window.frameSurface = wl_compositor_create_surface(Wayland_Compositor());
    g_window.frameSubsurface =
        wl_subcompositor_get_subsurface(Wayland_Subcompositor(), g_window.frameSurface, g_window.surface);
    // Its frames show as they are committed, not with the window's.
    wl_subsurface_set_desync(g_window.frameSubsurface);
    g_window.toplevel = xdg_surface_get_toplevel(g_window.desktopSurface);
    xdg_toplevel_add_listener(g_window.toplevel, &kToplevelListener, nullptr);
    xdg_toplevel_set_title(g_window.toplevel, "");
    g_window.scale = Wayland_LargestOutputScale();
    if (const char* id = std::getenv("SDL_VIDEO_WAYLAND_WMCLASS")) xdg_toplevel_set_app_id(g_window.toplevel, id);
    // The game is played with game pads too, which the compositor never
    // sees: without this the screen would blank mid-game.
    if (zwp_idle_inhibit_manager_v1* manager = Wayland_IdleInhibitManager())
        g_window.idleInhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(manager, g_window.surface);
}

bool Wayland_TakeScreen() {
    if (g_window.toplevel == nullptr) return false;
    // Asked before the first commit, so the window is never shown as any
    // other window first.
    xdg_toplevel_set_fullscreen(g_window.toplevel, nullptr);
    wl_surface_commit(g_window.surface);
    for (int i = 0; i < kConfigureRoundtrips && !g_window.configured; ++i) Wayland_Roundtrip();
    return g_window.configured;
}

int Wayland_WindowScale() {
    if (Wayland_CompositorVersion() < kBufferScaleVersion) return 1;
    int scale = 0;
    for (int i = 0; i < g_window.enteredCount; ++i) scale = std::max(scale, Wayland_OutputScale(g_window.entered[i]));
    if (scale > 0) g_window.scale = scale;
    return g_window.scale;
}

void Wayland_WindowPixelSize(int* width, int* height) {
    const int scale = Wayland_WindowScale();
    *width = g_window.width * scale;
    *height = g_window.height * scale;
}

wl_surface* Wayland_WindowSurface() { return g_window.surface; }
wl_surface* Wayland_FrameSurface() { return g_window.frameSurface; }

void Wayland_PlaceFrameSurface(int x, int y) {
    if (g_window.frameSubsurface != nullptr) wl_subsurface_set_position(g_window.frameSubsurface, x, y);
}

bool Wayland_TakeCloseRequest() {
    const bool requested = g_window.closeRequested;
    g_window.closeRequested = false;
    return requested;
}
