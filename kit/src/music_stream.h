// The music stream: a music file held whole in memory, decoded progressively
// (MP3 through the platform's decoder, or RIFF WAVE PCM) into a streaming
// buffer of about six seconds that the worker keeps filled and the mixer
// drains. Looping keeps appending, so the sample after the last one is the
// first one again: a source whose whole pass fits in the buffer is decoded
// once and its pass repeated from the buffer itself; a longer one is rewound.
// A member of KitState, so guarded by the kit's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "resampler.h"
#include "wave_decode.h"

namespace kit {

struct Mp3Decoder;

constexpr int kStreamBufferSeconds = 6;
constexpr int kMaxMusicChannels = 2;

struct MusicStream {
    std::vector<uint8_t> file;  // the whole file; the decoder reads from it
    Mp3Decoder* mp3 = nullptr;  // null for WAVE
    WaveView wave{};
    size_t waveNextFrame = 0;
    int sampleRate = 0;
    int channels = 0;
    bool loop = false;
    bool sourceEnded = false;   // nothing more will be decoded
    size_t framesThisPass = 0;  // decoded since the last rewind
    size_t repeatFrames = 0;    // non-zero: the pass of this many frames repeats from the ring

    std::vector<int16_t> ring;  // capacityFrames * channels samples
    size_t capacityFrames = 0;
    size_t readFrame = 0;
    size_t filledFrames = 0;

    // The mixer's place in the stream.
    ResampleFilter filter;        // from the stream's rate to the device's
    std::vector<int16_t> window;  // 2 * filter.taps frames: the ones the filter weighs, and room to slide
    size_t windowStart = 0;       // first of the filter.taps frames in use
    uint64_t mixFraction = 0;     // 0.32 past the window's centre frame
    bool mixStarted = false;
    size_t tailFrames = 0;        // silent frames fed in after the last one, to play the filter out
    int16_t held[kMaxMusicChannels] = {0, 0};  // unconverted: the last frame, held while the worker is late
    bool mixEnded = false;        // the mixer has played the last frame

    MusicStream() = default;
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;
    ~MusicStream();
};

// Recognises the file's format from its bytes and opens a decoder on them,
// for a device of `deviceRate`. Null when the format is unknown or nothing can
// be decoded. Called by KitPlayMusic with the lock held; allocates the
// streaming buffer and the rate converter.
std::unique_ptr<MusicStream> OpenMusicStream(std::vector<uint8_t> file, bool loop, int deviceRate);

// Decodes up to `maxFrames` more frames into the streaming buffer, repeating
// or rewinding at the end of the data when looping. A pass over the whole
// source that yields nothing ends the stream, so a source that decodes to
// nothing never keeps the worker busy. Returns the frames added. Called by the
// worker (and by KitPlayMusic for the first fill) with the lock held.
size_t FeedMusicStream(MusicStream& stream, size_t maxFrames);

// Takes the next frame (channels samples) from the streaming buffer; false
// when it is empty. Called by the mixer.
bool PopMusicFrame(MusicStream& stream, int16_t* frame);

}  // namespace kit
