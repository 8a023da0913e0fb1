// The mixer: sums every sounding voice and the music into the device's
// format, converting rates (resampler.h) and channel counts, clipping to 16
// bits. It runs inside the device pull, with the kit's lock held, and
// allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "output.h"

namespace kit {

struct KitState;

struct MixerState {
    OutputFormat device{0, 0};  // what the device granted; no channels: no device
    std::vector<int32_t> sum;   // one mixing block of device frames
};

// Called by KitInit once the device has granted its format; sizes the
// mixing buffer, the only allocation the mixer makes.
void MixerStart(MixerState& mixer, const OutputFormat& device);

// Fills frames * channels samples of the device format from the sounds and
// music in `kit`. Called through the device pull with the lock held; voices
// that reach their end stop here.
void MixFrames(KitState& kit, int16_t* out, int frames);

}  // namespace kit
