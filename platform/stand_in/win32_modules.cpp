// Win32 stand-in: DLLs loaded at run time. The only DLL the game asks for is
// XInput, under either of its names; it is "there" when the host has pads.
#include <strings.h>
#include <windows.h>
#include <xinput.h>

#include <cstring>

#include "platform/host_gamepad.h"
#include "win32_state.h"

namespace {

constexpr const char* kXInputDllNames[] = {"xinput1_4.dll", "xinput9_1_0.dll"};

bool IsXInputDll(LPCSTR fileName) {
    for (const char* name : kXInputDllNames)
        if (strcasecmp(fileName, name) == 0) return true;
    return false;
}

}  // namespace

// Called by the game's start-up for XInput, trying each of its names.
HMODULE LoadLibraryA(LPCSTR fileName) {
    if (fileName == nullptr || !IsXInputDll(fileName) || !HostStartGamepads()) return nullptr;
    return &win32::State().module.xinput;
}

// Called by the game's start-up right after LoadLibraryA.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (module != &win32::State().module.xinput || procName == nullptr || IS_INTRESOURCE(procName)) return nullptr;
    if (std::strcmp(procName, "XInputGetState") != 0) return nullptr;
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&XInputGetState));
}

BOOL FreeLibrary(HMODULE module) { return module == &win32::State().module.xinput ? TRUE : FALSE; }
