// The host under the Win32 and Direct3D 9 stand-ins, over SDL2: one
// borderless window taken full screen, frames scaled in our own code into
// the window's own pixels (no renderer, so no GPU, real or emulated), only
// their changed parts uploaded; keyboard events and state. What the host
// needs of the display server beneath SDL's window (the window's pixels
// shared with it, pending input, loss) it asks the server's entry in the
// table of display_server.h; a server that runs a window of its own in
// place of SDL's (own_window.h) is asked for the window, its events and its
// keys too. SDL's video drivers are started in sdl_video_start.cpp, the
// clock and sleeps are the real clock's (platform/host_clock).
#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display_loss.h"
#include "display_server.h"
#include "frame_scaler.h"
#include "host_failure.h"
#include "pixel_layout.h"
#include "platform/host.h"
#include "platform/pixel_rect.h"
#include "platform/present_observer.h"
#include "sdl_gamepad.h"
#include "sdl_video_start.h"
#include "sdl_virtual_keys.h"

namespace {

constexpr int kNoDisplayWidth = 640;
constexpr int kNoDisplayHeight = 480;
constexpr uint32_t kOpaqueAlphaBits = 0xFF000000u;
// The device hands over a few dozen changed rectangles at most (bands of
// changed rows); more are joined.
constexpr int kMaxUploadRects = 32;

enum class VideoState { Untried, Up, Unavailable };

// The SDL objects, made once and kept for the process.
struct SdlHost {
    VideoState video = VideoState::Untried;
    // The game's window: SDL's, or the server's own (then `window` stays
    // null).
    bool windowMade = false;
    SDL_Window* window = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
    bool displayOpen = false;
    // Every display server of the build's table, filled on the first
    // HostHasVideo, and the one the window is on: the server whose own
    // window the video start started, or the server named after SDL's video
    // driver once the window attached to it, else the table's last, "none".
    DisplayServer servers[kMaxDisplayServers]{};
    int serverCount = 0;
    const DisplayServer* server = nullptr;
    // Where frames are scaled to: the server's window image while one can be
    // made, otherwise SDL's window surface. Either is painted whole (border
    // and frame) when it is new or its window was exposed; `screen` is its
    // size as last painted whole, `placement` where the frame sits on it.
    // An image may hold only the part of the window the frame covers (the
    // server shows the rest black); `imageWindow` is the window's size it
    // was made for.
    bool useWindowImage = true;
    ScreenPixels screen{};
    FramePlacement placement{1, 0, 0};
    PixelRect imageWindow{};
    bool repaintWhole = true;
    // The SDL surface last painted whole. Frames are scaled straight into it
    // when it holds 32-bit XRGB or ARGB pixels; otherwise into the staging
    // copy, converted into the surface by our own copy where the surface's
    // layout allows (`stagingLayout`), else by SDL.
    SDL_Surface* surface = nullptr;
    SDL_Surface* staging = nullptr;
    PixelLayout stagingLayout{};
    bool convertsStaging = false;
    PixelRect written[kMaxUploadRects];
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

// The server's own window, when the video start started one.
const OwnWindow* Own() { return g_host.server->ownWindow; }

void NoteCloseSignal(int) { g_closeSignalled = 1; }

// A person's Ctrl+C (SIGINT) or Ctrl+\ (SIGQUIT), the terminal closing or
// the session ending (SIGHUP) and the desktop's SIGTERM each ask the window
// to close, as SDL's own handlers would for two of them, but without needing
// an event pump to notice: the game ends as after Escape, exit code 0.
constexpr int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void CatchCloseSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = NoteCloseSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : kCloseSignals) sigaction(number, &action, nullptr);
}

// The desktop at its own mode, the frame scaled and centred on black. The
// display's mode is never changed, so no ending (SIGKILL, a crash) can leave
// it changed. Full screen is asked for whatever the display's size: at the
// frame's own size a window manager would otherwise place the game like any
// window, under its panels. Where no window manager would answer the request,
// the server covers the display itself and SDL is asked for nothing (it would
// wait 100 ms for an answer, at start and again at exit).
bool TakeScreen() {
    const int display = SDL_GetWindowDisplayIndex(g_host.window);
    SDL_Rect bounds{};
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return false;
    if (g_host.server->CoverDisplay(bounds)) return true;
    return SDL_SetWindowFullscreen(g_host.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

// Every server of the table, each given its chance to catch its
// connection's loss before SDL's video starts; the last ("none") stands
// until a window attaches.
void CreateServers() {
    while (g_host.serverCount < kMaxDisplayServers && kDisplayServers[g_host.serverCount] != nullptr) {
        kDisplayServers[g_host.serverCount]->CreateServer(&g_host.servers[g_host.serverCount]);
        ++g_host.serverCount;
    }
    for (int i = 0; i < g_host.serverCount; ++i) g_host.servers[i].CatchConnectionLoss();
    g_host.server = &g_host.servers[g_host.serverCount - 1];
}

// For the video start: the first server of the table named after `driver`
// that runs a window of its own starts it.
OwnVideoStart StartOwnVideo(const char* driver, const char** refusal) {
    for (int i = 0; i + 1 < g_host.serverCount; ++i) {
        const char* const served = kDisplayServers[i]->driver;
        const OwnWindow* const own = g_host.servers[i].ownWindow;
        if (own == nullptr || served == nullptr || SDL_strcasecmp(driver, served) != 0) continue;
        if (!own->StartVideo(refusal)) return OwnVideoStart::Failed;
        g_host.server = &g_host.servers[i];
        return OwnVideoStart::Started;
    }
    return OwnVideoStart::NotOwn;
}

// The window's server: the first of the table named after SDL's video
// driver that takes hold of the window, else "none".
void AttachServer(SDL_Window* window) {
    const char* const driver = SDL_GetCurrentVideoDriver();
    g_host.server = &g_host.servers[g_host.serverCount - 1];
    for (int i = 0; i + 1 < g_host.serverCount; ++i) {
        const char* const served = kDisplayServers[i]->driver;
        if (driver != nullptr && served != nullptr && std::strcmp(driver, served) == 0 &&
            g_host.servers[i].ownWindow == nullptr && g_host.servers[i].AttachWindow(window)) {
            g_host.server = &g_host.servers[i];
            return;
        }
    }
    g_host.server->AttachWindow(window);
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

// Scales the frame rectangles into the screen; returns the screen
// rectangles written (in g_host.written), at most kMaxUploadRects.
int ScaleIntoScreen(const uint32_t* pixels, int pitch, const PixelRect* rects, int count) {
    int made = 0;
    for (int i = 0; i < count; ++i) {
        const PixelRect written = ScaleFrameRect(pixels, pitch, rects[i], g_host.placement, g_host.screen);
        if (RectIsEmpty(written)) continue;
        if (made < kMaxUploadRects) {
            g_host.written[made++] = written;
        } else {
            g_host.written[made - 1] = UniteRects(g_host.written[made - 1], written);
        }
    }
    return made;
}

void ClearScreen() {
    for (int y = 0; y < g_host.screen.height; ++y) {
        uint32_t* row = g_host.screen.pixels + static_cast<size_t>(y) * g_host.screen.pitch;
        std::fill(row, row + g_host.screen.width, g_host.screen.alphaBits);
    }
}

bool ImageFitsWindow(int width, int height) {
    return g_host.screen.pixels != nullptr && g_host.imageWindow.right == width && g_host.imageWindow.bottom == height;
}

// A new window image for a window of width x height, told the part of it
// the frame covers; the frame's placement on the image.
bool MakeImage(int width, int height) {
    const PixelRect frame{0, 0, g_host.frameWidth, g_host.frameHeight};
    const PixelRect frameArea =
        ScreenRectOf(frame, PlaceFrame(width, height, g_host.frameWidth, g_host.frameHeight), width, height);
    if (!g_host.server->MakeImage(width, height, frameArea, &g_host.screen)) return false;
    g_host.imageWindow = PixelRect{0, 0, width, height};
    g_host.placement = PlaceFrame(g_host.screen.width, g_host.screen.height, g_host.frameWidth, g_host.frameHeight);
    return true;
}

// The window image, new or exposed: black everywhere, then the whole frame.
// False when no image can be had; the host then keeps to SDL's surface.
bool PaintWholeImage(int width, int height, const uint32_t* pixels, int pitch) {
    if (!ImageFitsWindow(width, height) && !MakeImage(width, height)) return false;
    g_host.server->AwaitImageRead(&g_host.screen);
    ClearScreen();
    const PixelRect whole{0, 0, g_host.frameWidth, g_host.frameHeight};
    ScaleIntoScreen(pixels, pitch, &whole, 1);
    const PixelRect screen{0, 0, g_host.screen.width, g_host.screen.height};
    g_host.server->UploadImage(&screen, 1);
    g_host.repaintWhole = false;
    return true;
}

// The frame's changed rectangles into the window image, and only them sent.
void PresentIntoImage(const uint32_t* pixels, int pitch, const PixelRect* changed, int changedCount) {
    g_host.server->AwaitImageRead(&g_host.screen);
    const int uploads = ScaleIntoScreen(pixels, pitch, changed, changedCount);
    g_host.server->UploadImage(g_host.written, uploads);
}

// A rectangle of the staging copy into the same place of the surface.
void CopyStaging(SDL_Surface* surface, const PixelRect& rect) {
    SDL_Rect r = ToSdlRect(rect);
    if (!g_host.convertsStaging || SDL_LockSurface(surface) != 0) {
        SDL_BlitSurface(g_host.staging, &r, surface, &r);
        return;
    }
    ConvertRect(g_host.stagingLayout, static_cast<const uint32_t*>(g_host.staging->pixels),
                g_host.staging->pitch / static_cast<int>(sizeof(uint32_t)), static_cast<uint8_t*>(surface->pixels),
                surface->pitch, rect);
    SDL_UnlockSurface(surface);
}

// Copies the screen rectangles just written from the staging copy into the
// surface, when there is one, and uploads them.
void UploadSurfaceRects(SDL_Surface* surface, int count) {
    for (int i = 0; i < count; ++i) {
        g_host.uploads[i] = ToSdlRect(g_host.written[i]);
        if (g_host.staging != nullptr) CopyStaging(surface, g_host.written[i]);
    }
    if (count > 0) SDL_UpdateWindowSurfaceRects(g_host.window, g_host.uploads, count);
}

// A new or exposed SDL surface: black everywhere, then the whole frame.
void PaintWholeSurface(SDL_Surface* surface, const uint32_t* pixels, int pitch) {
    if (g_host.surface != surface || surface->w != g_host.screen.width || surface->h != g_host.screen.height) {
        if (g_host.staging != nullptr) SDL_FreeSurface(g_host.staging);
        g_host.staging = DirectlyWritable(surface) ? nullptr
                                                   : SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                                                    SDL_PIXELFORMAT_RGB888);
        g_host.surface = surface;
        const SDL_PixelFormat& f = *surface->format;
        g_host.convertsStaging = MakePixelLayout(f.Rmask, f.Gmask, f.Bmask, f.BytesPerPixel * 8, f.BitsPerPixel,
                                                 &g_host.stagingLayout);
        g_host.screen = ScreenPixels{};
        if (DirectlyWritable(surface)) g_host.screen = ScreenOf(surface);
        if (g_host.staging != nullptr) g_host.screen = ScreenOf(g_host.staging);
        g_host.screen.width = surface->w;
        g_host.screen.height = surface->h;
        g_host.placement = PlaceFrame(surface->w, surface->h, g_host.frameWidth, g_host.frameHeight);
    }
    if (g_host.screen.pixels == nullptr) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (g_host.staging != nullptr) SDL_FillRect(g_host.staging, nullptr, 0);
    const PixelRect whole{0, 0, g_host.frameWidth, g_host.frameHeight};
    ScaleIntoScreen(pixels, pitch, &whole, 1);
    if (g_host.staging != nullptr) CopyStaging(surface, PixelRect{0, 0, surface->w, surface->h});
    SDL_UpdateWindowSurface(g_host.window);
    g_host.repaintWhole = false;
}

void PresentIntoSurface(const uint32_t* pixels, int pitch, const PixelRect* changed, int changedCount) {
    // SDL remakes the surface after the window changed size (as when the
    // screen was taken); otherwise this returns the same one.
    SDL_Surface* surface = SDL_GetWindowSurface(g_host.window);
    if (surface == nullptr) return;
    if (g_host.repaintWhole || surface != g_host.surface || surface->w != g_host.screen.width ||
        surface->h != g_host.screen.height) {
        PaintWholeSurface(surface, pixels, pitch);
    } else if (changedCount > 0 && g_host.screen.pixels != nullptr) {
        UploadSurfaceRects(surface, ScaleIntoScreen(pixels, pitch, changed, changedCount));
    }
}

// From now on frames go through SDL's window surface.
void FallBackToWindowSurface() {
    g_host.useWindowImage = false;
    g_host.screen = ScreenPixels{};
    AskForASoftwareWindowSurface();
}

// The window's size in the screen's pixels: the image is made at it.
void WindowPixelSize(int* width, int* height) {
    if (Own() != nullptr) {
        Own()->PixelSize(width, height);
    } else {
        SDL_GetWindowSize(g_host.window, width, height);
    }
}

// The window image at the window's size as it is now, or else SDL's window
// surface (an own window has no other); the first present paints it whole,
// remade if the window has changed size by then (a window manager answers
// the full-screen request in its own time).
bool OpenScreen() {
    int width = 0;
    int height = 0;
    WindowPixelSize(&width, &height);
    if (MakeImage(width, height)) return true;
    if (Own() != nullptr) return false;
    FallBackToWindowSurface();
    return SDL_GetWindowSurface(g_host.window) != nullptr;
}

// Why neither the window image nor SDL's surface could be had: a screen of
// a few hundred colours has none near most of the frame's.
bool NoteScreenRefused() {
    const int shallowDepth = g_host.server->ShallowDepth();
    if (shallowDepth > 0)
        return NoteHostFailure(false,
                           "the screen shows only %s colours; the game needs thousands (a depth of 15 bits or more)",
                           std::to_string(1 << shallowDepth).c_str());
    // An own window's failure is the game's (no memory to share), not SDL's.
    return NoteHostFailure(Own() == nullptr, "the display gave the window no surface to draw in");
}

bool ReportCloseRequest(HostEvent* event) {
    event->kind = HostEventKind::CloseRequest;
    event->virtualKey = 0;
    return true;
}

}  // namespace

bool HostHasVideo() {
    if (g_host.video == VideoState::Untried) {
        CreateServers();
        CatchCloseSignals();
        const bool up = StartVideoOnADisplay(StartOwnVideo);
        g_host.video = up ? VideoState::Up : VideoState::Unavailable;
        if (up) std::atexit(SDL_Quit);
    }
    return VideoUp();
}

bool HostCreateWindow(int x, int y, int width, int height) {
    if (!HostHasVideo() || g_host.windowMade) return false;
    if (Own() != nullptr) {
        Own()->CreateWindow();
        g_host.windowMade = true;
        return true;
    }
    // Made hidden, so that its server may set it up before it is first shown.
    g_host.window = SDL_CreateWindow("", x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (g_host.window == nullptr) return NoteHostFailure("the display refused the game's window");
    AttachServer(g_host.window);
    if (const char* unseen = g_host.server->WhyWindowUnseen()) {
        SDL_DestroyWindow(g_host.window);
        g_host.window = nullptr;
        return NoteHostFailure(false, "%s", unseen);
    }
    SDL_ShowWindow(g_host.window);
    g_host.windowMade = true;
    return true;
}

bool HostOpenDisplay(int width, int height) {
    if (!HostHasVideo()) return false;
    // A second device (the game retries with other vertex processing) reuses
    // the display already taken.
    if (g_host.displayOpen) return width == g_host.frameWidth && height == g_host.frameHeight;
    if (!g_host.windowMade && !HostCreateWindow(0, 0, width, height)) return false;
    const bool taken = Own() != nullptr ? Own()->TakeScreen() : TakeScreen();
    if (!taken) return NoteHostFailure(Own() == nullptr, "the display refused a full-screen window");
    g_host.frameWidth = width;
    g_host.frameHeight = height;
    if (!OpenScreen()) return NoteScreenRefused();
    g_host.displayOpen = true;
    return true;
}

void HostPresent(const uint32_t* pixels, int width, int height, int pitch, const PixelRect* changed,
                 int changedCount) {
    if (!g_host.displayOpen || width != g_host.frameWidth || height != g_host.frameHeight) return;
    if (g_host.useWindowImage) {
        int windowWidth = 0;
        int windowHeight = 0;
        WindowPixelSize(&windowWidth, &windowHeight);
        if (!g_host.repaintWhole && ImageFitsWindow(windowWidth, windowHeight)) {
            if (changedCount > 0) PresentIntoImage(pixels, pitch, changed, changedCount);
        } else if (!PaintWholeImage(windowWidth, windowHeight, pixels, pitch)) {
            // An own window has nothing else to show through: the next
            // present tries again.
            if (Own() != nullptr) return;
            FallBackToWindowSurface();
        }
    }
    if (!g_host.useWindowImage) PresentIntoSurface(pixels, pitch, changed, changedCount);
    g_host.server->NoteTraffic();
    HostFramePresented();
}

bool HostPollEvent(HostEvent* event) {
    if (!VideoUp()) return false;
    PumpGamepads(HostMilliseconds());
    if (g_closeSignalled) {
        g_closeSignalled = 0;
        return ReportCloseRequest(event);
    }
    if (Own() != nullptr) return Own()->PollEvent(event);
    // Pumping reads the display connection: only when it has something, or
    // when SDL holds events already. The loop peeks a thousand times a
    // second and almost always finds nothing.
    if (!g_host.sdlMayHoldEvents || !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        if (!g_host.server->HasInput()) return false;
        SDL_PumpEvents();
        g_host.server->NoteTraffic();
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
            // A driver may turn a lost connection into a quit.
            if (g_host.server->ConnectionLost()) ExitForLostDisplay();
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
    if (Own() != nullptr) return Own()->IsKeyDown(virtualKey);
    const SDL_Keycode keycode = KeycodeForVirtualKey(virtualKey);
    if (keycode == SDLK_UNKNOWN) return false;
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(keycode);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return scancode > SDL_SCANCODE_UNKNOWN && scancode < count && state[scancode] != 0;
}

void HostScreenSize(int* width, int* height) {
    SDL_DisplayMode desktop;
    if (HostHasVideo() && Own() != nullptr) {
        if (!Own()->ScreenSize(width, height)) {
            *width = kNoDisplayWidth;
            *height = kNoDisplayHeight;
        }
        return;
    }
    if (HostHasVideo() && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        *width = desktop.w;
        *height = desktop.h;
        return;
    }
    *width = kNoDisplayWidth;
    *height = kNoDisplayHeight;
}

void HostShowCursor(bool visible) {
    if (!VideoUp()) return;
    if (Own() != nullptr) {
        Own()->ShowCursor(visible);
    } else {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
}
