// Counts heap allocations made by anyone in this test process while counting
// is on: the C allocator's entry points are replaced, and operator new comes
// through them too.
#pragma once

#include <cstdint>

namespace allocation_counter {

void Start();    // zeroes the count and starts counting
void Stop();     // stops counting; the count stays readable
uint64_t Count();

// Counting stops for this object's lifetime, for the test's own bookkeeping.
class Paused {
  public:
    Paused();
    ~Paused();
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

  private:
    bool wasCounting_;
};

}  // namespace allocation_counter
