// Linux stand-in for XInput, the Windows game-pad interface: the state of up
// to four pads in XInput's own layout. The game reaches XInputGetState only
// through LoadLibraryA/GetProcAddress (windows.h), as on Windows, where the
// DLL may be missing; here it is answered by the host's pads
// (platform/host_gamepad.h).
#pragma once

#include <windows.h>

#define XUSER_MAX_COUNT 4

// wButtons bits.
#define XINPUT_GAMEPAD_DPAD_UP 0x0001
#define XINPUT_GAMEPAD_DPAD_DOWN 0x0002
#define XINPUT_GAMEPAD_DPAD_LEFT 0x0004
#define XINPUT_GAMEPAD_DPAD_RIGHT 0x0008
#define XINPUT_GAMEPAD_START 0x0010
#define XINPUT_GAMEPAD_BACK 0x0020
#define XINPUT_GAMEPAD_LEFT_THUMB 0x0040
#define XINPUT_GAMEPAD_RIGHT_THUMB 0x0080
#define XINPUT_GAMEPAD_LEFT_SHOULDER 0x0100
#define XINPUT_GAMEPAD_RIGHT_SHOULDER 0x0200
#define XINPUT_GAMEPAD_A 0x1000
#define XINPUT_GAMEPAD_B 0x2000
#define XINPUT_GAMEPAD_X 0x4000
#define XINPUT_GAMEPAD_Y 0x8000

// How far a stick may rest off centre, in axis units of 32767.
#define XINPUT_GAMEPAD_LEFT_THUMB_DEADZONE 7849
#define XINPUT_GAMEPAD_RIGHT_THUMB_DEADZONE 8689

// Sticks: -32768 to 32767, x positive right, y positive up; triggers 0-255.
struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    SHORT sThumbLX;
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};

// The packet number changes whenever the pad's state has changed.
struct XINPUT_STATE {
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};

// ERROR_SUCCESS with the pad's state, ERROR_DEVICE_NOT_CONNECTED when slot
// `userIndex` has no pad, ERROR_BAD_ARGUMENTS for a slot past the fourth or
// no state to fill. Reads what the host last pumped: never a device scan.
// Found by the game through GetProcAddress.
DWORD WINAPI XInputGetState(DWORD userIndex, XINPUT_STATE* state);
