// The host under the Win32 and Direct3D 9 stand-ins, over SDL2: one
// borderless window taken full screen, frames scaled in our own code into
// the window's own surface (no renderer, so no GPU, real or emulated), only
// their changed parts uploaded; keyboard events and state. The clock and
// sleeps are in host_clock.cpp, the X11 connection's care in
// x11_connection.cpp.
#include <SDL.h>

#include <csignal>
#include <cstdlib>

#include "frame_scaler.h"
#include "pixel_rect.h"
#include "platform/host.h"
#include "platform/present_observer.h"
#include "sdl_virtual_keys.h"
#include "x11_connection.h"

namespace {

constexpr int kNoDisplayWidth = 640;
constexpr int kNoDisplayHeight = 480;
constexpr uint32_t kOpaqueAlphaBits = 0xFF000000u;
// The device hands over a few dozen changed rectangles at most (bands of
// changed rows); more are joined.
constexpr int kMaxUploadRects = 32;

enum class VideoState { Untried, Up, Unavailable };

// The SDL objects, made once and kept for the process; SDL_Quit at exit
// gives the screen mode back.
struct SdlHost {
    VideoState video = VideoState::Untried;
    SDL_Window* window = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    bool displayOpen = false;
    // The window's surface as last painted whole, and where the frame sits
    // on it. A new surface (SDL remakes it when the window changes size) or
    // an exposed window is painted whole again: border and frame.
    SDL_Surface* surface = nullptr;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    FramePlacement placement{1, 0, 0};
    bool repaintWhole = true;
    // Frames are scaled straight into the surface when it holds 32-bit
    // XRGB or ARGB pixels; otherwise into this copy, which SDL converts.
    SDL_Surface* staging = nullptr;
    SDL_Rect uploads[kMaxUploadRects];
    // Whether SDL's own queue may hold events: not once HostPollEvent has
    // drained it, until the next pump (the events other threads may post,
    // such as audio devices coming and going, matter to nobody here).
    bool sdlMayHoldEvents = true;
};

SdlHost g_host;

// Set by the termination signals, read by HostPollEvent.
volatile std::sig_atomic_t g_closeSignalled = 0;

bool VideoUp() { return g_host.video == VideoState::Up; }

void NoteCloseSignal(int) { g_closeSignalled = 1; }

// A person's Ctrl+C or the desktop's SIGTERM asks the window to close, as
// SDL's own handlers would, but without needing an event pump to notice.
void CatchCloseSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = NoteCloseSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The display mode of exactly width x height on the window's display, if the
// display offers one.
bool FindExactMode(int width, int height, SDL_DisplayMode* found) {
    const int display = SDL_GetWindowDisplayIndex(g_host.window);
    if (display < 0) return false;
    const int modes = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == width && mode.h == height) {
            *found = mode;
            return true;
        }
    }
    return false;
}

// Exclusive mode at the frame's size when the display has it; otherwise the
// desktop, with the frame scaled and centred on black. Either way the window
// ends up over the whole display, with or without a window manager.
bool TakeScreen(int width, int height) {
    const int display = SDL_GetWindowDisplayIndex(g_host.window);
    SDL_Rect bounds{};
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return false;
    SDL_DisplayMode current;
    const bool atFrameSize = SDL_GetCurrentDisplayMode(display, &current) == 0 && current.w == width &&
                             current.h == height && bounds.w == width && bounds.h == height;
    // The display already runs at the frame's size: there is no mode to
    // change, and no full-screen request for a window manager to answer (SDL
    // waits up to 100 ms for one that may not exist).
    bool taken = atFrameSize;
    SDL_DisplayMode mode;
    if (!taken && FindExactMode(width, height, &mode) && SDL_SetWindowDisplayMode(g_host.window, &mode) == 0 &&
        SDL_SetWindowFullscreen(g_host.window, SDL_WINDOW_FULLSCREEN) == 0) {
        taken = true;
        SDL_GetDisplayBounds(display, &bounds);
    }
    if (!taken && SDL_SetWindowFullscreen(g_host.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    CoverDisplayBounds(bounds);
    return true;
}

// Starts SDL's video on a display a person can see. Left to itself SDL falls
// back to its offscreen driver when no display answers, and the game would
// run unseen; an SDL_VIDEODRIVER the user set is honoured as it is. Drivers
// whose display variable is unset are not tried, so their libraries print
// nothing.
bool StartVideoOnADisplay() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* const candidates[][2] = {{"x11", "DISPLAY"}, {"wayland", "WAYLAND_DISPLAY"}};
    for (const auto& [driver, variable] : candidates) {
        if (std::getenv(variable) == nullptr) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");  // a console without a desktop
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool DirectlyWritable(const SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

ScreenPixels ScreenOf(SDL_Surface* surface) {
    const uint32_t alpha = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ? kOpaqueAlphaBits : 0u;
    return ScreenPixels{static_cast<uint32_t*>(surface->pixels), surface->w, surface->h,
                        surface->pitch / static_cast<int>(sizeof(uint32_t)), alpha};
}

SDL_Rect ToSdlRect(const PixelRect& r) { return SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// Scales the frame rectangles into the window surface (through the staging
// copy when the surface is of another format); returns the screen
// rectangles written, at most kMaxUploadRects.
int ScaleIntoSurface(SDL_Surface* surface, const uint32_t* pixels, int pitch, const PixelRect* rects, int count) {
    const bool direct = g_host.staging == nullptr;
    const ScreenPixels screen = ScreenOf(direct ? surface : g_host.staging);
    int uploads = 0;
    for (int i = 0; i < count; ++i) {
        const PixelRect written = ScaleFrameRect(pixels, pitch, rects[i], g_host.placement, screen);
        if (RectIsEmpty(written)) continue;
        SDL_Rect rect = ToSdlRect(written);
        if (!direct) SDL_BlitSurface(g_host.staging, &rect, surface, &rect);
        if (uploads < kMaxUploadRects) {
            g_host.uploads[uploads++] = rect;
        } else {
            SDL_UnionRect(&g_host.uploads[uploads - 1], &rect, &g_host.uploads[uploads - 1]);
        }
    }
    return uploads;
}

// A new or exposed surface: black everywhere, then the whole frame.
void PaintWhole(SDL_Surface* surface, const uint32_t* pixels, int pitch) {
    if (g_host.surface != surface || surface->w != g_host.surfaceWidth || surface->h != g_host.surfaceHeight) {
        if (g_host.staging != nullptr) SDL_FreeSurface(g_host.staging);
        g_host.staging = DirectlyWritable(surface) ? nullptr
                                                   : SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                                                    SDL_PIXELFORMAT_RGB888);
        g_host.surface = surface;
        g_host.surfaceWidth = surface->w;
        g_host.surfaceHeight = surface->h;
        g_host.placement = PlaceFrame(surface->w, surface->h, g_host.frameWidth, g_host.frameHeight);
    }
    if (!DirectlyWritable(surface) && g_host.staging == nullptr) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (g_host.staging != nullptr) SDL_FillRect(g_host.staging, nullptr, 0);
    const PixelRect whole{0, 0, g_host.frameWidth, g_host.frameHeight};
    ScaleIntoSurface(surface, pixels, pitch, &whole, 1);
    SDL_UpdateWindowSurface(g_host.window);
    g_host.repaintWhole = false;
}

bool ReportCloseRequest(HostEvent* event) {
    event->kind = HostEventKind::CloseRequest;
    event->virtualKey = 0;
    return true;
}

}  // namespace

bool HostHasVideo() {
    if (g_host.video == VideoState::Untried) {
        EndProcessOnDisplayLoss();
        CatchCloseSignals();
        const bool up = StartVideoOnADisplay();
        g_host.video = up ? VideoState::Up : VideoState::Unavailable;
        if (up) std::atexit(SDL_Quit);
    }
    return VideoUp();
}

bool HostCreateWindow(int x, int y, int width, int height) {
    if (!HostHasVideo() || g_host.window != nullptr) return false;
    g_host.window = SDL_CreateWindow("", x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (g_host.window == nullptr) return false;
    AttachDisplayConnection(g_host.window);
    return true;
}

bool HostOpenDisplay(int width, int height) {
    if (!HostHasVideo()) return false;
    // A second device (the game retries with other vertex processing) reuses
    // the display already taken.
    if (g_host.displayOpen) return width == g_host.frameWidth && height == g_host.frameHeight;
    if (g_host.window == nullptr && !HostCreateWindow(0, 0, width, height)) return false;
    if (!TakeScreen(width, height)) return false;
    // The frame is made in software: a texture-backed surface would only
    // add a copy, and on a machine without a GPU an emulated one.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(g_host.window) == nullptr) return false;
    g_host.frameWidth = width;
    g_host.frameHeight = height;
    g_host.displayOpen = true;
    return true;
}

void HostPresent(const uint32_t* pixels, int width, int height, int pitch, const PixelRect* changed,
                 int changedCount) {
    if (!g_host.displayOpen || width != g_host.frameWidth || height != g_host.frameHeight) return;
    // SDL remakes the surface after the window changed size (as when the
    // screen was taken); otherwise this returns the same one.
    SDL_Surface* surface = SDL_GetWindowSurface(g_host.window);
    if (surface == nullptr) return;
    if (g_host.repaintWhole || surface != g_host.surface || surface->w != g_host.surfaceWidth ||
        surface->h != g_host.surfaceHeight) {
        PaintWhole(surface, pixels, pitch);
    } else if (changedCount > 0) {
        const int uploads = ScaleIntoSurface(surface, pixels, pitch, changed, changedCount);
        if (uploads > 0) SDL_UpdateWindowSurfaceRects(g_host.window, g_host.uploads, uploads);
    }
    NoteDisplayTraffic();
    HostFramePresented();
}

bool HostPollEvent(HostEvent* event) {
    if (!VideoUp()) return false;
    if (g_closeSignalled) {
        g_closeSignalled = 0;
        return ReportCloseRequest(event);
    }
    // Pumping reads the display connection: only when it has something, or
    // when SDL holds events already. The loop peeks a thousand times a
    // second and almost always finds nothing.
    if (!g_host.sdlMayHoldEvents || !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        if (!DisplayHasInput()) return false;
        SDL_PumpEvents();
        NoteDisplayTraffic();
    }
    g_host.sdlMayHoldEvents = true;
    SDL_Event sdlEvent;
    while (SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        switch (sdlEvent.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int virtualKey = VirtualKeyForKeycode(sdlEvent.key.keysym.sym);
            if (virtualKey == 0) break;
            event->kind = sdlEvent.type == SDL_KEYDOWN ? HostEventKind::KeyDown : HostEventKind::KeyUp;
            event->virtualKey = virtualKey;
            return true;
        }
        case SDL_WINDOWEVENT:
            switch (sdlEvent.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_SHOWN:
                g_host.repaintWhole = true;
                break;
            case SDL_WINDOWEVENT_CLOSE:
                return ReportCloseRequest(event);
            default:
                break;
            }
            break;
        case SDL_QUIT:
            return ReportCloseRequest(event);
        default:
            break;
        }
    }
    g_host.sdlMayHoldEvents = false;
    return false;
}

// The state SDL last pumped: current as of the frame loop's last peek.
bool HostIsKeyDown(int virtualKey) {
    if (!VideoUp()) return false;
    const SDL_Keycode keycode = KeycodeForVirtualKey(virtualKey);
    if (keycode == SDLK_UNKNOWN) return false;
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(keycode);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return scancode > SDL_SCANCODE_UNKNOWN && scancode < count && state[scancode] != 0;
}

void HostScreenSize(int* width, int* height) {
    SDL_DisplayMode desktop;
    if (HostHasVideo() && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        *width = desktop.w;
        *height = desktop.h;
        return;
    }
    *width = kNoDisplayWidth;
    *height = kNoDisplayHeight;
}

void HostShowCursor(bool visible) {
    if (VideoUp()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}
