// The Wayland server's entry in the SDL host's table of display servers: a
// window of its own (own_window.h) in place of SDL's Wayland driver, on its
// own connection to the compositor (wayland_connection.cpp), with its own
// keyboard and pointer (wayland_input.cpp), drawn through its window image
// (wayland_window_image.cpp).
//
// SDL 2.26's Wayland driver makes every window an OpenGL one: it loads EGL,
// which loads Mesa's driver and LLVM (some 50 MB resident, twice the game's
// whole size on X), and there is no flag or hint that keeps it from doing so
// short of a Vulkan window, which needs a Vulkan loader the game does not
// use either. The game draws into shared memory itself, so nothing uses
// that surface: the server makes the few objects of a full-screen window
// itself instead. SDL's video is then never started on Wayland, which also
// spares a compositor without a seat SDL's crash in its video start.
#include "display_server.h"
#include "wayland_connection.h"
#include "wayland_input.h"
#include "wayland_window.h"
#include "wayland_window_image.h"

namespace {

bool Wayland_StartVideo(const char** refusal) {
    if (!Wayland_Connect(refusal)) return false;
    Wayland_StartInput();
    // The seat's devices, and the keymap.
    Wayland_Roundtrip();
    return true;
}

bool Wayland_PollEvent(HostEvent* event) {
    Wayland_Pump();
    if (Wayland_TakeCloseRequest()) {
        *event = HostEvent{HostEventKind::CloseRequest, 0};
        return true;
    }
    return Wayland_TakeKeyEvent(event);
}

const OwnWindow kWaylandWindow = {
    Wayland_StartVideo, Wayland_CreateWindow, Wayland_TakeScreen,       Wayland_WindowPixelSize,
    Wayland_PollEvent,  Wayland_IsKeyDown,    Wayland_FirstOutputSize, Wayland_ShowCursor,
};

// Its own connection's loss is seen as the pump reads it.
void Wayland_CatchConnectionLoss() {}

// The compositor shows the XRGB buffers the host makes on any output.
int Wayland_ShallowDepth() { return 0; }

void Wayland_NoteTraffic() {}

void Wayland_CreateServer(DisplayServer* server) {
    server->ownWindow = &kWaylandWindow;
    server->CatchConnectionLoss = Wayland_CatchConnectionLoss;
    server->AttachWindow = nullptr;
    server->WhyWindowUnseen = nullptr;
    server->CoverDisplay = nullptr;
    server->ShallowDepth = Wayland_ShallowDepth;
    server->NoteTraffic = Wayland_NoteTraffic;
    server->HasInput = nullptr;
    server->ConnectionLost = nullptr;
    server->MakeImage = Wayland_MakeWindowImage;
    server->AwaitImageRead = Wayland_AwaitWindowImageRead;
    server->UploadImage = Wayland_UploadWindowImage;
}

}  // namespace

// Listed by the table (display_servers.cpp.in), which declares it so.
extern const DisplayServerBootstrap Wayland_bootstrap;
const DisplayServerBootstrap Wayland_bootstrap{"wayland", Wayland_CreateServer};
