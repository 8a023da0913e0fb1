// The image's start on Linux: GNU ld and lld both define __executable_start
// at the first byte they map, above the 64 KiB that the kernel keeps unmapped
// (vm.mmap_min_addr).
#include "lowest_static_address.h"

extern "C" const char __executable_start[];

const void* LowestStaticAddress() { return __executable_start; }
