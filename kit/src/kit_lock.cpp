// The kit's one lock.
#include "kit_lock.h"

std::mutex& KitLock() {
    static std::mutex* lock = new std::mutex;  // deliberately never freed: see the header
    return *lock;
}
