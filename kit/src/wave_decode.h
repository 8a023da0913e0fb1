// RIFF WAVE decoding: a pure function over bytes in memory, used for the
// sounds loaded from resources and for WAVE music files. Ours rather than
// SDL_LoadWAV: the Windows build has no SDL, and one decoder serves both.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// Rates outside this range are not "common" and are refused as malformed.
constexpr int kMinWaveRate = 4000;
constexpr int kMaxWaveRate = 192000;

enum class SampleEncoding {
    Unsigned8,  // centred on 128
    Signed16,   // little-endian, as are the rest
    Signed24,
    Signed32,
    Float32,    // IEEE 754, full scale at +-1
};

struct WaveView {
    int channels;            // 1 or 2
    int sampleRate;          // kMinWaveRate..kMaxWaveRate
    SampleEncoding encoding;
    int bytesPerSample;
    const uint8_t* samples;  // points into the decoded bytes
    size_t frames;           // whole frames in the "data" chunk, at least 1
};

// Accepts "RIFF" <size> "WAVE" with the "fmt " chunk directly after the form
// tag, 1 or 2 channels, a block alignment that matches, and a later "data"
// chunk holding at least one frame. The format is PCM (tag 1) of 8, 16, 24 or
// 32 bits, IEEE float (tag 3) of 32 bits, or either of them as the sub-format
// of WAVE_FORMAT_EXTENSIBLE. Every size field must fit inside the bytes
// actually given and inside the RIFF size; anything else (including lying
// sizes) returns false. Trailing bytes after the RIFF form are ignored.
bool DecodeWave(const uint8_t* bytes, size_t size, WaveView* wave);

// Copies `frames` frames starting at `firstFrame` as interleaved signed
// 16-bit samples: 8-bit data widened, wider data rounded to the nearest
// 16-bit value, float scaled and clipped.
void ConvertWaveFrames(const WaveView& wave, size_t firstFrame, size_t frames, int16_t* out);

}  // namespace kit
