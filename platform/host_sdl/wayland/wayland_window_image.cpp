// The Wayland server's window image: the window's pixels in buffers shared
// with the compositor, a black backdrop and the frame's part; see
// wayland_window_image.h.
#include "wayland_window_image.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/pixel_rect.h"
#include "wayland_connection.h"
#include "wayland_window.h"

namespace {

// The compositor keeps the buffer it shows until it has the next one, and
// may hold that one until it has drawn it: a third is made only when both
// are still held.
constexpr int kMaxBuffers = 3;
// Rectangles a buffer missed while others were sent; more are joined.
constexpr int kMaxMissedRects = 8;
// The first compositor version that takes damage in buffer pixels.
constexpr uint32_t kBufferDamageVersion = 4;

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

// The window's backdrop and the buffers of the frame's part; used on the
// game's one thread. Their releases come through the connection's pump.
struct WaylandImage {
    // The window surface's black: a buffer of the window's size over memory
    // the game never touches (fresh memory reads as zero, which is black),
    // so none of it is the game's resident memory.
    wl_buffer* backdrop = nullptr;
    int backdropWidth = 0;  // in the output's pixels
    int backdropHeight = 0;
    int backdropScale = 0;
    int width = 0;  // the frame's part, in the output's pixels
    int height = 0;
    int scale = 1;         // the window's scale the buffers were made at
    int scaleAttached = 1;  // the frame surface's buffer scale, as last set
    ShmBuffer buffers[kMaxBuffers];
    int bufferCount = 0;
    int writing = -1;   // the buffer handed to the host by the last await
    int lastSent = -1;  // the buffer the compositor was given last
};

WaylandImage g_wayland;

void NoteReleased(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->heldByCompositor = false; }

const wl_buffer_listener kBufferListener = {NoteReleased};

size_t FrameBytes() { return static_cast<size_t>(g_wayland.width) * static_cast<size_t>(g_wayland.height) * 4u; }

// An anonymous file of `bytes` zeros, which the compositor maps as well; -1
// when none can be had.
int ZeroedFile(size_t bytes) {
    const int file = memfd_create("sprite-demo-window", MFD_CLOEXEC);
    if (file >= 0 && ftruncate(file, static_cast<off_t>(bytes)) != 0) {
        close(file);
        return -1;
    }
    return file;
}

// A buffer of width x height pixels over the file's memory. The buffer
// keeps the memory; neither the pool nor the file is needed after.
wl_buffer* BufferOver(int file, int width, int height) {
    wl_shm_pool* pool = wl_shm_create_pool(Wayland_Shm(), file, width * height * 4);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    return buffer;
}

// A new buffer of the frame's part at the present size.
bool MakeBuffer(ShmBuffer* made) {
    const size_t bytes = FrameBytes();
    const int file = ZeroedFile(bytes);
    if (file < 0) return false;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED) {
        close(file);
        return false;
    }
    wl_buffer* buffer = BufferOver(file, g_wayland.width, g_wayland.height);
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

// The window surface black, at width x height of the output's pixels and
// its scale, and the frame's surface at `part` on it; false when the memory
// cannot be had. The old backdrop may be destroyed while shown: its memory
// is never written. The frame's surface is emptied first: the compositor
// sizes and places a full-screen window by all its surfaces as they are at
// the window's commit, and the frame's old buffer may reach past the new
// size.
bool ShowBackdrop(int width, int height, int scale, const PixelRect& part) {
    wl_surface* window = Wayland_WindowSurface();
    if (g_wayland.backdrop == nullptr || g_wayland.backdropWidth != width || g_wayland.backdropHeight != height ||
        g_wayland.backdropScale != scale) {
        const int file = ZeroedFile(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
        if (file < 0) return false;
        wl_buffer* made = BufferOver(file, width, height);
        close(file);
        wl_surface* frame = Wayland_FrameSurface();
        wl_surface_attach(frame, nullptr, 0, 0);
        wl_surface_commit(frame);
        wl_surface_attach(window, made, 0, 0);
        wl_surface_set_buffer_scale(window, scale);
        wl_surface_damage(window, 0, 0, width, height);
        if (g_wayland.backdrop != nullptr) wl_buffer_destroy(g_wayland.backdrop);
        g_wayland.backdrop = made;
        g_wayland.backdropWidth = width;
        g_wayland.backdropHeight = height;
        g_wayland.backdropScale = scale;
    }
    Wayland_PlaceFrameSurface(part.left / scale, part.top / scale);
    wl_surface_commit(window);
    return true;
}

// The frame's part of the window widened to whole surface units (a buffer
// at a scale must be a whole number of units), inside the window.
PixelRect WholeUnits(const PixelRect& r, int scale, int width, int height) {
    return PixelRect{r.left / scale * scale, r.top / scale * scale,
                     std::min(width, (r.right + scale - 1) / scale * scale),
                     std::min(height, (r.bottom + scale - 1) / scale * scale)};
}

// Damage in buffer pixels, or before version 4 in surface units, every
// rectangle widened to whole units.
void Damage(wl_surface* surface, const PixelRect& r) {
    if (Wayland_CompositorVersion() >= kBufferDamageVersion) {
        wl_surface_damage_buffer(surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
        return;
    }
    const int s = g_wayland.scale;
    const int left = r.left / s;
    const int top = r.top / s;
    wl_surface_damage(surface, left, top, (r.right + s - 1) / s - left, (r.bottom + s - 1) / s - top);
}

}  // namespace

bool Wayland_MakeWindowImage(int width, int height, const PixelRect& frameArea, ScreenPixels* screen) {
    const int scale = Wayland_WindowScale();
    if (Wayland_WindowSurface() == nullptr || width <= 0 || height <= 0 || RectIsEmpty(frameArea)) return false;
    const PixelRect part = WholeUnits(frameArea, scale, width, height);
    if (!ShowBackdrop(width, height, scale, part)) return false;
    FreeBuffers();
    g_wayland.width = part.right - part.left;
    g_wayland.height = part.bottom - part.top;
    g_wayland.scale = scale;
    if (!MakeBuffer(&g_wayland.buffers[0])) return false;
    g_wayland.bufferCount = 1;
    g_wayland.writing = 0;
    *screen = ScreenPixels{g_wayland.buffers[0].pixels, g_wayland.width, g_wayland.height, g_wayland.width, 0u};
    return true;
}

void Wayland_AwaitWindowImageRead(ScreenPixels* screen) {
    if (g_wayland.bufferCount == 0) return;
    const int index = PickBuffer();
    ShmBuffer& buffer = g_wayland.buffers[index];
    CatchUp(&buffer, index);
    g_wayland.writing = index;
    screen->pixels = buffer.pixels;
}

void Wayland_UploadWindowImage(const PixelRect* rects, int count) {
    if (g_wayland.writing < 0 || count <= 0) return;
    ShmBuffer& sent = g_wayland.buffers[g_wayland.writing];
    wl_surface* surface = Wayland_FrameSurface();
    wl_surface_attach(surface, sent.buffer, 0, 0);
    // A new scale goes with the first buffer made at it, in the same commit.
    if (g_wayland.scale != g_wayland.scaleAttached) {
        wl_surface_set_buffer_scale(surface, g_wayland.scale);
        g_wayland.scaleAttached = g_wayland.scale;
    }
    for (int i = 0; i < count; ++i) Damage(surface, rects[i]);
    wl_surface_commit(surface);
    Wayland_Flush();
    sent.heldByCompositor = true;
    g_wayland.lastSent = g_wayland.writing;
    for (int b = 0; b < g_wayland.bufferCount; ++b) {
        if (b == g_wayland.writing) continue;
        for (int i = 0; i < count; ++i) NoteMissed(&g_wayland.buffers[b], rects[i]);
    }
}
