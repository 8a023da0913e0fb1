// A window that a display server runs itself, in place of SDL's video
// driver and SDL's window: the host asks it everything it would ask SDL
// about the window, its keys and its screen, and draws into it through the
// server's window image (display_server.h). A server fills one OwnWindow
// where SDL's own window would cost more than it gives: the Wayland server
// does, because SDL 2.26's Wayland driver gives every window an OpenGL (EGL)
// surface, which loads Mesa (and with it LLVM, some 50 MB resident) for a
// window whose pixels the host writes into shared memory anyway. Every
// function runs on the game's one thread.
#pragma once

#include "platform/host.h"

struct OwnWindow {
    // Called by the host's video start in place of SDL's, when the display
    // variables name the server's driver: connects to the display and checks
    // that the game can be seen and played there. False when not, with
    // `refusal` the reason in a player's words, or null when the display
    // does not answer at all.
    bool (*StartVideo)(const char** refusal);

    // Called by HostCreateWindow: makes the game's window, shown once it has
    // its first frame.
    void (*CreateWindow)();

    // Called by HostOpenDisplay: asks for the whole screen and waits until
    // the display has said how big the window is. False when it never says.
    bool (*TakeScreen)();

    // Called by the host before it paints: the window's size in the screen's
    // own pixels (at the output's scale), which the window image is made at.
    // The host paints the window whole whenever this changes.
    void (*PixelSize)(int* width, int* height);

    // Called by HostPollEvent: the next key or close request the display
    // sent; false when none is waiting. A lost connection ends the process
    // (display_loss.h).
    bool (*PollEvent)(HostEvent* event);

    // Called by HostIsKeyDown: whether the key is down, as the display last
    // said.
    bool (*IsKeyDown)(int virtualKey);

    // Called by HostScreenSize: the screen's size in the units windows are
    // placed in; false before the display has said.
    bool (*ScreenSize)(int* width, int* height);

    // Called by HostShowCursor: whether the pointer shows over the window.
    void (*ShowCursor)(bool visible);
};
