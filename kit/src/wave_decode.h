// RIFF WAVE PCM decoding: a pure function over bytes in memory, used for the
// sounds loaded from resources and for WAVE music files.
#pragma once

#include <cstddef>
#include <cstdint>

// Rates outside this range are not "common" and are refused as malformed.
constexpr int KitMinWaveRate = 4000;
constexpr int KitMaxWaveRate = 192000;

struct WaveView {
    int channels;       // 1 or 2
    int sampleRate;     // KitMinWaveRate..KitMaxWaveRate
    int bitsPerSample;  // 8 (unsigned) or 16 (signed little-endian)
    const uint8_t* samples;  // points into the decoded bytes
    size_t frames;           // whole frames in the "data" chunk, at least 1
};

// Accepts "RIFF" <size> "WAVE" with the "fmt " chunk directly after the form
// tag, format tag 1 (PCM), 1 or 2 channels, 8 or 16 bits, a block alignment
// that matches, and a later "data" chunk holding at least one frame. Every
// size field must fit inside the bytes actually given and inside the RIFF
// size; anything else (including lying sizes) returns false. Trailing bytes
// after the RIFF form are ignored.
bool DecodeWave(const uint8_t* bytes, size_t size, WaveView* wave);

// Copies `frames` frames starting at `firstFrame` as interleaved signed
// 16-bit samples, 8-bit data centred on 128 widened to the 16-bit scale.
void ConvertWaveFrames(const WaveView& wave, size_t firstFrame, size_t frames, int16_t* out);
