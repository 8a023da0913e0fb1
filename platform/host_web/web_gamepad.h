// The web host's game pads, between frames.
#pragma once

// Takes the state of every pad from the page, so that the frame after it
// reads the pads as they are now, and alike in each of its reads. Called by
// HostPollEvent, which runs before every frame.
void PumpWebGamepads();
