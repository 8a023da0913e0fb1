// The null host's clock for tests: it moves only when the test or Sleep moves
// it, so a test of the frame loop is exact and never waits. Linked in place
// of host_clock.cpp; see null_host.h.
#include <functional>
#include <utility>

#include "null_host.h"

namespace {

constexpr uint32_t kDefaultStartMs = 1000;

// The test's thread alone reads and writes it.
struct ScriptedClock {
    uint32_t nowMs = kDefaultStartMs;
    std::function<void(uint32_t)> sleepHook;
};

ScriptedClock& TheClock() {
    static ScriptedClock clock;
    return clock;
}

}  // namespace

namespace null_host {

void ResetMachineAndClock(uint32_t startMs) {
    ResetMachine();
    TheClock() = ScriptedClock{};
    TheClock().nowMs = startMs;
}

uint32_t Clock() { return TheClock().nowMs; }
void AdvanceClock(uint32_t ms) { TheClock().nowMs += ms; }

void SetSleepHook(std::function<void(uint32_t)> hook) { TheClock().sleepHook = std::move(hook); }

}  // namespace null_host

uint32_t HostMilliseconds() { return TheClock().nowMs; }

void HostSleep(uint32_t milliseconds) {
    TheClock().nowMs += milliseconds;
    if (TheClock().sleepHook) TheClock().sleepHook(milliseconds);
}
