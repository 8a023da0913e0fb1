// Fuzzes the music path as KitPlayMusic takes it: format recognition from
// the content, then decoding through the real backend (libmpg123 for MPEG,
// the WAVE decoder for RIFF), including one rewind as looping does, after
// which the second pass must give the first one's samples exactly. MPEG data
// is also walked frame by frame with the MPEG reader, finding its way back
// into the stream after every frame that does not follow, and walked as both
// decoders walk it, in small shares of scanning, which must meet the frames
// of a walk in one go.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mp3_decoder.h"
#include "mpeg_reader.h"
#include "music_format.h"
#include "wave_decode.h"

namespace {

using namespace kit;

constexpr size_t kFramesPerRead = 1152;  // one MPEG-1 layer III frame
constexpr int kMaxChannels = 2;
// A bound on the decoding per input, so that a long valid stream costs time
// in proportion to the input, never a hang.
constexpr size_t kMaxReads = 4096;

void DecodeMpeg(const std::vector<uint8_t>& bytes) {
    int rate = 0;
    int channels = 0;
    Mp3Decoder* decoder = Mp3Open(bytes.data(), bytes.size(), &rate, &channels);
    if (decoder == nullptr) return;
    if (channels < 1 || channels > kMaxChannels || rate <= 0) __builtin_trap();
    std::vector<int16_t> samples(kFramesPerRead * kMaxChannels);
    std::vector<int16_t> passes[2];
    for (std::vector<int16_t>& pass : passes) {
        for (size_t reads = 0; reads < kMaxReads; ++reads) {
            const size_t got = Mp3Read(decoder, samples.data(), kFramesPerRead);
            if (got > kFramesPerRead) __builtin_trap();
            pass.insert(pass.end(), samples.begin(), samples.begin() + static_cast<long>(got) * channels);
            if (got == 0 && Mp3Ended(decoder)) break;
        }
        if (!Mp3Rewind(decoder)) __builtin_trap();
    }
    Mp3Close(decoder);
    if (passes[0] != passes[1]) __builtin_trap();
}

// The walk the decoders take, given a small share of scanning per step as a
// bounded read gives it, meets the frames that one walk in one go meets.
void WalkInShares(const std::vector<uint8_t>& bytes) {
    constexpr size_t kShareBytes = 257;
    const size_t end = mpeg::TrimId3v1Tag(bytes.data(), bytes.size());
    mpeg::Frame first;
    if (!mpeg::FindFirstFrame(bytes.data(), end, 0, &first)) return;
    const mpeg::StreamWalk start = mpeg::StartWalk(end, first.offset, first.header);
    const mpeg::StreamSummary whole = mpeg::SummariseStream(bytes.data(), start);
    mpeg::StreamWalk walk = start;
    mpeg::WalkedFrame frame;
    size_t frames = 0;
    for (mpeg::WalkStep step;;) {
        size_t share = kShareBytes;
        const size_t before = walk.cursor;
        if ((step = mpeg::NextFrame(bytes.data(), &walk, &share, &frame)) == mpeg::WalkStep::End) break;
        if (walk.cursor <= before) __builtin_trap();  // every step moves on
        if (step != mpeg::WalkStep::Frame) continue;
        if (frame.offset + frame.header.bytes > end) __builtin_trap();
        ++frames;
    }
    if (frames != whole.frames) __builtin_trap();
}

// Every frame found lies inside the data and the walk always moves on, so
// it ends; the info tag is read from every first frame.
void WalkMpeg(const std::vector<uint8_t>& bytes) {
    const size_t begin = mpeg::SkipId3v2Tags(bytes.data(), bytes.size());
    const size_t end = mpeg::TrimId3v1Tag(bytes.data() + begin, bytes.size() - begin) + begin;
    if (begin > bytes.size() || end < begin || end > bytes.size()) __builtin_trap();
    mpeg::Frame frame;
    size_t at = begin;
    while (mpeg::FindFrame(bytes.data(), end, at, end, &frame)) {
        if (frame.offset < at || frame.header.bytes < mpeg::kHeaderBytes) __builtin_trap();
        mpeg::InfoTag tag;
        mpeg::ReadInfoTag(bytes.data() + frame.offset, end - frame.offset, frame.header, &tag);
        const mpeg::FrameHeader stream = frame.header;
        at = frame.offset + 1;
        for (;;) {
            const size_t next = frame.offset + frame.header.bytes;
            if (!mpeg::ReadFrameAt(bytes.data(), end, next, stream, &frame) &&
                !mpeg::FindStreamFrame(bytes.data(), end, next, end, stream, &frame))
                break;
            if (frame.offset < next || frame.offset + frame.header.bytes > end) __builtin_trap();
            at = frame.offset + 1;
        }
    }
}

void DecodeRiffWave(const std::vector<uint8_t>& bytes) {
    WaveView wave{};
    if (!DecodeWave(bytes.data(), bytes.size(), &wave)) return;
    int16_t out[kFramesPerRead * kMaxChannels];
    for (size_t first = 0; first < wave.frames; first += kFramesPerRead) {
        const size_t frames = wave.frames - first < kFramesPerRead ? wave.frames - first : kFramesPerRead;
        ConvertWaveFrames(wave, first, frames, out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    WalkMpeg(bytes);
    WalkInShares(bytes);
    switch (DetectMusicFormat(bytes.data(), bytes.size())) {
    case MusicFormat::Mpeg:
        DecodeMpeg(bytes);
        break;
    case MusicFormat::Wave:
        DecodeRiffWave(bytes);
        break;
    case MusicFormat::Unknown:
        break;
    }
    return 0;
}
