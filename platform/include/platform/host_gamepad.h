// The machine's game pads under the XInput stand-in: linked once per program
// beside host.h's host (sdl_gamepad.cpp in the game, web_gamepad.cpp in the web
// page, a fake in tests, none in the benchmarks). Everything here runs on the game's one thread.
#pragma once

#include <cstdint>

constexpr int kHostGamepadSlots = 4;

// One pad's state in XInput's layout: `buttons` holds XINPUT_GAMEPAD_* bits,
// sticks run -32768 to 32767 with y positive up, triggers 0-255.
struct HostGamepad {
    uint16_t buttons;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int16_t thumbLX;
    int16_t thumbLY;
    int16_t thumbRX;
    int16_t thumbRY;
};

// Starts the host's pads; false when it has none to offer (XInput's DLL then
// counts as missing). Called by LoadLibraryA for XInput's DLL names, at the
// game's start-up; a second call answers as the first did.
bool HostStartGamepads();

// The pad in `slot` (0 to kHostGamepadSlots - 1) as the host last pumped it:
// false when no pad is there. Only reads what is known already; finding pads
// plugged in or unplugged happens in the host's event pump, between frames.
// Called by XInputGetState.
bool HostReadGamepad(int slot, HostGamepad* pad);
