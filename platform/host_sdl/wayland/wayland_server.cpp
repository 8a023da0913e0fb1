// The Wayland server's entry in the SDL host's table of display servers: the
// window image (wayland_window_image.cpp) and what the compositor's
// connection tells. SDL's Wayland driver reads the connection itself, so
// every poll pumps it, and it turns a lost connection into a quit, which
// the host asks about.
#include "display_server.h"
#include "wayland_window_image.h"

namespace {

constexpr char kNoDesktopWindows[] =
    "the Wayland compositor offers no desktop windows (xdg_wm_base), which SDL's window needs";

// SDL notices the compositor gone itself.
void Wayland_CatchConnectionLoss() {}

const char* Wayland_WhyWindowUnseen() { return Wayland_ShowsDesktopWindows() ? nullptr : kNoDesktopWindows; }

// A compositor places a full-screen window itself.
bool Wayland_CoverDisplay(const SDL_Rect&) { return false; }

// The compositor shows the XRGB buffers the host makes on any output.
int Wayland_ShallowDepth() { return 0; }

void Wayland_NoteTraffic() {}

bool Wayland_HasInput() { return true; }

void Wayland_CreateServer(DisplayServer* server) {
    server->CatchConnectionLoss = Wayland_CatchConnectionLoss;
    server->AttachWindow = Wayland_AttachWindow;
    server->WhyWindowUnseen = Wayland_WhyWindowUnseen;
    server->CoverDisplay = Wayland_CoverDisplay;
    server->ShallowDepth = Wayland_ShallowDepth;
    server->NoteTraffic = Wayland_NoteTraffic;
    server->HasInput = Wayland_HasInput;
    server->ConnectionLost = Wayland_ConnectionLost;
    server->MakeImage = Wayland_MakeWindowImage;
    server->AwaitImageRead = Wayland_AwaitWindowImageRead;
    server->UploadImage = Wayland_UploadWindowImage;
}

}  // namespace

// Listed by the table (display_servers.cpp.in), which declares it so.
extern const DisplayServerBootstrap Wayland_bootstrap;
const DisplayServerBootstrap Wayland_bootstrap{"wayland", Wayland_CreateServer};
