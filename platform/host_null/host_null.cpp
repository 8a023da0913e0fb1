// The null host's display, keys and record of presents; see null_host.h.
#include "null_host.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <utility>

namespace {

// More rectangles than a present ever reports: the record of them is sized
// once, so the double's own bookkeeping never shows in the allocation count
// of the frames it watches.
constexpr size_t kChangedRectsReserved = 64;

// The program's one thread alone reads and writes it.
struct NullMachine {
    NullMachine() { lastChanged.reserve(kChangedRectsReserved); }

    bool hasVideo = true;
    bool displayAvailable = true;
    const char* failureReason = "";
    int screenWidth = 1024;
    int screenHeight = 768;
    bool keys[256] = {};
    bool recordsFrames = true;
    std::function<void()> presentHook;
    std::deque<HostEvent> events;
    int presentCount = 0;
    int presentWidth = 0;
    int presentHeight = 0;
    std::vector<uint32_t> lastFrame;  // the screen: only what each present says changed is copied
    std::vector<PixelRect> lastChanged;
    bool cursorVisible = true;
    bool windowCreated = false;
    null_host::WindowPlacement window{};
};

NullMachine& Machine() {
    static NullMachine machine;
    return machine;
}

}  // namespace

namespace null_host {

void ResetMachine() { Machine() = NullMachine{}; }

void SetHasVideo(bool hasVideo) { Machine().hasVideo = hasVideo; }
void SetDisplayAvailable(bool available) { Machine().displayAvailable = available; }
void SetFailureReason(const char* reason) { Machine().failureReason = reason; }
void SetRecordsFrames(bool records) { Machine().recordsFrames = records; }
void SetScreenSize(int width, int height) {
    Machine().screenWidth = width;
    Machine().screenHeight = height;
}

void SetKeyDown(int virtualKey, bool down) { Machine().keys[virtualKey & 0xFF] = down; }
void ReleaseAllKeys() {
    for (bool& key : Machine().keys) key = false;
}

void SetPresentHook(std::function<void()> hook) { Machine().presentHook = std::move(hook); }

void PushEvent(HostEvent event) { Machine().events.push_back(event); }

int PresentCount() { return Machine().presentCount; }
int PresentWidth() { return Machine().presentWidth; }
int PresentHeight() { return Machine().presentHeight; }
const std::vector<uint32_t>& LastPresentedFrame() { return Machine().lastFrame; }
const std::vector<PixelRect>& LastChangedRects() { return Machine().lastChanged; }
uint32_t PresentedPixel(int x, int y) {
    return Machine().lastFrame.at(static_cast<size_t>(y) * Machine().presentWidth + x);
}

bool CursorVisible() { return Machine().cursorVisible; }
bool WindowCreated() { return Machine().windowCreated; }
WindowPlacement LastWindow() { return Machine().window; }

}  // namespace null_host

bool HostHasVideo() { return Machine().hasVideo; }

bool HostCreateWindow(int x, int y, int width, int height) {
    if (!Machine().displayAvailable) return false;
    Machine().windowCreated = true;
    Machine().window = {x, y, width, height};
    return true;
}

bool HostOpenDisplay(int, int) { return Machine().displayAvailable; }
const char* HostFailureReason() { return Machine().failureReason; }

// Copies only the changed rectangles to the screen, as the real host
// uploads only them: a change left out shows as a stale pixel.
void HostPresent(const uint32_t* pixels, int width, int height, int pitch, const PixelRect* changed,
                 int changedCount) {
    NullMachine& m = Machine();
    m.presentCount++;
    m.presentWidth = width;
    m.presentHeight = height;
    if (!m.recordsFrames) {
        if (m.presentHook) m.presentHook();
        return;
    }
    m.lastFrame.resize(static_cast<size_t>(width) * height);
    m.lastChanged.assign(changed, changed + changedCount);
    for (const PixelRect& rect : m.lastChanged) {
        if (rect.left < 0 || rect.top < 0 || rect.right > width || rect.bottom > height) throw std::out_of_range("rect");
        for (int y = rect.top; y < rect.bottom; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
            std::copy(row + rect.left, row + rect.right, m.lastFrame.begin() + static_cast<ptrdiff_t>(y) * width + rect.left);
        }
    }
    if (m.presentHook) m.presentHook();
}

bool HostPollEvent(HostEvent* event) {
    NullMachine& m = Machine();
    if (m.events.empty()) return false;
    *event = m.events.front();
    m.events.pop_front();
    return true;
}

bool HostIsKeyDown(int virtualKey) { return Machine().keys[virtualKey & 0xFF]; }

void HostScreenSize(int* width, int* height) {
    *width = Machine().screenWidth;
    *height = Machine().screenHeight;
}

void HostShowCursor(bool visible) { Machine().cursorVisible = visible; }
