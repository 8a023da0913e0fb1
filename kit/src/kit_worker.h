// The kit's background worker: wakes about every 17 ms for the rest of the
// process, keeps the music stream's buffer filled, wakes callers that wait
// for a play to end, and notices a device that went away (output_reopen.h).
// It sleeps between passes and never spins.
#pragma once

namespace kit {

constexpr int kWorkerPeriodMs = 17;

// Called by KitInit after the device is open, without the lock. A link-time
// variant: the game's (kit_worker_thread.cpp) starts the worker's thread once
// for the process; the web page's (kit_worker_page.cpp) the page's timer; the
// tests' (kit/testing) starts none, and the test runs each pass itself.
void StartWorker();

// One pass: looks at the device, then feeds the music stream in short
// pieces, taking the lock for each piece so that the device pull never waits
// long.
// Called by the worker's thread, or by a test.
void RunWorkerPass();

// Whether the worker and the device run beside the kit's callers, so that a
// call may wait for them (play type 0): false on the web, where the page's
// one thread runs them between the game's calls. Called by the kit's entry
// points.
bool CallersMayWait();

}  // namespace kit
