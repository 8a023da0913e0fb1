// XInput stand-in: the host's pads in XInput's layout, with the packet
// number that tells a changed state from the last one.
#include <xinput.h>

#include "platform/host_gamepad.h"

namespace {

// The state last handed out for each slot and its packet number. Written by
// XInputGetState only.
struct ReportedPad {
    bool known = false;
    XINPUT_GAMEPAD gamepad{};
    DWORD packet = 0;
};
ReportedPad g_reported[XUSER_MAX_COUNT];

static_assert(XUSER_MAX_COUNT == kHostGamepadSlots, "one host slot per XInput user");

bool SameGamepad(const XINPUT_GAMEPAD& a, const XINPUT_GAMEPAD& b) {
    return a.wButtons == b.wButtons && a.bLeftTrigger == b.bLeftTrigger && a.bRightTrigger == b.bRightTrigger &&
           a.sThumbLX == b.sThumbLX && a.sThumbLY == b.sThumbLY && a.sThumbRX == b.sThumbRX &&
           a.sThumbRY == b.sThumbRY;
}

}  // namespace

// Called by the game's control tests, through the address GetProcAddress gave.
DWORD WINAPI XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    if (state == nullptr || userIndex >= XUSER_MAX_COUNT) return ERROR_BAD_ARGUMENTS;
    ReportedPad& reported = g_reported[userIndex];
    HostGamepad pad{};
    if (!HostReadGamepad(static_cast<int>(userIndex), &pad)) {
        reported.known = false;
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    const XINPUT_GAMEPAD gamepad{pad.buttons, pad.leftTrigger, pad.rightTrigger, pad.thumbLX,
                                 pad.thumbLY, pad.thumbRX,     pad.thumbRY};
    if (!reported.known || !SameGamepad(gamepad, reported.gamepad)) ++reported.packet;
    reported.known = true;
    reported.gamepad = gamepad;
    state->dwPacketNumber = reported.packet;
    state->Gamepad = gamepad;
    return ERROR_SUCCESS;
}
