// Replacement of the C allocator's entry points over glibc's own, counting
// each allocation while counting is on. Not built under the sanitizers, whose
// runtimes own these names.
#include "allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};

void Note() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    Note();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    Note();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    Note();
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
    Note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size) {
    *block = memalign(alignment, size);
    return *block == nullptr ? ENOMEM : 0;
}

void free(void* block) { __libc_free(block); }

}  // extern "C"

namespace allocation_counter {

void Start() {
    g_allocations.store(0);
    g_counting.store(true);
}

void Stop() { g_counting.store(false); }

uint64_t Count() { return g_allocations.load(); }

Paused::Paused() : wasCounting_(g_counting.exchange(false)) {}
Paused::~Paused() { g_counting.store(wasCounting_); }

}  // namespace allocation_counter
