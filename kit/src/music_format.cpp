// Music format from content: RIFF WAVE, or MPEG audio with optional ID3v2 tags.
#include "music_format.h"

#include <cstring>

#include "mpeg_reader.h"

namespace kit {

namespace {

constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr size_t kFormTagAt = 8;

}  // namespace

MusicFormat DetectMusicFormat(const uint8_t* data, size_t size) {
    if (data == nullptr) return MusicFormat::Unknown;
    if (size >= kRiffHeaderBytes && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + kFormTagAt, "WAVE", 4) == 0)
        return MusicFormat::Wave;
    mpeg::Frame first;
    return mpeg::FindFirstFrame(data, size, 0, &first) ? MusicFormat::Mpeg : MusicFormat::Unknown;
}

}  // namespace kit
