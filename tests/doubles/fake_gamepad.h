// Scripted game pads under the XInput stand-in, for tests: pads the test
// plugs into slots and whose buttons and sticks it sets, a count of the
// reads of each slot, and a machine that can have no pads at all (XInput's
// DLL missing).
#pragma once

#include <cstdint>

#include "platform/host_gamepad.h"

namespace fake_gamepad {

// Back to a machine that offers pads, with none plugged in and no reads
// counted.
void Reset();

void SetAvailable(bool available);  // false: LoadLibraryA finds no XInput DLL

void PlugIn(int slot);  // a pad at rest
void Unplug(int slot);
void SetButtons(int slot, uint16_t buttons);  // XINPUT_GAMEPAD_* bits
void SetLeftStick(int slot, int16_t x, int16_t y);

// HostReadGamepad calls for `slot` since the last Reset.
int ReadCount(int slot);

}  // namespace fake_gamepad
