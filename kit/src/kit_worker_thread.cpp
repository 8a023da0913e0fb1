// The game's worker: one thread of the kit's own for the rest of the process.
#include <chrono>
#include <mutex>
#include <thread>

#include "kit_worker.h"

// The thread is never stopped or joined: the game never shuts the kit down,
// and ending the process ends it. A second KitInit starts no second thread.
void kit::StartWorker() {
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kWorkerPeriodMs));
                RunWorkerPass();
            }
        }).detach();
    });
}

bool kit::CallersMayWait() { return true; }
