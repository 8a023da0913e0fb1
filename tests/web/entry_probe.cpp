// A WinMain that only says it was entered, under the stand-in's entry, for
// the test of the entry's check of where the program's data lies.
#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::puts("WinMain entered");
    return 0;
}
