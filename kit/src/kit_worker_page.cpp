// The web's worker and reopening: a page has one thread, so the page's timer
// runs each pass (kit_worker_page.js) about every 17 ms, between the game's
// frames and the sound output's callbacks, and each try to reopen the output
// is made as the pass asks for it. The browser throttles a hidden page's timers,
// but not those of a page playing sound, and only music needs feeding.
#include "kit_worker.h"
#include "output_reopen.h"

extern "C" {
// Starts a timer calling `pass` every `periodMs` until the program ends.
void web_kit_start_worker(void (*pass)(), int periodMs);
}

// A second KitInit starts no second timer.
void kit::StartWorker() {
    static bool started = false;
    if (started) return;
    started = true;
    web_kit_start_worker(RunWorkerPass, kWorkerPeriodMs);
}

bool kit::CallersMayWait() { return false; }

// No thread to hand the try to: the page's own makes it at once, between the
// worker's pass that asked and the next. It never blocks (output_web.cpp).
void kit::AskReopen() { RunReopenAttempt(); }
