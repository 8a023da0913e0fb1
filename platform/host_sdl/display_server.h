// The display servers of the SDL host, in SDL's own bootstrap shape. SDL's
// video driver (x11, kmsdrm, ...) runs the window; a display server here is
// what the host adds beneath it: the window's pixels in memory shared with
// the server, whether the connection has input, the connection's loss. A
// server may instead run a window of its own in place of SDL's video
// (own_window.h; the Wayland server does). Each server fills one
// DisplayServer with its functions (its state lives in its own files, beside
// them) and is listed in the table of the build (display_servers.cpp.in,
// which CMake fills from SPRITE_DEMO_X11 and SPRITE_DEMO_WAYLAND); the host
// asks the table and never names a server. The table ends with "none":
// SDL's window surface alone, for any driver. Every function runs on the
// game's one thread.
#pragma once

#include <SDL.h>

#include "frame_scaler.h"
#include "own_window.h"
#include "platform/host.h"

struct DisplayServer {
    // The server's own window, in place of SDL's video and window, or null
    // for a server beneath SDL's window. A server with one leaves
    // AttachWindow, WhyWindowUnseen, CoverDisplay, HasInput and
    // ConnectionLost null: they concern SDL's window, and the host never
    // calls them then.
    const OwnWindow* ownWindow;

    // Called by the host before SDL's video starts, on every server of the
    // table (which one SDL will run on is not known yet): from then on a lost
    // connection ends the process at once (ExitForLostDisplay).
    void (*CatchConnectionLoss)();

    // Called by the host once its window exists, before it is first shown,
    // on the server named after SDL's video driver: takes hold of the
    // window's connection. False when it cannot; the host then keeps to
    // "none".
    bool (*AttachWindow)(SDL_Window* window);

    // Called by the host after attaching: why the window can never be seen
    // (a player's words, one line), or null when it can.
    const char* (*WhyWindowUnseen)();

    // Called by the host as it takes the screen: where no window manager
    // would answer a full-screen request, moves and sizes the window over
    // `bounds` itself and returns true (the host then asks SDL for nothing);
    // false where the request is for SDL to make.
    bool (*CoverDisplay)(const SDL_Rect& bounds);

    // Called by the host when the window has no surface: the depth of the
    // window's pixels when too shallow for the frame's colours, else 0.
    int (*ShallowDepth)();

    // Called by the host after anything that talks to the display (a
    // present, a pump).
    void (*NoteTraffic)();

    // Called by the host before each event pump: whether the connection may
    // have events; false lets the pump be skipped.
    bool (*HasInput)();

    // Called by the host when SDL reports a quit: whether the connection to
    // the server failed (a driver that turns its loss into a quit).
    bool (*ConnectionLost)();

    // The window's pixels shared with the server, called by the host as it
    // paints: MakeImage when it paints a window of width x height whole for
    // the first time at that size (false: no image, the host uses SDL's
    // window surface), told the part of the window the frame covers; the
    // image in `screen` is the whole window, or that part alone where the
    // server shows the rest of the window black itself. AwaitImageRead
    // before the host writes into `screen` (which may move to another
    // buffer), UploadImage after, with the image's rectangles written.
    bool (*MakeImage)(int width, int height, const PixelRect& frameArea, ScreenPixels* screen);
    void (*AwaitImageRead)(ScreenPixels* screen);
    void (*UploadImage)(const PixelRect* rects, int count);
};

struct DisplayServerBootstrap {
    // SDL's video driver whose windows the server serves (as
    // SDL_GetCurrentVideoDriver names it); null for "none", which serves any.
    const char* driver;
    // Fills every function of `server`.
    void (*CreateServer)(DisplayServer* server);
};

// The table of the build: the servers built, then "none", then null.
extern const DisplayServerBootstrap* const kDisplayServers[];

// The most servers a table holds.
constexpr int kMaxDisplayServers = 4;
