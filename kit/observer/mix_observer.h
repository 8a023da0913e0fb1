// What leaves the mixer towards the device, for a benchmark that times it. A
// link-time variant: the game links mix_observer_none.cpp, which does
// nothing; bench/landing_latency links its own definition.
#pragma once

#include <cstdint>

namespace kit {

// Called by the device pull after each mix, with the kit's lock held, on the
// device's thread: `samples` holds frames * channels samples just mixed.
void ObserveMixed(const int16_t* samples, int frames, int channels);

}  // namespace kit
