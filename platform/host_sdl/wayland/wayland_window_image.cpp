// The Wayland server's window image: the window's pixels in buffers shared
// with the compositor; see wayland_window_image.h.
#include "wayland_window_image.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstring>

#include "platform/pixel_rect.h"

namespace {

// The compositor keeps the buffer it shows until it has the next one, and
// may hold that one until it has drawn it: a third is made only when both
// are still held.
constexpr int kMaxBuffers = 3;
// Rectangles a buffer missed while others were sent; more are joined.
constexpr int kMaxMissedRects = 8;

struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    bool heldByCompositor = false;
    // What was sent in other buffers since this one was last written.
    bool missedWhole = true;
    int missedCount = 0;
    PixelRect missed[kMaxMissedRects];
};

// Made once the window exists; used on the game's one thread. Our objects
// live on an event queue of their own, so that SDL's event pump never
// dispatches to them and dispatching ours never runs SDL's handlers (SDL's
// pump reads the connection; their events wait in our queue).
struct WaylandImage {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    wl_event_queue* queue = nullptr;
    wl_shm* shm = nullptr;
    bool desktopWindows = false;  // the compositor offers xdg_wm_base
    int width = 0;
    int height = 0;
    ShmBuffer buffers[kMaxBuffers];
    int bufferCount = 0;
    int writing = -1;   // the buffer handed to the host by the last await
    int lastSent = -1;  // the buffer the compositor was given last
};

WaylandImage g_wayland;

void NoteGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, "xdg_wm_base") == 0) g_wayland.desktopWindows = true;
    if (g_wayland.shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0)
        g_wayland.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

void NoteGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {NoteGlobal, NoteGlobalRemoved};

void NoteReleased(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->heldByCompositor = false; }

const wl_buffer_listener kBufferListener = {NoteReleased};

size_t FrameBytes() { return static_cast<size_t>(g_wayland.width) * static_cast<size_t>(g_wayland.height) * 4u; }

// A new buffer at the present size, from an anonymous file the compositor
// maps as well.
bool MakeBuffer(ShmBuffer* made) {
    const size_t bytes = FrameBytes();
    const int file = memfd_create("sprite-demo-window", MFD_CLOEXEC);
    if (file < 0) return false;
    void* mapped = MAP_FAILED;
    if (ftruncate(file, static_cast<off_t>(bytes)) == 0)
        mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED) {
        close(file);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(g_wayland.shm, file, static_cast<int32_t>(bytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, g_wayland.width, g_wayland.height, g_wayland.width * 4,
                                                  WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory; neither the pool nor the file is needed.
    wl_shm_pool_destroy(pool);
    close(file);
    *made = ShmBuffer{};
    made->buffer = buffer;
    made->pixels = static_cast<uint32_t*>(mapped);
    made->bytes = bytes;
    wl_buffer_add_listener(buffer, &kBufferListener, made);
    return true;
}

void FreeBuffers() {
    for (int i = 0; i < g_wayland.bufferCount; ++i) {
        ShmBuffer& b = g_wayland.buffers[i];
        wl_buffer_destroy(b.buffer);
        munmap(b.pixels, b.bytes);
        b = ShmBuffer{};
    }
    g_wayland.bufferCount = 0;
    g_wayland.writing = -1;
    g_wayland.lastSent = -1;
}

// The buffer to write next: one the compositor gave back, else a new one,
// else (three held, as a stalled compositor might) the oldest sent.
int PickBuffer() {
    for (int i = 0; i < g_wayland.bufferCount; ++i) {
        if (!g_wayland.buffers[i].heldByCompositor) return i;
    }
    if (g_wayland.bufferCount < kMaxBuffers && MakeBuffer(&g_wayland.buffers[g_wayland.bufferCount]))
        return g_wayland.bufferCount++;
    return (g_wayland.lastSent + 1) % g_wayland.bufferCount;
}

void CopyRect(const ShmBuffer& from, ShmBuffer* to, const PixelRect& r) {
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * sizeof(uint32_t);
    for (int y = r.top; y < r.bottom; ++y) {
        const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(g_wayland.width) + static_cast<size_t>(r.left);
        std::memcpy(to->pixels + offset, from.pixels + offset, rowBytes);
    }
}

// Brings a buffer up to the picture last sent, from the buffer that holds it.
void CatchUp(ShmBuffer* buffer, int index) {
    if (g_wayland.lastSent >= 0 && g_wayland.lastSent != index) {
        const ShmBuffer& latest = g_wayland.buffers[g_wayland.lastSent];
        if (buffer->missedWhole) {
            std::memcpy(buffer->pixels, latest.pixels, FrameBytes());
        } else {
            for (int i = 0; i < buffer->missedCount; ++i) CopyRect(latest, buffer, buffer->missed[i]);
        }
    }
    buffer->missedWhole = false;
    buffer->missedCount = 0;
}

void NoteMissed(ShmBuffer* buffer, const PixelRect& r) {
    if (buffer->missedWhole) return;
    if (buffer->missedCount < kMaxMissedRects) {
        buffer->missed[buffer->missedCount++] = r;
    } else {
        buffer->missed[kMaxMissedRects - 1] = UniteRects(buffer->missed[kMaxMissedRects - 1], r);
    }
}

}  // namespace

bool Wayland_AttachWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    if (g_wayland.display != nullptr) return true;  // a window made again after a failure
    g_wayland.display = info.info.wl.display;
    g_wayland.surface = info.info.wl.surface;
    g_wayland.queue = wl_display_create_queue(g_wayland.display);
    auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(g_wayland.display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), g_wayland.queue);
    wl_registry* registry = wl_display_get_registry(display);
    wl_proxy_wrapper_destroy(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip_queue(g_wayland.display, g_wayland.queue);
    wl_registry_destroy(registry);
    return true;
}

bool Wayland_MakeWindowImage(int width, int height, ScreenPixels* screen) {
    if (g_wayland.shm == nullptr || width <= 0 || height <= 0) return false;
    FreeBuffers();
    g_wayland.width = width;
    g_wayland.height = height;
    if (!MakeBuffer(&g_wayland.buffers[0])) return false;
    g_wayland.bufferCount = 1;
    g_wayland.writing = 0;
    *screen = ScreenPixels{g_wayland.buffers[0].pixels, width, height, width, 0u};
    return true;
}

void Wayland_AwaitWindowImageRead(ScreenPixels* screen) {
    if (g_wayland.bufferCount == 0) return;
    // Releases that SDL's last pump read off the connection.
    wl_display_dispatch_queue_pending(g_wayland.display, g_wayland.queue);
    const int index = PickBuffer();
    ShmBuffer& buffer = g_wayland.buffers[index];
    CatchUp(&buffer, index);
    g_wayland.writing = index;
    screen->pixels = buffer.pixels;
}

void Wayland_UploadWindowImage(const PixelRect* rects, int count) {
    if (g_wayland.writing < 0 || count <= 0) return;
    ShmBuffer& sent = g_wayland.buffers[g_wayland.writing];
    wl_surface_attach(g_wayland.surface, sent.buffer, 0, 0);
    for (int i = 0; i < count; ++i) {
        const PixelRect& r = rects[i];
        wl_surface_damage(g_wayland.surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    wl_surface_commit(g_wayland.surface);
    wl_display_flush(g_wayland.display);
    sent.heldByCompositor = true;
    g_wayland.lastSent = g_wayland.writing;
    for (int b = 0; b < g_wayland.bufferCount; ++b) {
        if (b == g_wayland.writing) continue;
        for (int i = 0; i < count; ++i) NoteMissed(&g_wayland.buffers[b], rects[i]);
    }
}

bool Wayland_ShowsDesktopWindows() { return g_wayland.display == nullptr || g_wayland.desktopWindows; }

bool Wayland_ConnectionLost() { return g_wayland.display != nullptr && wl_display_get_error(g_wayland.display) != 0; }
