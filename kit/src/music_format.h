// Recognising a music file's format from its content, never from its name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

enum class MusicFormat {
    Unknown,
    Wave,  // RIFF WAVE (whether its body is PCM is DecodeWave's question)
    Mpeg,  // MPEG audio frames, possibly behind ID3v2 tags
};

// Mpeg needs a first frame as the decoders look for it (mpeg::FindFirstFrame):
// a valid header followed by one of the same stream, or ending the data
// exactly, so that random bytes with a stray sync pattern are not taken for
// audio.
MusicFormat DetectMusicFormat(const uint8_t* data, size_t size);

}  // namespace kit
