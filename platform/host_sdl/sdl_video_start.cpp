// Starting SDL's video on a display a person can see; see sdl_video_start.h.
#include "sdl_video_start.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host_failure.h"

namespace {

constexpr char kNoWaylandRuntimeDir[] =
    "no display: XDG_RUNTIME_DIR, where the Wayland compositor's socket would be, is not set";

// The name docks match the window to the installed desktop entry by: its
// StartupWMClass and its file's name (packaging/linux). SDL's own would be
// the executable's name, which a renamed or wrapped binary changes.
constexpr char kApplicationId[] = "sprite-demo";

// Before SDL's video starts: the X window's WM_CLASS and the Wayland app id.
// SDL reads them from the environment, not as hints; a name the user set
// there is left alone.
void NameTheApplication() {
    for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) setenv(name, kApplicationId, 0);
}

// Whether the compositor's socket can be found at all: libwayland looks for
// a relative name in XDG_RUNTIME_DIR and, without one, says so on stderr.
bool WaylandSocketNamed() {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    return (socket != nullptr && socket[0] == '/') || std::getenv("XDG_RUNTIME_DIR") != nullptr;
}

}  // namespace

// Left to itself SDL falls back to its offscreen driver when no display
// answers, and the game would run unseen; an SDL_VIDEODRIVER the user set is
// honoured as it is (Wayland then through the server's own window too).
// Drivers whose display variable is unset are not tried, so their libraries
// print nothing.
//
// The reason kept on failure is the first display's the user named: an X
// display that does not answer says more than the console tried after it.
bool StartVideoOnADisplay(OwnVideoStarter startOwn) {
    // Under Wayland: the real output's size, not a 640 x 480 mode SDL would
    // emulate by stretching; and no decorations (the window is borderless
    // and full screen), so no libdecor plug-in to look for.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_MODE_EMULATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    NameTheApplication();
    const char* const chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr) {
        if (SDL_strcasecmp(chosen, "wayland") == 0 && !WaylandSocketNamed())
            return NoteHostFailure(false, kNoWaylandRuntimeDir);
        const char* refusal = nullptr;
        const OwnVideoStart own = startOwn(chosen, &refusal);
        if (own == OwnVideoStart::Started) return true;
        if (refusal != nullptr) return NoteHostFailure(false, "%s", refusal);
        if (own == OwnVideoStart::NotOwn && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        return NoteHostFailure(own == OwnVideoStart::NotOwn, "no display: SDL_VIDEODRIVER=%s found none", chosen);
    }
    struct Candidate {
        const char* driver;
        const char* variable;
        const char* unanswered;
    };
    const Candidate candidates[] = {
        {"x11", "DISPLAY", "no display: the X display %s does not answer"},
        {"wayland", "WAYLAND_DISPLAY", "no display: the Wayland compositor %s does not answer"},
    };
    bool named = false;
    for (const Candidate& c : candidates) {
        const char* const value = std::getenv(c.variable);
        if (value == nullptr) continue;
        const bool reachable = std::strcmp(c.driver, "wayland") != 0 || WaylandSocketNamed();
        const char* refusal = nullptr;
        OwnVideoStart own = OwnVideoStart::NotOwn;
        if (reachable) {
            own = startOwn(c.driver, &refusal);
            if (own == OwnVideoStart::Started) return true;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
            if (own == OwnVideoStart::NotOwn && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        }
        if (!named) {
            if (refusal != nullptr) {
                NoteHostFailure(false, "%s", refusal);
            } else if (reachable) {
                NoteHostFailure(own == OwnVideoStart::NotOwn, c.unanswered, value);
            } else {
                NoteHostFailure(false, kNoWaylandRuntimeDir);
            }
        }
        named = true;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");  // a console without a desktop
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (!named)
        NoteHostFailure(true, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, and the console has none");
    return false;
}

// SDL's Wayland driver has only the texture-backed kind.
void AskForASoftwareWindowSurface() {
    const char* const driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "wayland") != 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}
