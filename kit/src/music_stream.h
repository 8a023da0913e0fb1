// The music stream: a music file held whole in memory, decoded progressively
// (MP3 through the platform's decoder, or RIFF WAVE PCM) into a streaming
// buffer of about six seconds that the worker keeps filled and the mixer
// drains. Looping rewinds the source and keeps appending, so the sample after
// the last one is the first one again. Guarded by the kit's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "wave_decode.h"

struct Mp3Decoder;

constexpr int KitStreamBufferSeconds = 6;

struct MusicStream {
    std::vector<uint8_t> file;  // the whole file; the decoder reads from it
    Mp3Decoder* mp3 = nullptr;  // null for WAVE
    WaveView wave{};
    size_t waveNextFrame = 0;
    int sampleRate = 0;
    int channels = 0;
    bool loop = false;
    bool sourceEnded = false;  // nothing more will be decoded
    size_t framesThisPass = 0;  // decoded since the last rewind

    std::vector<int16_t> ring;  // capacityFrames * channels samples
    size_t capacityFrames = 0;
    size_t readFrame = 0;
    size_t filledFrames = 0;

    // The mixer's place between two decoded frames, for rate conversion.
    bool mixPrimed = false;
    bool mixHaveNext = false;  // mixNext holds a decoded frame not yet played
    int16_t mixCurrent[2] = {0, 0};
    int16_t mixNext[2] = {0, 0};
    uint64_t mixFraction = 0;  // 0.32 fixed point

    MusicStream() = default;
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;
    ~MusicStream();
};

// Recognises the file's format from its bytes and opens a decoder on them.
// Null when the format is unknown or nothing can be decoded. Called by
// KitPlayMusic with the lock held; allocates the streaming buffer.
std::unique_ptr<MusicStream> OpenMusicStream(std::vector<uint8_t> file, bool loop);

// Decodes up to `maxFrames` more frames into the streaming buffer, rewinding
// at the end of the data when looping. A pass over the whole source that
// yields nothing ends the stream, so a source that decodes to nothing never
// keeps the worker busy. Returns the frames added. Called by the worker (and
// by KitPlayMusic for the first fill) with the lock held.
size_t FeedMusicStream(MusicStream& stream, size_t maxFrames);

// Takes the next frame (channels samples) from the streaming buffer; false
// when it is empty. Called by the mixer.
bool PopMusicFrame(MusicStream& stream, int16_t* frame);

// True once the source has ended and every decoded frame has been played.
bool MusicStreamFinished(const MusicStream& stream);

// The stream now playing, owned here. Null when there is none.
MusicStream* CurrentMusic();

// Makes `stream` the one playing and releases the one before. Lock held.
void ReplaceMusic(std::unique_ptr<MusicStream> stream);
