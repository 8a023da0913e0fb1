// A machine with a display that shows nothing, for the benchmarks: the host
// costs nothing, so a figure is the game's and the software device's own.
// The clock and sleeps are the real ones (platform_host_clock).
#include "null_host.h"
#include "platform/host.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kVirtualKeyCount = 256;

bool g_keysDown[kVirtualKeyCount] = {};  // written by NullHostSetKeyDown

}  // namespace

bool HostHasVideo() { return true; }
bool HostCreateWindow(int, int, int, int) { return true; }
bool HostOpenDisplay(int, int) { return true; }
const char* HostFailureReason() { return ""; }
void HostPresent(const uint32_t*, int, int, int, const PixelRect*, int) {}
bool HostPollEvent(HostEvent*) { return false; }
bool HostIsKeyDown(int virtualKey) {
    return virtualKey >= 0 && virtualKey < kVirtualKeyCount && g_keysDown[virtualKey];
}

void NullHostSetKeyDown(int virtualKey, bool down) {
    if (virtualKey >= 0 && virtualKey < kVirtualKeyCount) g_keysDown[virtualKey] = down;
}

void HostScreenSize(int* width, int* height) {
    *width = kScreenWidth;
    *height = kScreenHeight;
}

void HostShowCursor(bool) {}
