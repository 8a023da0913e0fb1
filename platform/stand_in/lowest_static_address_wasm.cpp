// The image's start in WebAssembly: wasm-ld places static data from
// __global_base (emscripten's GLOBAL_BASE), and the stack and the heap after
// it. Linear memory starts at address 0, so the build must move that base to
// 64 KiB or above itself (platform/host_web/CMakeLists.txt).
#include "lowest_static_address.h"

extern "C" const char __global_base[];

const void* LowestStaticAddress() { return __global_base; }
