// The X11 server's connection under SDL's video: loss, pending input,
// placement; see x11_connection.h.
#include "x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <unistd.h>

#include <cstring>

#include "display_loss.h"
#include "platform/sleep_watch.h"

namespace {

// The connection as the SDL host's X11 server knows it; only the game's one
// thread touches it.
struct X11Connection {
    // Set once by X11_AttachWindow: the connection, the window, and whether
    // the game places the window itself (no window manager answers).
    Display* display = nullptr;
    Window window = 0;
    bool placedByGame = false;
    // Whether Xlib may hold events it read without being asked to (as while
    // waiting for a reply); cleared once its queue is seen empty.
    bool xlibMayHoldEvents = true;
    // The event type of the server's answer to a window-image upload (-1: the
    // connection has no shared memory), and the request whose answer is due.
    int uploadAnswerType = -1;
    bool answerDue = false;
    unsigned long answerDueTo = 0;
};

X11Connection g_x11;

// Called by Xlib on the thread that found the connection gone.
int ExitOnLostConnection(Display*) { ExitForLostDisplay(); }

// Whether a window manager that follows the desktop conventions runs: it
// names its check window on the root window.
bool WindowManagerRuns() {
    const Atom check = XInternAtom(g_x11.display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(g_x11.display, DefaultRootWindow(g_x11.display), check, 0, 1, False,
                                          AnyPropertyType, &type, &format, &items, &remaining, &value);
    if (value != nullptr) XFree(value);
    return status == Success && type != None && items > 0;
}

}  // namespace

void X11_CatchConnectionLoss() { XSetIOErrorHandler(ExitOnLostConnection); }

bool X11_AttachWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    g_x11.display = info.info.x11.display;
    g_x11.window = info.info.x11.window;
    // The window is not mapped yet, so this takes effect when SDL shows it;
    // SDL then gives it the keyboard focus itself, as it does wherever no
    // such window manager runs.
    g_x11.placedByGame = !WindowManagerRuns();
    if (g_x11.placedByGame) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(g_x11.display, g_x11.window, CWOverrideRedirect, &attributes);
    }
    if (XShmQueryExtension(g_x11.display)) g_x11.uploadAnswerType = XShmGetEventBase(g_x11.display) + ShmCompletion;
    WatchDuringSleeps(ConnectionNumber(g_x11.display));
    return true;
}

_XDisplay* X11_AttachedDisplay() { return g_x11.display; }
unsigned long X11_AttachedWindow() { return g_x11.window; }

void X11_NoteTraffic() { g_x11.xlibMayHoldEvents = true; }

void X11_ExpectAnswerTo(unsigned long request) {
    g_x11.answerDue = true;
    g_x11.answerDueTo = request;
    WatchDuringSleeps(-1);
}

namespace {

// Once Xlib has read the due answer (or anything sent after it), sleeps
// watch the connection again.
void NoteAnswerRead() {
    if (!g_x11.answerDue || static_cast<long>(LastKnownRequestProcessed(g_x11.display) - g_x11.answerDueTo) < 0) return;
    g_x11.answerDue = false;
    WatchDuringSleeps(ConnectionNumber(g_x11.display));
}

// Reads what the socket holds into Xlib's queue (a lost connection ends the
// process here) and takes the answers to uploads off its head: SDL has no
// use for them, and an event pump for them alone would cost a dozen system
// calls. Whether other events are left.
bool ReadPastUploadAnswers() {
    XEventsQueued(g_x11.display, QueuedAfterReading);
    XEvent event;
    while (XEventsQueued(g_x11.display, QueuedAlready) > 0) {
        XPeekEvent(g_x11.display, &event);
        if (event.type != g_x11.uploadAnswerType) return true;
        XNextEvent(g_x11.display, &event);
    }
    return false;
}

}  // namespace

bool X11_HasInput() {
    if (g_x11.display == nullptr) return true;
    NoteAnswerRead();
    bool waiting = false;
    if (g_x11.xlibMayHoldEvents) {
        waiting = XEventsQueued(g_x11.display, QueuedAlready) > 0;
        g_x11.xlibMayHoldEvents = waiting;
    }
    if (!waiting && !DescriptorMayHaveInput(ConnectionNumber(g_x11.display))) return false;
    const bool events = ReadPastUploadAnswers();
    NoteAnswerRead();
    g_x11.xlibMayHoldEvents = events;
    return events;
}

int X11_ShallowDepth() {
    constexpr int kLeastDepth = 15;  // 5 bits a channel
    XWindowAttributes window{};
    if (g_x11.display == nullptr || !XGetWindowAttributes(g_x11.display, g_x11.window, &window)) return 0;
    const int kind = window.visual->c_class;
    const bool trueColour = kind == TrueColor || kind == DirectColor;
    return trueColour && window.depth >= kLeastDepth ? 0 : window.depth;
}

bool X11_CoverDisplay(const SDL_Rect& bounds) {
    // A window manager answers the full-screen request itself, in its own
    // time; moving the window meanwhile would only fight it.
    if (g_x11.display == nullptr || !g_x11.placedByGame) return false;
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(g_x11.display, g_x11.window, &root, &x, &y, &width, &height, &border, &depth)) return true;
    if (!XTranslateCoordinates(g_x11.display, g_x11.window, root, 0, 0, &x, &y, &child)) return true;
    if (x == bounds.x && y == bounds.y && static_cast<int>(width) == bounds.w && static_cast<int>(height) == bounds.h)
        return true;
    XMoveResizeWindow(g_x11.display, g_x11.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
    XSync(g_x11.display, False);
    return true;
}
