// The SDL host's X11 connection care in a build without X11
// (SPRITE_DEMO_X11=OFF): nothing to attach to, so the host pumps SDL's events
// on every poll and sleeps without watching a connection, and a lost display
// is left to SDL and Xlib's own handling.
#include "x11_connection.h"

void EndProcessOnDisplayLoss() {}
bool AttachDisplayConnection(SDL_Window*) { return false; }
void NoteDisplayTraffic() {}
void ExpectAnswerTo(unsigned long) {}
bool DisplayHasInput() { return true; }
_XDisplay* AttachedDisplay() { return nullptr; }
unsigned long AttachedWindow() { return 0; }
void CoverDisplayBounds(const SDL_Rect&) {}
int WindowShallowDepth() { return 0; }
