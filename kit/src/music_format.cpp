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
    const size_t audio = mpeg::SkipId3v2Tags(data, size);
    const size_t searchEnd = size - audio > kMpegSyncSearchBytes ? audio + kMpegSyncSearchBytes : size;
    mpeg::Frame first;
    return mpeg::FindFrame(data, size, audio, searchEnd, &first) ? MusicFormat::Mpeg : MusicFormat::Unknown;
}

}  // namespace kit
