// The fixed 60-per-second frame schedule on the millisecond clock.
#pragma once

#include <cstdint>

constexpr int64_t kFramesPerSecond = 60;
// When the loop falls further behind the schedule than this (a suspended
// machine), the backlog is dropped and the schedule restarts from the present;
// shorter stalls are caught up frame by frame.
constexpr int64_t kMaxCatchUpMs = 1000;

// Takes the clock's current time as the first frame's due time.
void StartFrameClock();

// Whether the next frame is due. Reads timeGetTime; the clock may wrap
// (every 49.7 days) between any two calls.
bool IsFrameDue();

// Moves the due time on by exactly one period. Called after each frame.
void AdvanceFrameSchedule();
