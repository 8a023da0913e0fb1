// The X11 server's window image: the window's pixels in memory shared with
// the X server, uploaded without waiting; see x11_window_image.h.
#include "x11_window_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pixel_layout.h"
#include "x11_connection.h"

namespace {

constexpr int kOwnerOnly = 0600;

// The image and its segment, made and used on the game's one thread.
struct WindowImage {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    GC gc = nullptr;
    // The request number of the last upload, and whether the server may not
    // have read it yet.
    unsigned long lastUpload = 0;
    bool uploadUnread = false;
    // The visual's layout; where it is not the frame's words, frames are
    // scaled into `staging` and converted into the image as they are sent.
    PixelLayout format{};
    bool converts = false;
    std::vector<uint32_t> staging;
    // Set while an attach is tried: the server refuses memory it cannot
    // reach (a display on another machine, another user or container). The
    // requests before the attach are synced first, so any error meanwhile is
    // the attach's.
    bool attachRefused = false;
};

WindowImage g_image;

int NoteAttachRefused(Display*, XErrorEvent*) {
    g_image.attachRefused = true;
    return 0;
}

bool LittleEndian() {
    const uint32_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// The layout of the window's pixels, when they are true colour of any masks
// in 16- or 32-bit pixels in this machine's byte order (a DirectColor visual,
// as Xvfb gives, maps them through its default colour ramps, as SDL's own
// window surface does).
bool ReadPixelLayout(const XWindowAttributes& window, const XImage& image, PixelLayout* format) {
    const Visual& visual = *window.visual;
    return (visual.c_class == TrueColor || visual.c_class == DirectColor) &&
           image.byte_order == (LittleEndian() ? LSBFirst : MSBFirst) &&
           MakePixelLayout(visual.red_mask, visual.green_mask, visual.blue_mask, image.bits_per_pixel, window.depth,
                            format);
}

void FreeImage(Display* display) {
    if (g_image.image == nullptr) return;
    XShmDetach(display, &g_image.segment);
    XSync(display, False);
    g_image.image->data = nullptr;  // the segment's, not Xlib's to free
    XDestroyImage(g_image.image);
    shmdt(g_image.segment.shmaddr);
    g_image.image = nullptr;
    g_image.uploadUnread = false;
    X11_NoteTraffic();
}

// Attaches a new segment to the server; the segment is marked for removal
// at once, so it goes with the process whichever way it ends.
bool AttachSegment(Display* display, size_t bytes) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | kOwnerOnly);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    g_image.segment.shmid = id;
    g_image.segment.shmaddr = static_cast<char*>(address);
    g_image.segment.readOnly = False;
    XSync(display, False);
    g_image.attachRefused = false;
    const XErrorHandler previous = XSetErrorHandler(NoteAttachRefused);
    const bool attached = XShmAttach(display, &g_image.segment) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    X11_NoteTraffic();
    shmctl(id, IPC_RMID, nullptr);
    if (attached && !g_image.attachRefused) return true;
    shmdt(address);
    return false;
}

}  // namespace

bool X11_MakeWindowImage(int width, int height, const PixelRect&, ScreenPixels* screen) {
    Display* display = X11_AttachedDisplay();
    if (display == nullptr || width <= 0 || height <= 0 || !XShmQueryExtension(display)) return false;
    X11_AwaitWindowImageRead(screen);
    FreeImage(display);
    XWindowAttributes window{};
    if (!XGetWindowAttributes(display, X11_AttachedWindow(), &window)) return false;
    XImage* image = XShmCreateImage(display, window.visual, static_cast<unsigned>(window.depth), ZPixmap, nullptr,
                                    &g_image.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr) return false;
    const bool readable = ReadPixelLayout(window, *image, &g_image.format);
    const bool converts = readable && !IsFrameLayout(g_image.format);
    const bool wordRows = image->bytes_per_line % static_cast<int>(sizeof(uint32_t)) == 0;
    if (!readable || (!converts && !wordRows) ||
        !AttachSegment(display, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height))) {
        XDestroyImage(image);
        return false;
    }
    image->data = g_image.segment.shmaddr;
    g_image.image = image;
    g_image.converts = converts;
    if (g_image.gc == nullptr) g_image.gc = XCreateGC(display, X11_AttachedWindow(), 0, nullptr);
    if (converts) {
        g_image.staging.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
        *screen = ScreenPixels{g_image.staging.data(), width, height, width, 0u};
    } else {
        g_image.staging = std::vector<uint32_t>{};
        *screen = ScreenPixels{reinterpret_cast<uint32_t*>(image->data), width, height,
                               image->bytes_per_line / static_cast<int>(sizeof(uint32_t)), g_image.format.alphaBits};
    }
    return true;
}

void X11_AwaitWindowImageRead(ScreenPixels*) {
    if (!g_image.uploadUnread) return;
    Display* display = X11_AttachedDisplay();
    // The server handles requests in order and reads the pixels while it
    // handles the upload: anything it sent after that (the upload's own
    // completion event, read before the last event pump) says it is done.
    if (static_cast<long>(LastKnownRequestProcessed(display) - g_image.lastUpload) < 0) {
        XSync(display, False);
        X11_NoteTraffic();
    }
    g_image.uploadUnread = false;
}

void X11_UploadWindowImage(const PixelRect* rects, int count) {
    if (g_image.image == nullptr || count <= 0) return;
    Display* display = X11_AttachedDisplay();
    for (int i = 0; i < count; ++i) {
        const PixelRect& r = rects[i];
        // The server has read the last upload: the host awaited that before
        // writing this frame.
        if (g_image.converts)
            ConvertRect(g_image.format, g_image.staging.data(), g_image.image->width,
                        reinterpret_cast<uint8_t*>(g_image.image->data), g_image.image->bytes_per_line, r);
        XShmPutImage(display, X11_AttachedWindow(), g_image.gc, g_image.image, r.left, r.top, r.left, r.top,
                     static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top), True);
    }
    g_image.lastUpload = NextRequest(display) - 1;
    g_image.uploadUnread = true;
    X11_ExpectAnswerTo(g_image.lastUpload);
    XFlush(display);
}
