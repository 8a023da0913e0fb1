// The kit's background worker: wakes about every 17 ms for the rest of the
// process, keeps the music stream's buffer filled, lets a push-style output
// top up its buffers, and wakes callers that wait for a play to end. It
// sleeps between passes and never spins.
#pragma once

#include <condition_variable>

constexpr int KitWorkerPeriodMs = 17;

// Called by KitInit after the device is open, without the lock. ownThread
// false leaves the passes to the caller (tests drive them one by one).
void StartKitWorker(bool ownThread);

// One pass: feeds the music stream in short pieces, taking the lock for each
// piece so that the device pull never waits long, then services the output.
void RunKitWorkerPass();

// Stops and joins the worker's thread (tests only; the game never stops it).
void StopKitWorker();

// Notified after every pass; used with the kit's lock by calls of play type 0.
std::condition_variable& KitWorkerPassDone();
