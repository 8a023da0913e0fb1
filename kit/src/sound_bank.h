// Loaded sounds and their playback voices. A handle names one sound; each
// sound has as many voices as it was given playback buffers, so with one
// buffer a replay cuts the sound off and restarts it. A member of KitState,
// so guarded by the kit's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "resampler.h"
#include "wave_decode.h"

namespace kit {

constexpr int kMaxSounds = 256;
constexpr int kMaxBuffersPerSound = 8;

struct SoundVoice {
    bool active;
    bool loop;
    uint64_t position;  // frames, 32.32 fixed point, in the sound's own rate
    uint64_t serial;    // which play started it, so a waiting caller knows its play ended
};

struct LoadedSound {
    std::vector<int16_t> samples;  // interleaved signed 16-bit
    int sampleRate;
    int channels;
    size_t frames;
    ResampleFilter filter;  // from the sound's rate to the device's
    int voiceCount;
    SoundVoice voices[kMaxBuffersPerSound];
};

struct SoundBank {
    // Reserved once, so adding a sound never moves one the mixer is reading.
    SoundBank() { sounds.reserve(kMaxSounds); }
    std::vector<LoadedSound> sounds;  // the handle is the index
    uint64_t nextPlaySerial = 1;
};

// Decodes and stores a sound for a device of `deviceRate`. Called by
// KitLoadSound with the lock held. Returns the new handle, or -1 when the bank
// is full.
int SoundBankAdd(SoundBank& bank, const WaveView& wave, int buffers, int deviceRate);

// Null for a handle that names no sound.
LoadedSound* SoundBankFind(SoundBank& bank, int handle);

// Starts a play of `sound`: an idle voice if there is one, otherwise the voice
// that has played longest is cut off and restarted. fromStart 0 leaves a play
// that is still sounding alone. Returns the play's serial.
uint64_t SoundBankStart(SoundBank& bank, LoadedSound& sound, bool loop, bool fromStart);

// True while the play with `serial` is still sounding.
bool SoundBankIsSounding(const LoadedSound& sound, uint64_t serial);

// Ends every play at once, as if each had reached its end.
void SoundBankSilence(SoundBank& bank);

}  // namespace kit
