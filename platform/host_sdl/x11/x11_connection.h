// The X11 server's connection under SDL's video, for its entry in the SDL
// host's table (x11_server.cpp) and its window image: losing it ends the
// process at once, whether it has input waiting, and placing the window where
// no window manager does. Everything here is a no-op before a window is
// attached.
#pragma once

#include <SDL.h>

// Before SDL opens the display: from then on a lost connection (the server
// ended, the window killed) prints one line and ends the process with exit
// code 1 at once. Xlib's own handler calls exit(), whose exit handlers then
// tear SDL down on the dead connection and can wait for it for ever.
void X11_CatchConnectionLoss();

// Once the window exists, before it is shown. Where no window manager that
// follows the desktop's conventions runs (none at all, or one such as twm,
// which ignores full-screen requests and would put its title bar over the
// picture), the window is made one that window managers leave alone
// (override-redirect): the game places it itself. False when the window is
// not on X11.
bool X11_AttachWindow(SDL_Window* window);

// After anything that talks to the display (a present, a pump, the window
// image's own requests): Xlib may have read events meanwhile.
void X11_NoteTraffic();

// Called by the window image after an upload, whose answer (a completion
// event) comes a fraction of a millisecond later: until Xlib has read it,
// sleeps do not watch the connection, which the answer would only wake
// early; X11_HasInput then asks the socket itself.
void X11_ExpectAnswerTo(unsigned long request);

// Before each event pump: whether the connection has events that Xlib
// already read or that wait on its socket, other than answers to uploads,
// which are read and dropped here (a lost connection ends the process while
// reading). Right after a watched sleep, what the sleep saw on the socket
// answers, without a system call. True when not attached.
bool X11_HasInput();

// The connection and the game window once attached (null and 0 before), for
// the window image. Xlib's own types, named without its header.
struct _XDisplay;
_XDisplay* X11_AttachedDisplay();
unsigned long X11_AttachedWindow();

// When the window has no surface: the depth of the window's visual when it
// is too shallow for the frame's colours (an 8-bit screen, whether through a
// palette or not), 0 when it is deep enough or nothing is attached.
int X11_ShallowDepth();

// As the host takes the screen: where the window was left to the game at
// attach, moves and sizes it over `bounds` (when it is not there already)
// and returns true; false where a window manager answers full-screen
// requests.
bool X11_CoverDisplay(const SDL_Rect& bounds);
