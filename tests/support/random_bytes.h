// Noise for the tests' damaged and hostile files: the same bytes for the
// same seed on every platform and compiler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "little_endian.h"

namespace test_bytes {

Bytes RandomBytes(size_t count, uint32_t seed);

}  // namespace test_bytes
