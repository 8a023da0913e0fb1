// Recognising a music file's format from its content, never from its name.
#pragma once

#include <cstddef>
#include <cstdint>

enum class MusicFormat {
    Unknown,
    Wave,  // RIFF WAVE (whether its body is PCM is DecodeWave's question)
    Mpeg,  // MPEG audio frames, possibly behind ID3v2 tags
};

// How far past any ID3v2 tags the first MPEG frame may start (some encoders
// leave padding there). Beyond this the bytes are not taken for MPEG audio.
constexpr size_t KitMpegSyncSearchBytes = 64 * 1024;

// Mpeg needs a valid frame header followed either by a second valid header
// where the first frame ends or by the end of the data, so that random bytes
// with a stray sync pattern are not taken for audio.
MusicFormat DetectMusicFormat(const uint8_t* data, size_t size);

// Where the audio starts after the ID3v2 tags at the front (0 when none).
// Never beyond size.
size_t SkipId3v2Tags(const uint8_t* data, size_t size);
