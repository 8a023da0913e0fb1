// RIFF WAVE files: the "fmt " chunk of plain PCM, and a file of a format
// chunk, any chunks before the data, and the data. Encodes the landing sound
// and the tests' fixture sounds.
#pragma once

#include <string>
#include <vector>

#include "little_endian.h"

struct RiffChunk {
    std::string tag;  // four characters
    Bytes body;
};

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;

// The body of a "fmt " chunk: format tag, channels, rate, byte rate, block
// alignment and bits per sample (16 bytes).
Bytes WaveFormatChunk(uint16_t formatTag, int channels, int rate, int bits);

// "RIFF", its size, "WAVE", then "fmt " holding `format`, the `before`
// chunks and "data" holding `data`; odd-sized chunks are padded.
Bytes EncodeWave(const Bytes& format, const std::vector<RiffChunk>& before, const Bytes& data);
