// The game's threads of the kit's own: the worker, for the rest of the
// process, and the reopening thread, from the first loss of the device on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kit_worker.h"
#include "output_reopen.h"

namespace {

// The reopening thread's one request: set by the worker, taken by the thread.
struct ReopenRequest {
    std::mutex lock;
    std::condition_variable asked;
    bool pending = false;  // guarded by lock
};

ReopenRequest& TheRequest() {
    static auto* request = new ReopenRequest;  // never freed: the thread may wait on it as the process exits
    return *request;
}

}  // namespace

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

// The tries sleep between requests; the worker paces them (output_reopen.h).
// Like the worker, the thread lives until the process ends.
void kit::AskReopen() {
    ReopenRequest& request = TheRequest();
    static std::once_flag started;
    std::call_once(started, [&request] {
        std::thread([&request] {
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(request.lock);
                    request.asked.wait(lock, [&request] { return request.pending; });
                    request.pending = false;
                }
                RunReopenAttempt();
            }
        }).detach();
    });
    {
        std::lock_guard<std::mutex> lock(request.lock);
        request.pending = true;
    }
    request.asked.notify_one();
}
