// A sound device for tests: no hardware, it records what the mixer would send
// to a real device, and renders only when the test asks.
#pragma once

#include <cstdint>
#include <vector>

#include "output.h"

// How the next OutputOpen behaves: present false is a machine without an
// audio device; otherwise the device grants `format`. Call before KitInit.
void CaptureSetDevice(bool present, const OutputFormat& format);

// Pulls `frames` frames from the kit exactly as a device callback would (the
// pull takes the kit's lock) and returns them interleaved. Empty when no
// device was opened.
std::vector<int16_t> CaptureRender(int frames);
