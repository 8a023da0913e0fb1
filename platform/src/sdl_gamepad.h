// The SDL host's game pads (host_gamepad.h over SDL's game controller API):
// what the host's event pump calls.
#pragma once

#include <cstdint>

// Brings SDL's view of the pads up to date: their buttons and sticks, pads
// plugged in (opened, each in the first free slot) and unplugged (closed,
// their slot freed). Does the work at most every few milliseconds while a
// pad is open and every quarter second while none is, so the loop's
// thousand pumps a second cost almost nothing. Called by the SDL host's
// event pump, which runs between frames, with the host's clock; does
// nothing before HostStartGamepads.
void PumpGamepads(uint32_t nowMs);
