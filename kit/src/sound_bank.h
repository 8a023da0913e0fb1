// Loaded sounds and their playback voices. A handle names one sound; each
// sound has as many voices as it was given playback buffers, so with one
// buffer a replay cuts the sound off and restarts it. All of it is guarded by
// the kit's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wave_decode.h"

constexpr int KitMaxSounds = 256;
constexpr int KitMaxBuffersPerSound = 8;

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
    int voiceCount;
    SoundVoice voices[KitMaxBuffersPerSound];
};

// Decodes and stores a sound. Called by KitLoadSound with the lock held.
// Returns the new handle, or -1 when the bank is full.
int SoundBankAdd(const WaveView& wave, int buffers);

// Null for a handle that names no sound.
LoadedSound* SoundBankFind(int handle);

// Starts a play of `sound`: an idle voice if there is one, otherwise the voice
// that has played longest is cut off and restarted. fromStart 0 leaves a play
// that is still sounding alone. Returns the play's serial.
uint64_t SoundBankStart(LoadedSound& sound, bool loop, bool fromStart);

// True while the play with `serial` is still sounding.
bool SoundBankIsSounding(const LoadedSound& sound, uint64_t serial);

// Every sound, for the mixer.
std::vector<LoadedSound>& SoundBankAll();

// Forgets every sound (tests only, through the kit's test hooks).
void SoundBankClear();
