// The mixer: sums every sounding voice and the music into the device's
// format, converting rates and channel counts, clipping to 16 bits. It runs
// inside the device pull, with the kit's lock held, and allocates nothing.
#pragma once

#include <cstdint>

#include "output.h"

// Called by KitInit once the device has granted its format; sizes the
// mixing buffer, the only allocation the mixer makes.
void MixerStart(const OutputFormat& device);

// Fills frames * channels samples of the device format. Called through the
// device pull with the lock held; voices that reach their end stop here.
void MixFrames(int16_t* out, int frames);
