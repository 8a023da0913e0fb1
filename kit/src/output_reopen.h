// What the kit does when its device goes away (the sound server ends or
// restarts, the device is unplugged): the worker notices on its next pass;
// the sounds then sounding are dropped, since heard seconds late they would be
// wrong, and new plays are refused as without a device; the music waits where
// it was, since nothing pulls it. The default device is then tried again at
// most every kReopenEveryPasses worker passes, each try on the reopening
// thread, so an open that blocks never holds up the game's thread, the worker
// or the kit's lock (in a web page, whose one thread makes the try at once,
// the open never blocks).
#pragma once

namespace kit {

struct KitState;

// Worker passes between two tries: about half a second, a few tenths of a
// millisecond each against an absent sound server.
constexpr int kReopenEveryPasses = 30;

// Called by the worker at the start of each pass, with the lock held. Notices
// a device that went away and returns whether a try is due now; the worker
// then asks for it (AskReopen) once it has let go of the lock.
bool NoticeLostOutput(KitState& kit);

// Asks the reopening thread for one try. A link-time variant beside the
// worker's: the game's (kit_worker_thread.cpp) starts the thread at the first
// loss and wakes it; the web page's (kit_worker_page.cpp) makes the try at
// once on the page's thread; the tests' (kit/testing) keeps the request for
// the test to run (kit_test::RunReopenAttempt). Called by the worker, without
// the lock.
void AskReopen();

// One try: OutputReopen without the lock, then, under it, the kit plays again
// if the device came back. Called by the reopening thread, or by a test.
void RunReopenAttempt();

}  // namespace kit
