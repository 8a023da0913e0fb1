// A machine with a display that shows nothing, for the benchmarks: the host
// costs nothing, so a figure is the game's and the software device's own.
// The clock and sleeps are the real ones.
#include <cerrno>
#include <ctime>

#include "null_host.h"
#include "platform/host.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;
constexpr int kVirtualKeyCount = 256;

bool g_keysDown[kVirtualKeyCount] = {};  // written by NullHostSetKeyDown

}  // namespace

bool HostHasVideo() { return true; }
bool HostCreateWindow(int, int, int, int) { return true; }
bool HostOpenDisplay(int, int) { return true; }
void HostPresent(const uint32_t*, int, int, int) {}
bool HostPollEvent(HostEvent*) { return false; }
bool HostIsKeyDown(int virtualKey) {
    return virtualKey >= 0 && virtualKey < kVirtualKeyCount && g_keysDown[virtualKey];
}

void NullHostSetKeyDown(int virtualKey, bool down) {
    if (virtualKey >= 0 && virtualKey < kVirtualKeyCount) g_keysDown[virtualKey] = down;
}

uint32_t HostMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(int64_t{now.tv_sec} * kMillisecondsPerSecond +
                                 now.tv_nsec / kNanosecondsPerMillisecond);
}

void HostSleep(uint32_t milliseconds) {
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(milliseconds / kMillisecondsPerSecond);
    wait.tv_nsec = static_cast<long>((milliseconds % kMillisecondsPerSecond) * kNanosecondsPerMillisecond);
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void HostScreenSize(int* width, int* height) {
    *width = kScreenWidth;
    *height = kScreenHeight;
}

void HostShowCursor(bool) {}
