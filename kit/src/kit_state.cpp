// The kit's one state object, its lock, and the signal of the worker's passes.
#include "kit_state.h"

#include <chrono>
#include <condition_variable>

#include "kit_worker.h"

namespace kit {

namespace {

struct Kit {
    std::mutex lock;
    std::condition_variable workerPassDone;
    KitState state;  // guarded by lock
};

Kit& TheKit() {
    static Kit* kit = new Kit;  // never freed: see KitAccess
    return *kit;
}

}  // namespace

KitAccess::KitAccess() : lock_(TheKit().lock), state_(&TheKit().state) {}

void KitAccess::WaitForWorkerPass() {
    TheKit().workerPassDone.wait_for(lock_, std::chrono::milliseconds(kWorkerPeriodMs));
}

void NotifyWorkerPassDone() { TheKit().workerPassDone.notify_all(); }

}  // namespace kit
