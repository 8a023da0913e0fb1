// Whole passes through the Windows MP3 decoder, timed call by call, for the
// decoder's tests under Wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {
struct Mp3Decoder;
}

// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const char* name);

struct Mp3Pass {
    std::vector<int16_t> samples;  // interleaved
    bool ended = false;            // Mp3Ended held when the pass stopped
    size_t calls = 0;              // Mp3Read calls the pass took
    double seconds = 0.0;          // the whole pass
    double longestCallSeconds = 0.0;
};

// Reads from `decoder` in pieces of `chunkFrames` until Mp3Read returns 0 and
// Mp3Ended holds, or `maxCalls` calls have been made (a decoder that never
// ends fails its test instead of hanging it).
Mp3Pass ReadMp3Pass(kit::Mp3Decoder* decoder, int channels, size_t chunkFrames, size_t maxCalls);
