// MessageBoxA replaced for the Windows programs that run unattended: the
// tests, the benchmarks and the tools they run, where a box would wait for a
// click that never comes. Linking this object library replaces the import
// (import_replacement.h) for the whole program, the unchanged game
// included: each call is recorded and answered IDOK at once.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Every call since the program started, in order.
const std::vector<MessageBoxCall>& MessageBoxCalls();
