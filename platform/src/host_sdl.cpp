// The host under the Win32 and Direct3D 9 stand-ins, over SDL2: one
// borderless window taken full screen, a streaming texture for the frames,
// keyboard events and state. The clock and sleeps are in host_clock.cpp.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/host.h"
#include "sdl_virtual_keys.h"

namespace {

constexpr int kNoDisplayWidth = 640;
constexpr int kNoDisplayHeight = 480;
constexpr uint32_t kBytesPerPixel = 4;

enum class VideoState { Untried, Up, Unavailable };

// The SDL objects, made once and kept for the process; SDL_Quit at exit
// gives the screen mode back.
struct SdlHost {
    VideoState video = VideoState::Untried;
    SDL_Window* window = nullptr;
    // Frames reach the screen one of two ways: straight into the window's
    // own surface when the window is exactly the frame's size (no scaling,
    // no GPU needed), or through a vsynced renderer that scales them.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frame = nullptr;
    int frameWidth = 0;
    int frameHeight = 0;
};

SdlHost g_host;

bool VideoUp() { return g_host.video == VideoState::Up; }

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
// desktop, with the frame scaled by whole factors and centred on black.
// The window is first laid over the whole display itself: with no window
// manager (as under a bare X server) a fullscreen request alone leaves it
// where it was created.
bool TakeScreen(int width, int height) {
    const int display = SDL_GetWindowDisplayIndex(g_host.window);
    SDL_Rect bounds{};
    if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0) {
        SDL_SetWindowPosition(g_host.window, bounds.x, bounds.y);
        SDL_SetWindowSize(g_host.window, bounds.w, bounds.h);
    }
    // The display already runs at the frame's size and the window now covers
    // it: there is no mode to change, and no full-screen request for a window
    // manager to answer (SDL waits up to 100 ms for one that may not exist).
    SDL_DisplayMode current;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &current) == 0 && current.w == width &&
        current.h == height && bounds.w == width && bounds.h == height)
        return true;
    SDL_DisplayMode mode;
    if (FindExactMode(width, height, &mode) && SDL_SetWindowDisplayMode(g_host.window, &mode) == 0 &&
        SDL_SetWindowFullscreen(g_host.window, SDL_WINDOW_FULLSCREEN) == 0)
        return true;
    return SDL_SetWindowFullscreen(g_host.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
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

SDL_Renderer* MakeRenderer() {
    SDL_Renderer* renderer = SDL_CreateRenderer(g_host.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(g_host.window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
}

}  // namespace

bool HostHasVideo() {
    if (g_host.video == VideoState::Untried) {
        const bool up = StartVideoOnADisplay();
        g_host.video = up ? VideoState::Up : VideoState::Unavailable;
        if (up) std::atexit(SDL_Quit);
    }
    return VideoUp();
}

bool HostCreateWindow(int x, int y, int width, int height) {
    if (!HostHasVideo() || g_host.window != nullptr) return false;
    g_host.window = SDL_CreateWindow("", x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    return g_host.window != nullptr;
}

namespace {

// The window covers exactly the frame: frames are copied into its surface
// as they are. The frame is produced in software, so going through a
// renderer would only add a copy (and on a machine without a GPU, an
// emulated one).
bool OpenWindowSurface(int width, int height) {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(g_host.window, &windowWidth, &windowHeight);
    if (windowWidth != width || windowHeight != height) return false;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    g_host.surface = SDL_GetWindowSurface(g_host.window);
    return g_host.surface != nullptr;
}

// The frame scaled by whole factors and centred on black.
bool OpenScalingRenderer(int width, int height) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    g_host.renderer = MakeRenderer();
    if (g_host.renderer == nullptr) return false;
    // A renderer may recreate the window, which puts it back where it was
    // first created: take the screen again.
    if (!TakeScreen(width, height)) {
        SDL_DestroyRenderer(g_host.renderer);
        g_host.renderer = nullptr;
        return false;
    }
    SDL_RenderSetLogicalSize(g_host.renderer, width, height);
    SDL_RenderSetIntegerScale(g_host.renderer, SDL_TRUE);
    SDL_SetRenderDrawColor(g_host.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    g_host.frame = SDL_CreateTexture(g_host.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     width, height);
    if (g_host.frame == nullptr) {
        SDL_DestroyRenderer(g_host.renderer);
        g_host.renderer = nullptr;
        return false;
    }
    return true;
}

}  // namespace

bool HostOpenDisplay(int width, int height) {
    if (!HostHasVideo()) return false;
    // A second device (the game retries with other vertex processing) reuses
    // the display already taken.
    if (g_host.surface != nullptr || g_host.renderer != nullptr)
        return width == g_host.frameWidth && height == g_host.frameHeight;
    if (g_host.window == nullptr && !HostCreateWindow(0, 0, width, height)) return false;
    if (!TakeScreen(width, height)) return false;
    if (!OpenWindowSurface(width, height) && !OpenScalingRenderer(width, height)) return false;
    g_host.frameWidth = width;
    g_host.frameHeight = height;
    return true;
}

void HostPresent(const uint32_t* pixels, int width, int height, int pitch) {
    if (width != g_host.frameWidth || height != g_host.frameHeight) return;
    const int pitchBytes = pitch * static_cast<int>(kBytesPerPixel);
    if (g_host.surface != nullptr) {
        // SDL remakes the surface after the window changed size (as when the
        // screen was taken); otherwise this returns the same one.
        SDL_Surface* surface = SDL_GetWindowSurface(g_host.window);
        if (surface == nullptr) return;
        g_host.surface = surface;
        SDL_ConvertPixels(std::min(width, surface->w), std::min(height, surface->h), SDL_PIXELFORMAT_RGB888, pixels,
                          pitchBytes, surface->format->format, surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(g_host.window);
        return;
    }
    if (g_host.frame == nullptr) return;
    SDL_UpdateTexture(g_host.frame, nullptr, pixels, pitchBytes);
    SDL_RenderClear(g_host.renderer);
    SDL_RenderCopy(g_host.renderer, g_host.frame, nullptr, nullptr);
    SDL_RenderPresent(g_host.renderer);
}

bool HostPollEvent(HostEvent* event) {
    if (!VideoUp()) return false;
    SDL_Event sdlEvent;
    while (SDL_PollEvent(&sdlEvent)) {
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
            if (sdlEvent.window.event != SDL_WINDOWEVENT_CLOSE) break;
            [[fallthrough]];
        case SDL_QUIT:
            event->kind = HostEventKind::CloseRequest;
            event->virtualKey = 0;
            return true;
        default:
            break;
        }
    }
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
