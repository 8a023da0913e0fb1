// The X11 server's entry in the SDL host's table of display servers: its
// connection (x11_connection.cpp) and its window image (x11_window_image.cpp,
// or for the benchmark against SDL's own surface the image withheld).
#include "display_server.h"
#include "x11_connection.h"
#include "x11_window_image.h"

namespace {

// The window is always shown on X11.
const char* X11_WhyWindowUnseen() { return nullptr; }

// Xlib's handler ends the process itself (X11_CatchConnectionLoss).
bool X11_ConnectionLost() { return false; }

void X11_CreateServer(DisplayServer* server) {
    server->ownWindow = nullptr;
    server->CatchConnectionLoss = X11_CatchConnectionLoss;
    server->AttachWindow = X11_AttachWindow;
    server->WhyWindowUnseen = X11_WhyWindowUnseen;
    server->CoverDisplay = X11_CoverDisplay;
    server->ShallowDepth = X11_ShallowDepth;
    server->NoteTraffic = X11_NoteTraffic;
    server->HasInput = X11_HasInput;
    server->ConnectionLost = X11_ConnectionLost;
    server->MakeImage = X11_MakeWindowImage;
    server->AwaitImageRead = X11_AwaitWindowImageRead;
    server->UploadImage = X11_UploadWindowImage;
}

}  // namespace

// Listed by the table (display_servers.cpp.in), which declares it so.
extern const DisplayServerBootstrap X11_bootstrap;
const DisplayServerBootstrap X11_bootstrap{"x11", X11_CreateServer};
