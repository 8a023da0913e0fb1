// The display server "none": SDL's window surface alone, for a driver the
// build has no server for (kmsdrm, or X11 and Wayland in a build without
// them). Nothing is shared with the server and nothing is watched: the host
// pumps SDL's events on every poll, and a lost display is left to SDL.
#include "display_server.h"

namespace {

void None_CatchConnectionLoss() {}
bool None_AttachWindow(SDL_Window*) { return true; }
const char* None_WhyWindowUnseen() { return nullptr; }
bool None_CoverDisplay(const SDL_Rect&) { return false; }
int None_ShallowDepth() { return 0; }
void None_NoteTraffic() {}
bool None_HasInput() { return true; }
bool None_ConnectionLost() { return false; }
bool None_MakeImage(int, int, const PixelRect&, ScreenPixels*) { return false; }
void None_AwaitImageRead(ScreenPixels*) {}
void None_UploadImage(const PixelRect*, int) {}

void None_CreateServer(DisplayServer* server) {
    server->ownWindow = nullptr;
    server->CatchConnectionLoss = None_CatchConnectionLoss;
    server->AttachWindow = None_AttachWindow;
    server->WhyWindowUnseen = None_WhyWindowUnseen;
    server->CoverDisplay = None_CoverDisplay;
    server->ShallowDepth = None_ShallowDepth;
    server->NoteTraffic = None_NoteTraffic;
    server->HasInput = None_HasInput;
    server->ConnectionLost = None_ConnectionLost;
    server->MakeImage = None_MakeImage;
    server->AwaitImageRead = None_AwaitImageRead;
    server->UploadImage = None_UploadImage;
}

}  // namespace

// Listed by the table (display_servers.cpp.in), which declares it so.
extern const DisplayServerBootstrap None_bootstrap;
const DisplayServerBootstrap None_bootstrap{nullptr, None_CreateServer};
