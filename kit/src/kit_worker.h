// The kit's background worker: wakes about every 17 ms for the rest of the
// process, keeps the music stream's buffer filled, wakes callers that wait
// for a play to end, and notices a device that went away (output_reopen.h).
// It sleeps between passes and never spins.
#pragma once

namespace kit {

constexpr int kWorkerPeriodMs = 17;

// Called by KitInit after the device is open, without the lock. A link-time
// variant: the game's (kit_worker_thread.cpp) starts the worker's thread once
// for the process; the tests' (kit/testing) starts none, and the test runs
// each pass itself.
void StartWorker();

// One pass: looks at the device, then feeds the music stream in short
// pieces, taking the lock for each piece so that the device pull never waits
// long.
// Called by the worker's thread, or by a test.
void RunWorkerPass();

}  // namespace kit
