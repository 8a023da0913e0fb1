// The kit's background worker.
#include "kit_worker.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "kit_lock.h"
#include "music_stream.h"
#include "output.h"

namespace {

// How much music one pass may decode, in milliseconds of audio: far more than
// a pass plays, so a started stream fills its buffer within a fraction of a
// second, while each piece holds the lock only briefly.
constexpr size_t kFeedMsPerPass = 500;
constexpr size_t kFeedPieceFrames = 4096;
constexpr size_t kMsPerSecond = 1000;

struct WorkerState {
    std::mutex mutex;  // guards stop only; never held while a pass runs
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
    std::condition_variable passDone;
};

WorkerState& Worker() {
    static auto* state = new WorkerState;  // never freed: the thread outlives main
    return *state;
}

void WorkerLoop() {
    WorkerState& worker = Worker();
    std::unique_lock<std::mutex> lock(worker.mutex);
    while (!worker.stop) {
        if (worker.wake.wait_for(lock, std::chrono::milliseconds(KitWorkerPeriodMs), [&] { return worker.stop; }))
            break;
        lock.unlock();
        RunKitWorkerPass();
        lock.lock();
    }
}

}  // namespace

void StartKitWorker(bool ownThread) {
    if (!ownThread) return;
    WorkerState& worker = Worker();
    std::lock_guard<std::mutex> lock(worker.mutex);
    if (worker.thread.joinable()) return;
    worker.stop = false;
    worker.thread = std::thread(WorkerLoop);
}

void RunKitWorkerPass() {
    size_t budget = 0;
    {
        std::lock_guard<std::mutex> lock(KitLock());
        if (MusicStream* music = CurrentMusic()) budget = static_cast<size_t>(music->sampleRate) * kFeedMsPerPass / kMsPerSecond;
    }
    for (size_t fed = 0; fed < budget;) {
        std::lock_guard<std::mutex> lock(KitLock());
        MusicStream* music = CurrentMusic();
        if (music == nullptr) break;
        const size_t added = FeedMusicStream(*music, std::min(kFeedPieceFrames, budget - fed));
        if (added == 0) break;
        fed += added;
    }
    OutputService();
    Worker().passDone.notify_all();
}

void StopKitWorker() {
    WorkerState& worker = Worker();
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.stop = true;
    }
    worker.wake.notify_all();
    if (worker.thread.joinable()) worker.thread.join();
}

std::condition_variable& KitWorkerPassDone() { return Worker().passDone; }
