// The X11 connection under SDL's video, for the SDL host: losing it ends the
// process at once, whether it has input waiting, and placing the window where
// no window manager does. Everything here is a no-op under another video
// driver.
#pragma once

#include <SDL.h>

// Called by the SDL host before SDL opens the display: from then on a lost
// connection (the server ended, the window killed) prints one line and ends
// the process with exit code 1 at once. Xlib's own handler calls exit(),
// whose exit handlers then tear SDL down on the dead connection and can wait
// for it for ever.
void EndProcessOnDisplayLoss();

// Called by the SDL host once its window exists. False when the window is
// not on X11.
bool AttachDisplayConnection(SDL_Window* window);

// Called by the SDL host after anything that talks to the display (a present,
// a pump): Xlib may have read events meanwhile.
void NoteDisplayTraffic();

// Called before each event pump: whether the connection has input that Xlib
// already read or that waits on its socket (a lost connection counts as
// input: reading it ends the process). Right after a sleep, what the sleep
// saw on the socket answers, without a system call. True when not attached,
// so that other drivers are pumped every time.
bool DisplayHasInput();

// Called by the SDL host after taking the screen: without a window manager
// a full-screen request changes nothing, so then the window is moved and
// sized over `bounds` itself when it is not there already.
void CoverDisplayBounds(const SDL_Rect& bounds);
