// The landing sound, synthesised from assets/landing_sound_params.h into a
// RIFF WAVE file.
#pragma once

#include "little_endian.h"

Bytes MakeLandingWave();
