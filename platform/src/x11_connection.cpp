// The X11 connection under SDL's video: loss, pending input, placement.
#include "x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "sleep_watch.h"

namespace {

constexpr char kDisplayLostLine[] = "sprite-demo: lost the connection to the display\n";
constexpr int kDisplayLostExitCode = 1;

// Set once by AttachDisplayConnection, on the game's one thread.
Display* g_display = nullptr;
Window g_window = 0;
// Whether Xlib may hold events it read without being asked to (as while
// waiting for a reply); cleared once its queue is seen empty.
bool g_xlibMayHoldEvents = true;

// Called by Xlib on the thread that found the connection gone. Only
// async-signal-safe calls: the process may be anywhere inside Xlib or SDL.
int EndOnLostConnection(Display*) {
    const ssize_t ignored = write(STDERR_FILENO, kDisplayLostLine, sizeof kDisplayLostLine - 1);
    static_cast<void>(ignored);
    _exit(kDisplayLostExitCode);
}

}  // namespace

void EndProcessOnDisplayLoss() { XSetIOErrorHandler(EndOnLostConnection); }

bool AttachDisplayConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    g_display = info.info.x11.display;
    g_window = info.info.x11.window;
    WatchDuringSleeps(ConnectionNumber(g_display));
    return true;
}

void NoteDisplayTraffic() { g_xlibMayHoldEvents = true; }

bool DisplayHasInput() {
    if (g_display == nullptr) return true;
    if (g_xlibMayHoldEvents) {
        if (XEventsQueued(g_display, QueuedAlready) > 0) return true;
        g_xlibMayHoldEvents = false;
    }
    switch (TakeLastSleepVerdict()) {
    case SleepVerdict::Input:
        return true;
    case SleepVerdict::NoInput:
        return false;
    case SleepVerdict::Unknown:
        break;
    }
    pollfd socket{ConnectionNumber(g_display), POLLIN, 0};
    return poll(&socket, 1, 0) > 0;
}

namespace {

// Whether a window manager that follows the desktop conventions runs: it
// names its check window on the root window.
bool WindowManagerRuns() {
    const Atom check = XInternAtom(g_display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(g_display, DefaultRootWindow(g_display), check, 0, 1, False, AnyPropertyType,
                                          &type, &format, &items, &remaining, &value);
    if (value != nullptr) XFree(value);
    return status == Success && type != None && items > 0;
}

}  // namespace

void CoverDisplayBounds(const SDL_Rect& bounds) {
    // A window manager answers the full-screen request itself, in its own
    // time; moving the window meanwhile would only fight it.
    if (g_display == nullptr || WindowManagerRuns()) return;
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(g_display, g_window, &root, &x, &y, &width, &height, &border, &depth)) return;
    if (!XTranslateCoordinates(g_display, g_window, root, 0, 0, &x, &y, &child)) return;
    if (x == bounds.x && y == bounds.y && static_cast<int>(width) == bounds.w && static_cast<int>(height) == bounds.h)
        return;
    XMoveResizeWindow(g_display, g_window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
    XSync(g_display, False);
}
