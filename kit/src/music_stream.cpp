// The music stream: progressive decoding into a looping streaming buffer.
#include "music_stream.h"

#include <algorithm>
#include <cstring>

#include "mp3_decoder.h"
#include "music_format.h"

namespace kit {

namespace {

// Each read is one contiguous piece of the ring; bounding the number of reads
// per feed keeps a source that yields only a few frames at a time (or rewinds
// over and over) from holding the lock long.
constexpr int kMaxReadsPerFeed = 16;

size_t ReadSource(MusicStream& stream, int16_t* out, size_t frames) {
    if (stream.mp3 != nullptr) return Mp3Read(stream.mp3, out, frames);
    const size_t count = std::min(frames, stream.wave.frames - stream.waveNextFrame);
    ConvertWaveFrames(stream.wave, stream.waveNextFrame, count, out);
    stream.waveNextFrame += count;
    return count;
}

// After a read that gave less than asked: false when the source only spent
// its share of work for one read (long junk in an MP3) and has more to come;
// the feed then stops, so one feed does at most one such read.
bool SourceEnded(const MusicStream& stream) { return stream.mp3 == nullptr || Mp3Ended(stream.mp3); }

bool RewindSource(MusicStream& stream) {
    if (stream.mp3 != nullptr) return Mp3Rewind(stream.mp3);
    stream.waveNextFrame = 0;
    return true;
}

// Appends copies of the pass just written: each new frame is the one
// repeatFrames behind it, which no write has touched since (the pass is no
// longer than the ring), so the copy is bit for bit the pass again.
size_t RepeatPass(MusicStream& stream, size_t maxFrames) {
    const size_t channels = static_cast<size_t>(stream.channels);
    const size_t capacity = stream.capacityFrames;
    size_t added = 0;
    while (added < maxFrames && stream.filledFrames < capacity) {
        const size_t to = (stream.readFrame + stream.filledFrames) % capacity;
        const size_t from = (to + capacity - stream.repeatFrames) % capacity;
        const size_t count = std::min({maxFrames - added, capacity - stream.filledFrames, capacity - to,
                                       capacity - from, stream.repeatFrames});
        std::memmove(stream.ring.data() + to * channels, stream.ring.data() + from * channels,
                     count * channels * sizeof(int16_t));
        stream.filledFrames += count;
        added += count;
    }
    return added;
}

}  // namespace

MusicStream::~MusicStream() {
    if (mp3 != nullptr) Mp3Close(mp3);
}

std::unique_ptr<MusicStream> OpenMusicStream(std::vector<uint8_t> file, bool loop, int deviceRate) {
    auto stream = std::make_unique<MusicStream>();
    stream->file = std::move(file);
    const uint8_t* bytes = stream->file.data();
    const size_t size = stream->file.size();
    switch (DetectMusicFormat(bytes, size)) {
    case MusicFormat::Wave:
        if (!DecodeWave(bytes, size, &stream->wave)) return nullptr;
        stream->sampleRate = stream->wave.sampleRate;
        stream->channels = stream->wave.channels;
        break;
    case MusicFormat::Mpeg:
        stream->mp3 = Mp3Open(bytes, size, &stream->sampleRate, &stream->channels);
        if (stream->mp3 == nullptr) return nullptr;
        if (stream->channels < 1 || stream->channels > kMaxMusicChannels || stream->sampleRate < kMinWaveRate ||
            stream->sampleRate > kMaxWaveRate)
            return nullptr;
        break;
    case MusicFormat::Unknown:
        return nullptr;
    }
    stream->loop = loop;
    stream->capacityFrames = static_cast<size_t>(stream->sampleRate) * kStreamBufferSeconds;
    stream->ring.assign(stream->capacityFrames * static_cast<size_t>(stream->channels), 0);
    stream->filter = MakeResampleFilter(stream->sampleRate, deviceRate);
    stream->window.assign(2 * static_cast<size_t>(stream->filter.taps) * static_cast<size_t>(stream->channels), 0);
    return stream;
}

size_t FeedMusicStream(MusicStream& stream, size_t maxFrames) {
    if (stream.repeatFrames > 0) return RepeatPass(stream, maxFrames);
    size_t added = 0;
    const size_t channels = static_cast<size_t>(stream.channels);
    for (int reads = 0; reads < kMaxReadsPerFeed && !stream.sourceEnded && added < maxFrames; ++reads) {
        const size_t space = stream.capacityFrames - stream.filledFrames;
        if (space == 0) break;
        const size_t writeFrame = (stream.readFrame + stream.filledFrames) % stream.capacityFrames;
        const size_t piece = std::min({space, stream.capacityFrames - writeFrame, maxFrames - added});
        const size_t got = ReadSource(stream, stream.ring.data() + writeFrame * channels, piece);
        if (got > 0) {
            stream.filledFrames += got;
            stream.framesThisPass += got;
            added += got;
            if (got < piece && !SourceEnded(stream)) break;
            continue;
        }
        if (!SourceEnded(stream)) break;
        if (!stream.loop || stream.framesThisPass == 0) {
            stream.sourceEnded = true;
        } else if (stream.framesThisPass <= stream.capacityFrames) {
            stream.repeatFrames = stream.framesThisPass;
            return added + RepeatPass(stream, maxFrames - added);
        } else if (!RewindSource(stream)) {
            stream.sourceEnded = true;
        } else {
            stream.framesThisPass = 0;
        }
    }
    return added;
}

bool PopMusicFrame(MusicStream& stream, int16_t* frame) {
    if (stream.filledFrames == 0) return false;
    const size_t channels = static_cast<size_t>(stream.channels);
    const int16_t* from = stream.ring.data() + stream.readFrame * channels;
    for (size_t c = 0; c < channels; ++c) frame[c] = from[c];
    stream.readFrame = (stream.readFrame + 1) % stream.capacityFrames;
    --stream.filledFrames;
    return true;
}

}  // namespace kit
