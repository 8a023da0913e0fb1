// The Win32 stand-in's one state object; see win32_state.h.
#include "win32_state.h"

win32::Win32State& win32::State() {
    static Win32State state;
    return state;
}
