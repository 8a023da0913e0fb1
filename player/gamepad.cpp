// Game pads through XInput; see gamepad.h.
#include "player/gamepad.h"

#include <windows.h>
#include <xinput.h>

namespace {

using XInputGetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

// The DLL of Windows 8 and later first, then the one of Vista and 7.
constexpr LPCSTR kXInputDlls[] = {"xinput1_4.dll", "XInput9_1_0.dll"};
constexpr DWORD kPadSlots = XUSER_MAX_COUNT;
constexpr SHORT kStickDeadZone = XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE;
// An empty slot is asked whether a pad has been plugged in once in this many
// frames (a second), each slot on its own frame of the round, so that no
// frame asks more than one.
constexpr int kEmptySlotRetryFrames = 60;
constexpr int kFramesBetweenSlots = kEmptySlotRetryFrames / kPadSlots;

// Written by StartGamepads, by UpdateGamepads and by a pad read that finds
// its pad gone.
struct Gamepads {
    XInputGetStateFunction getState = nullptr;
    HWND window = nullptr;
    bool connected[kPadSlots] = {};
    bool backDown[kPadSlots] = {};  // Back as last seen, so that holding it closes once
    // This frame's place in the round of empty slots, 0 to kEmptySlotRetryFrames - 1.
    int retryFrame = 0;
};

Gamepads g_pads;

XInputGetStateFunction LoadXInput() {
    for (LPCSTR dll : kXInputDlls) {
        HMODULE module = LoadLibraryA(dll);
        if (module == nullptr) continue;
        FARPROC getState = GetProcAddress(module, "XInputGetState");
        if (getState != nullptr) return reinterpret_cast<XInputGetStateFunction>(reinterpret_cast<void*>(getState));
        FreeLibrary(module);
    }
    return nullptr;
}

// The pad in `slot`, if it answers; one that does not is marked unplugged.
bool ReadPad(DWORD slot, XINPUT_GAMEPAD* pad) {
    XINPUT_STATE state{};
    if (g_pads.getState(slot, &state) != ERROR_SUCCESS) {
        g_pads.connected[slot] = false;
        g_pads.backDown[slot] = false;
        return false;
    }
    *pad = state.Gamepad;
    return true;
}

// Asks an empty slot; a pad found there counts from now on, with Back as it
// is now (a Back held while the pad is found must be let go first).
void FindPad(DWORD slot) {
    XINPUT_GAMEPAD pad{};
    g_pads.connected[slot] = true;
    if (ReadPad(slot, &pad)) g_pads.backDown[slot] = (pad.wButtons & XINPUT_GAMEPAD_BACK) != 0;
}

// The slot whose frame of the round this is, if it is empty.
void RetryEmptySlot() {
    g_pads.retryFrame = (g_pads.retryFrame + 1) % kEmptySlotRetryFrames;
    if (g_pads.retryFrame % kFramesBetweenSlots != 0) return;
    const DWORD slot = static_cast<DWORD>(g_pads.retryFrame / kFramesBetweenSlots);
    if (!g_pads.connected[slot]) FindPad(slot);
}

template <typename Test>
bool AnyPad(Test test) {
    if (g_pads.getState == nullptr) return false;
    for (DWORD slot = 0; slot < kPadSlots; ++slot) {
        XINPUT_GAMEPAD pad{};
        if (g_pads.connected[slot] && ReadPad(slot, &pad) && test(pad)) return true;
    }
    return false;
}

bool IsButtonDown(const XINPUT_GAMEPAD& pad, WORD button) { return (pad.wButtons & button) != 0; }

}  // namespace

void StartGamepads(HWND window) {
    g_pads = Gamepads{};
    g_pads.window = window;
    g_pads.getState = LoadXInput();
    if (g_pads.getState == nullptr) return;
    for (DWORD slot = 0; slot < kPadSlots; ++slot) FindPad(slot);
}

void UpdateGamepads() {
    if (g_pads.getState == nullptr) return;
    RetryEmptySlot();
    for (DWORD slot = 0; slot < kPadSlots; ++slot) {
        XINPUT_GAMEPAD pad{};
        if (!g_pads.connected[slot] || !ReadPad(slot, &pad)) continue;
        const bool back = IsButtonDown(pad, XINPUT_GAMEPAD_BACK);
        if (back && !g_pads.backDown[slot]) PostMessage(g_pads.window, WM_CLOSE, 0, 0);
        g_pads.backDown[slot] = back;
    }
}

bool IsPadLeftDown() {
    return AnyPad([](const XINPUT_GAMEPAD& pad) {
        return IsButtonDown(pad, XINPUT_GAMEPAD_DPAD_LEFT) || pad.sThumbLX < -kStickDeadZone;
    });
}

bool IsPadRightDown() {
    return AnyPad([](const XINPUT_GAMEPAD& pad) {
        return IsButtonDown(pad, XINPUT_GAMEPAD_DPAD_RIGHT) || pad.sThumbLX > kStickDeadZone;
    });
}

bool IsPadJumpDown() {
    return AnyPad([](const XINPUT_GAMEPAD& pad) { return IsButtonDown(pad, XINPUT_GAMEPAD_A); });
}
