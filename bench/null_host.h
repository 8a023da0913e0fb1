// Controls of the benchmarks' display-less host (null_host.cpp).
#pragma once

// Holds a key down (or lets it go) as GetAsyncKeyState will report it.
void NullHostSetKeyDown(int virtualKey, bool down);
