// Whole passes through the build's MP3 decoder (libmpg123 on Linux, the
// system codec on Windows), timed call by call, for the decoder tests of both.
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

// What each pass of DecodeStereoPasses reads at a time: the worker's 4096
// frames, and an odd size that splits frames otherwise.
constexpr size_t kChunkFramesByPass[] = {4096, 333, 4096};
constexpr size_t kPasses = sizeof kChunkFramesByPass / sizeof kChunkFramesByPass[0];

// Every pass of `mp3`, one for each size of kChunkFramesByPass, rewound in
// between: empty when it does not open as stereo, and fewer than
// kPasses when a pass does not end or the rewind fails.
std::vector<std::vector<int16_t>> DecodeStereoPasses(const std::vector<uint8_t>& mp3);
