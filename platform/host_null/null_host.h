// The null host: a machine under the platform stand-ins that shows nothing,
// shared by the tests and the benchmarks. Keys that the program holds down,
// a display that can be missing, and a record of every presented frame
// (host_null.cpp); the clock is a link-time choice: the scripted one of
// host_scripted_clock.cpp, which moves only when the test or Sleep moves it
// (the tests), or the real one of host_clock.cpp (the benchmarks). Nothing
// here is in the game.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host.h"

namespace null_host {

// Back to a machine with a display, no keys down, no events waiting,
// nothing presented and no present hook.
void ResetMachine();

void SetHasVideo(bool hasVideo);           // false: Direct3DCreate9 returns null
void SetDisplayAvailable(bool available);  // false: no window, CreateDevice fails
void SetFailureReason(const char* reason);  // what HostFailureReason says
void SetScreenSize(int width, int height);
// False: presents are counted, their pixels not copied, so that a benchmark's
// figure holds no cost of the host's.
void SetRecordsFrames(bool records);

void SetKeyDown(int virtualKey, bool down);
void ReleaseAllKeys();

// Runs on every Present, after the frame has been recorded.
void SetPresentHook(std::function<void()> hook);

// Queues an event that the next message poll delivers.
void PushEvent(HostEvent event);

int PresentCount();
int PresentWidth();
int PresentHeight();
// The screen after the last present, 0x00RRGGBB, rows top-down, tightly
// packed: black at first, then each present's changed rectangles copied in.
const std::vector<uint32_t>& LastPresentedFrame();
// The rectangles the last present said had changed.
const std::vector<PixelRect>& LastChangedRects();
uint32_t PresentedPixel(int x, int y);

bool CursorVisible();
bool WindowCreated();
struct WindowPlacement {
    int x, y, width, height;
};
WindowPlacement LastWindow();

// The scripted clock's (host_scripted_clock.cpp).
// ResetMachine, and the clock back at `startMs` with no sleep hook.
void ResetMachineAndClock(uint32_t startMs = 1000);
uint32_t Clock();
void AdvanceClock(uint32_t ms);
// Sleep advances the clock by its argument, then runs this hook.
void SetSleepHook(std::function<void(uint32_t sleptMs)> hook);

}  // namespace null_host
