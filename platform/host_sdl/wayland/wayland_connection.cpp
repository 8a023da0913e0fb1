// The Wayland server's connection to the compositor: its globals, its
// outputs and the pump; see wayland_connection.h.
#include "wayland_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "display_loss.h"
#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "platform/sleep_watch.h"
#include "wayland_listener.h"

namespace {

// Outputs the game keeps track of; a machine with more shows the game on one
// of the first.
constexpr int kMaxOutputs = 8;
// The versions bound: each the least that has what the game uses (a buffer
// scale and damage in buffer pixels; an output's scale), so the compositor
// sends no event the listeners below do not know.
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kOutputVersion = 2;

struct Output {
    wl_output* output = nullptr;
    uint32_t name = 0;  // the global's, to know it when it goes
    int scale = 1;
    int pendingScale = 1;
    int width = 0;  // the current mode, in the output's pixels
    int height = 0;
    int pendingWidth = 0;
    int pendingHeight = 0;
};

// Made by Wayland_Connect and kept for the process; the game's thread alone.
struct WaylandConnection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    uint32_t compositorVersion = 0;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    // The first seat's global, bound by the input (which must listen from
    // the bind on: the seat tells its devices right after).
    uint32_t seatName = 0;
    zwp_idle_inhibit_manager_v1* idleInhibitManager = nullptr;
    Output outputs[kMaxOutputs];
    int outputCount = 0;
};

WaylandConnection g_connection;

void CheckAlive(int result) {
    if (result < 0 || wl_display_get_error(g_connection.display) != 0) ExitForLostDisplay();
}

template <typename Proxy>
Proxy* Bind(uint32_t name, const wl_interface* interface, uint32_t version) {
    return static_cast<Proxy*>(wl_registry_bind(g_connection.registry, name, interface, version));
}

// The compositor asks now and then whether the game still answers.
void AnswerPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

const xdg_wm_base_listener kWmBaseListener = {AnswerPing};

void NoteOutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<Output*>(data);
    output->pendingWidth = width;
    output->pendingHeight = height;
}

void NoteOutputScale(void* data, wl_output*, int32_t scale) {
    static_cast<Output*>(data)->pendingScale = std::max(1, scale);
}

// An output's changes come as a group, ended by `done`.
void ApplyOutputChanges(void* data, wl_output*) {
    auto* output = static_cast<Output*>(data);
    output->scale = output->pendingScale;
    output->width = output->pendingWidth;
    output->height = output->pendingHeight;
}

const wl_output_listener kOutputListener = {
    Ignored<decltype(wl_output_listener::geometry)>::Event,
    NoteOutputMode,
    ApplyOutputChanges,
    NoteOutputScale,
    Ignored<decltype(wl_output_listener::name)>::Event,
    Ignored<decltype(wl_output_listener::description)>::Event,
};

void AddOutput(uint32_t name) {
    if (g_connection.outputCount == kMaxOutputs) return;
    Output& added = g_connection.outputs[g_connection.outputCount++];
    added = Output{};
    added.name = name;
    added.output = Bind<wl_output>(name, &wl_output_interface, kOutputVersion);
    wl_output_add_listener(added.output, &kOutputListener, &added);
}

void NoteGlobal(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
    WaylandConnection& c = g_connection;
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && c.compositor == nullptr) {
        c.compositorVersion = std::min(version, kCompositorVersion);
        c.compositor = Bind<wl_compositor>(name, &wl_compositor_interface, c.compositorVersion);
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && c.subcompositor == nullptr) {
        c.subcompositor = Bind<wl_subcompositor>(name, &wl_subcompositor_interface, 1);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && c.shm == nullptr) {
        c.shm = Bind<wl_shm>(name, &wl_shm_interface, 1);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && c.wmBase == nullptr) {
        c.wmBase = Bind<xdg_wm_base>(name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(c.wmBase, &kWmBaseListener, nullptr);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && c.seatName == 0) {
        c.seatName = name;
    } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0 &&
               c.idleInhibitManager == nullptr) {
        c.idleInhibitManager =
            Bind<zwp_idle_inhibit_manager_v1>(name, &zwp_idle_inhibit_manager_v1_interface, 1);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= kOutputVersion) {
        AddOutput(name);
    }
}

// An output unplugged; any other global going away (a seat) is left as it
// is, the game's objects on it then simply hear nothing more.
void NoteGlobalRemoved(void*, wl_registry*, uint32_t name) {
    WaylandConnection& c = g_connection;
    for (int i = 0; i < c.outputCount; ++i) {
        if (c.outputs[i].name != name) continue;
        wl_output_destroy(c.outputs[i].output);
        // The outputs' listeners point at their slots: the last one is moved
        // into the gap with its listener's data updated.
        c.outputs[i] = c.outputs[--c.outputCount];
        if (i < c.outputCount) wl_output_set_user_data(c.outputs[i].output, &c.outputs[i]);
        return;
    }
}

const wl_registry_listener kRegistryListener = {NoteGlobal, NoteGlobalRemoved};

const char* MissingGlobal() {
    const WaylandConnection& c = g_connection;
    if (c.compositor == nullptr || c.subcompositor == nullptr || c.shm == nullptr)
        return "the Wayland compositor offers no surfaces in shared memory (wl_compositor, wl_subcompositor, wl_shm)";
    if (c.wmBase == nullptr)
        return "the Wayland compositor offers no desktop windows (xdg_wm_base), which the game's window needs";
    if (c.seatName == 0)
        return "the Wayland compositor offers no seat (wl_seat): no key would ever reach the game";
    return nullptr;
}

}  // namespace

bool Wayland_Connect(const char** refusal) {
    *refusal = nullptr;
    WaylandConnection& c = g_connection;
    c.display = wl_display_connect(nullptr);
    if (c.display == nullptr) return false;
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistryListener, nullptr);
    // The globals; then what the outputs say of themselves.
    if (wl_display_roundtrip(c.display) < 0 || wl_display_roundtrip(c.display) < 0) return false;
    *refusal = MissingGlobal();
    if (*refusal != nullptr) return false;
    // The 1 ms sleeps watch the connection, so a pass of the loop learns
    // whether the compositor sent anything without a call of its own.
    WatchDuringSleeps(wl_display_get_fd(c.display));
    return true;
}

wl_compositor* Wayland_Compositor() { return g_connection.compositor; }
uint32_t Wayland_CompositorVersion() { return g_connection.compositorVersion; }
wl_subcompositor* Wayland_Subcompositor() { return g_connection.subcompositor; }
wl_shm* Wayland_Shm() { return g_connection.shm; }
xdg_wm_base* Wayland_WmBase() { return g_connection.wmBase; }
wl_seat* Wayland_BindSeat() { return Bind<wl_seat>(g_connection.seatName, &wl_seat_interface, 1); }
zwp_idle_inhibit_manager_v1* Wayland_IdleInhibitManager() { return g_connection.idleInhibitManager; }

int Wayland_OutputScale(const wl_output* output) {
    for (int i = 0; i < g_connection.outputCount; ++i)
        if (g_connection.outputs[i].output == output) return g_connection.outputs[i].scale;
    return 0;
}

int Wayland_LargestOutputScale() {
    int largest = 1;
    for (int i = 0; i < g_connection.outputCount; ++i) largest = std::max(largest, g_connection.outputs[i].scale);
    return largest;
}

bool Wayland_FirstOutputSize(int* width, int* height) {
    if (g_connection.outputCount == 0 || g_connection.outputs[0].width <= 0) return false;
    const Output& first = g_connection.outputs[0];
    *width = first.width / first.scale;
    *height = first.height / first.scale;
    return true;
}

void Wayland_Pump() {
    wl_display* display = g_connection.display;
    CheckAlive(wl_display_dispatch_pending(display));
    if (!DescriptorMayHaveInput(wl_display_get_fd(display))) return;
    // The protocol's way to read beside other readers: announce the read,
    // then read or cancel; events queued meanwhile are dispatched first.
    // The read does not wait: with nothing there after all it reads nothing.
    while (wl_display_prepare_read(display) != 0) CheckAlive(wl_display_dispatch_pending(display));
    CheckAlive(wl_display_read_events(display));
    CheckAlive(wl_display_dispatch_pending(display));
}

void Wayland_Flush() {
    // A compositor busy drawing may leave the socket full for a moment; the
    // requests wait in the client library until the next flush.
    if (wl_display_flush(g_connection.display) < 0 && errno != EAGAIN) ExitForLostDisplay();
}

void Wayland_Roundtrip() { CheckAlive(wl_display_roundtrip(g_connection.display)); }
