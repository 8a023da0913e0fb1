// The Win32 stand-in's state, in one place: window classes and windows, the
// message queue, the cursor, the resource table and the modules' identities.
// win32_state.cpp owns the one instance; each part is written only by the
// file named beside it. Everything here runs on the game's one thread.
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/resource_table.h"
#include "win32_window_registry.h"

// The one cursor LoadCursor hands out; nothing ever draws it.
struct PlatformCursor {
    int unused;
};

// A module handle's object: only its address matters, as nothing looks
// inside a module handle here.
struct PlatformModule {
    int unused;
};

namespace win32 {

constexpr int kMaxClasses = 8;
constexpr int kMaxClassNameLength = 255;
constexpr int kMaxWindows = 8;
// Far more than one frame ever posts; PostMessage fails when it is full.
constexpr int kQueueCapacity = 256;

struct WindowClass {
    char name[kMaxClassNameLength + 1];
    WNDPROC procedure;
};

// win32_window.cpp: classes written by RegisterClassEx and read by
// CreateWindowEx (they live for the whole process, as the game never
// unregisters its class); windows written by CreateWindowEx and DestroyWindow.
struct WindowTable {
    WindowClass classes[kMaxClasses];
    int classCount = 0;
    PlatformWindow windows[kMaxWindows];
};

// win32_messages.cpp: posted messages, FIFO in a ring, written by PostMessage
// and by the host event pump, read by PeekMessage/GetMessage; the quit that
// PostQuitMessage set, which comes out once no posted message is left.
struct MessageQueue {
    MSG ring[kQueueCapacity];
    int head = 0;
    int length = 0;
    bool quitPending = false;
    int quitCode = 0;
};

// win32_input.cpp: the Win32 display counter, written by ShowCursor only (the
// cursor shows while it is 0 or more), and the one cursor.
struct CursorState {
    int displayCount = 0;
    PlatformCursor arrow{};
};

// win32_resources.cpp: installed by SetResourceTable, read by FindResource.
struct ResourceState {
    const ResourceEntry* entries = nullptr;
    size_t count = 0;
};

// enter_win_main.cpp: the executable's module and its empty command line;
// win32_modules.cpp: the one DLL LoadLibraryA hands out (XInput).
struct ModuleState {
    char identity = 0;
    char emptyCommandLine[1] = {0};
    PlatformModule xinput{};
};

struct Win32State {
    WindowTable windows;
    MessageQueue messages;
    CursorState cursor;
    ResourceState resources;
    ModuleState module;
};

// The one instance, for the whole process.
Win32State& State();

}  // namespace win32
