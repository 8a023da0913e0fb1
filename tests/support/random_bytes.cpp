// Noise for the tests: a linear congruential generator, its top byte a step.
#include "random_bytes.h"

namespace test_bytes {

namespace {

constexpr uint32_t kMultiplier = 1664525u;
constexpr uint32_t kIncrement = 1013904223u;
constexpr int kTopByteShift = 24;

}  // namespace

Bytes RandomBytes(size_t count, uint32_t seed) {
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * kMultiplier + kIncrement;
        b = static_cast<uint8_t>(seed >> kTopByteShift);
    }
    return bytes;
}

}  // namespace test_bytes
