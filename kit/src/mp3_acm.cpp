// MP3 decoding on Windows through the system's MP3 audio codec (the audio
// compression manager), so the executable ships no decoder of its own. The
// codec needs the stream's format up front, so the first MPEG audio frame is
// found and read here; the codec does the rest, including resynchronising on
// damaged frames. A LAME info tag in the first frame tells the encoder's delay
// and padding; those and the codec's own delay are trimmed, so a looped track
// joins without a pause.
#include "mp3_decoder.h"
#include "mpeg_reader.h"

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace kit {

namespace {

constexpr int kLayerIII = 3;
constexpr int kBitsPerKilobit = 1000;
constexpr int kBitsPerByte = 8;

// The largest layer III frame (320 kbit/s at 32 kHz, padded) is 1441 bytes;
// the codec gets a few frames' worth per conversion.
constexpr size_t kMaxFrameBytes = 1441;
constexpr size_t kFramesPerConversion = 4;
constexpr size_t kInputBytes = kMaxFrameBytes * kFramesPerConversion;
// The codec's decoding delay that MPEGLAYER3WAVEFORMAT announces.
constexpr WORD kCodecDelayFrames = 1393;
// What the codec actually puts before the first encoded sample: the layer III
// synthesis filter's delay, measured by decoding lame-encoded tones and lining
// them up with libmpg123's gapless output of the same files.
constexpr size_t kCodecOutputDelayFrames = 529;
constexpr WORD kPcmBitsPerSample = 16;
// Conversions in a row that consume no input before the rest of the current
// frame is skipped; keeps undecodable data from stalling the reader.
constexpr int kMaxStalledConversions = 2;

// The first layer III frame at or after `from`: the system codec decodes no
// other layer.
bool FindFirstFrame(const uint8_t* data, size_t from, size_t end, mpeg::Frame* first) {
    for (size_t at = from; mpeg::FindFrame(data, end, at, end, first); at = first->offset + 1)
        if (first->header.layer == kLayerIII) return true;
    return false;
}

// Which decoded frames of the stream are the encoded ones.
struct EncodedSpan {
    size_t skipFrames = 0;        // the encoder's and the codec's delay
    size_t frames = SIZE_MAX;     // SIZE_MAX: up to the end of the data
};

// Where the encoded samples lie, from an info tag whose LAME extension holds;
// otherwise the span stays whole.
EncodedSpan SpanFromInfoTag(const mpeg::InfoTag& tag, const mpeg::FrameHeader& header) {
    EncodedSpan span;
    if (!tag.hasEncoderGap) return span;
    const size_t delay = static_cast<size_t>(tag.encoderDelay);
    const size_t padding = static_cast<size_t>(tag.encoderPadding);
    span.skipFrames = delay + kCodecOutputDelayFrames;
    const size_t samplesPerFrame = static_cast<size_t>(header.samplesPerFrame);
    if (!tag.hasFrameCount || tag.frames > SIZE_MAX / samplesPerFrame) return span;  // 32-bit size_t: no wrap
    const size_t decodedFrames = tag.frames * samplesPerFrame;
    if (decodedFrames > delay + padding) span.frames = decodedFrames - delay - padding;
    return span;
}

}  // namespace

struct Mp3Decoder {
    const uint8_t* data = nullptr;
    size_t end = 0;
    size_t firstFrame = 0;
    size_t cursor = 0;
    int channels = 0;
    mpeg::FrameHeader shape{};  // the first audio frame's, which every later one shares
    EncodedSpan span;
    size_t skipLeft = 0;      // decoded frames still to drop before the first encoded one
    size_t framesLeft = 0;    // encoded frames still to hand out in this pass
    bool startPending = true;
    int stalledConversions = 0;

    HACMSTREAM stream = nullptr;
    ACMSTREAMHEADER header{};
    uint8_t input[kInputBytes] = {};
    uint8_t* output = nullptr;
    DWORD outputBytes = 0;

    const int16_t* pcm = nullptr;  // decoded frames not yet handed out
    size_t pcmFrames = 0;
};

namespace {

void ReleaseDecoder(Mp3Decoder* decoder) {
    if (decoder->header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) {
        decoder->header.cbSrcLength = kInputBytes;
        decoder->header.cbDstLength = decoder->outputBytes;
        acmStreamUnprepareHeader(decoder->stream, &decoder->header, 0);
    }
    if (decoder->stream) acmStreamClose(decoder->stream, 0);
    delete[] decoder->output;
    delete decoder;
}

// Hands the next run of input to the codec. False at the end of the data.
bool ConvertNext(Mp3Decoder* decoder) {
    if (decoder->cursor >= decoder->end) return false;
    const size_t bytes = std::min(kInputBytes, decoder->end - decoder->cursor);
    const bool last = decoder->cursor + bytes == decoder->end;
    std::memcpy(decoder->input, decoder->data + decoder->cursor, bytes);

    ACMSTREAMHEADER& header = decoder->header;
    header.cbSrcLength = static_cast<DWORD>(bytes);
    header.cbSrcLengthUsed = 0;
    header.cbDstLength = decoder->outputBytes;
    header.cbDstLengthUsed = 0;
    DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN;
    if (decoder->startPending) flags |= ACM_STREAMCONVERTF_START;
    if (last) flags |= ACM_STREAMCONVERTF_END;
    const MMRESULT result = acmStreamConvert(decoder->stream, &header, flags);
    decoder->startPending = false;

    size_t used = result == MMSYSERR_NOERROR ? std::min<size_t>(header.cbSrcLengthUsed, bytes) : 0;
    const size_t produced = result == MMSYSERR_NOERROR ? header.cbDstLengthUsed : 0;
    if (used == 0 && ++decoder->stalledConversions >= kMaxStalledConversions) {
        // The codec will not take these bytes: step over the frame they start
        // (or one byte of garbage) and let the next conversion resync.
        mpeg::Frame frame;
        const bool atFrame = mpeg::ReadFrameAt(decoder->data, decoder->end, decoder->cursor, decoder->shape, &frame);
        used = atFrame ? std::min(frame.header.bytes, bytes) : 1;
    }
    if (used > 0) decoder->stalledConversions = 0;
    decoder->cursor += used;

    decoder->pcm = reinterpret_cast<const int16_t*>(decoder->output);
    decoder->pcmFrames = produced / (sizeof(int16_t) * decoder->channels);
    return true;
}

}  // namespace

// Called by the music stream from KitPlayMusic, under the kit's lock.
Mp3Decoder* Mp3Open(const uint8_t* data, size_t size, int* sampleRate, int* channels) {
    if (!data) return nullptr;
    const size_t begin = mpeg::SkipId3v2Tags(data, size);
    const size_t end = mpeg::TrimId3v1Tag(data + begin, size - begin) + begin;
    mpeg::Frame frame;
    if (!FindFirstFrame(data, begin, end, &frame)) return nullptr;
    // An info frame holds no audio: the codec starts at the frame after it,
    // which FindFrame has seen to follow with the same format.
    EncodedSpan span;
    mpeg::InfoTag tag;
    if (mpeg::ReadInfoTag(data + frame.offset, end - frame.offset, frame.header, &tag)) {
        span = SpanFromInfoTag(tag, frame.header);
        if (!mpeg::ReadFrameAt(data, end, frame.offset + frame.header.bytes, frame.header, &frame)) return nullptr;
    }
    const size_t firstFrame = frame.offset;
    const mpeg::FrameHeader& first = frame.header;

    MPEGLAYER3WAVEFORMAT mp3{};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = static_cast<WORD>(first.channels);
    mp3.wfx.nSamplesPerSec = static_cast<DWORD>(first.sampleRate);
    mp3.wfx.nAvgBytesPerSec = static_cast<DWORD>(first.bitrateKbps * kBitsPerKilobit / kBitsPerByte);
    mp3.wfx.nBlockAlign = 1;
    mp3.wfx.wBitsPerSample = 0;
    mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3.wID = MPEGLAYER3_ID_MPEG;
    mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    mp3.nBlockSize = static_cast<WORD>(first.bytes);
    mp3.nFramesPerBlock = 1;
    mp3.nCodecDelay = kCodecDelayFrames;

    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = mp3.wfx.nChannels;
    pcm.nSamplesPerSec = mp3.wfx.nSamplesPerSec;
    pcm.wBitsPerSample = kPcmBitsPerSample;
    pcm.nBlockAlign = static_cast<WORD>(pcm.nChannels * sizeof(int16_t));
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;

    Mp3Decoder* decoder = new (std::nothrow) Mp3Decoder;
    if (!decoder) return nullptr;
    decoder->data = data;
    decoder->end = end;
    decoder->firstFrame = firstFrame;
    decoder->cursor = firstFrame;
    decoder->channels = first.channels;
    decoder->shape = first;
    decoder->span = span;
    decoder->skipLeft = span.skipFrames;
    decoder->framesLeft = span.frames;

    if (acmStreamOpen(&decoder->stream, nullptr, &mp3.wfx, &pcm, nullptr, 0, 0, 0) != MMSYSERR_NOERROR) {
        decoder->stream = nullptr;
        ReleaseDecoder(decoder);
        return nullptr;
    }
    DWORD outputBytes = 0;
    if (acmStreamSize(decoder->stream, kInputBytes, &outputBytes, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
        outputBytes == 0) {
        ReleaseDecoder(decoder);
        return nullptr;
    }
    // Whole frames only: a partial frame at the end of the buffer is dropped.
    outputBytes -= outputBytes % pcm.nBlockAlign;
    decoder->output = new (std::nothrow) uint8_t[outputBytes];
    decoder->outputBytes = outputBytes;
    if (!decoder->output) {
        ReleaseDecoder(decoder);
        return nullptr;
    }
    ACMSTREAMHEADER& header = decoder->header;
    header.cbStruct = sizeof(header);
    header.pbSrc = decoder->input;
    header.cbSrcLength = kInputBytes;
    header.pbDst = decoder->output;
    header.cbDstLength = outputBytes;
    if (acmStreamPrepareHeader(decoder->stream, &header, 0) != MMSYSERR_NOERROR) {
        ReleaseDecoder(decoder);
        return nullptr;
    }
    *sampleRate = first.sampleRate;
    *channels = first.channels;
    return decoder;
}

// Called by the music stream from the worker (and KitPlayMusic's first fill),
// under the kit's lock. Every conversion either consumes input or counts as a
// stall, and every step hands out, drops or converts, so one call ends after
// a bounded amount of work.
size_t Mp3Read(Mp3Decoder* decoder, int16_t* samples, size_t frames) {
    size_t written = 0;
    while (written < frames && decoder->framesLeft > 0) {
        if (decoder->pcmFrames == 0) {
            if (!ConvertNext(decoder)) break;
            continue;
        }
        if (decoder->skipLeft > 0) {
            const size_t dropped = std::min(decoder->skipLeft, decoder->pcmFrames);
            decoder->pcm += dropped * decoder->channels;
            decoder->pcmFrames -= dropped;
            decoder->skipLeft -= dropped;
            continue;
        }
        const size_t count = std::min({frames - written, decoder->pcmFrames, decoder->framesLeft});
        const size_t values = count * decoder->channels;
        std::memcpy(samples + written * decoder->channels, decoder->pcm, values * sizeof(int16_t));
        decoder->pcm += values;
        decoder->pcmFrames -= count;
        decoder->framesLeft -= count;
        written += count;
    }
    return written;
}

// Called by the music stream at the end of the data when it loops.
bool Mp3Rewind(Mp3Decoder* decoder) {
    acmStreamReset(decoder->stream, 0);
    decoder->cursor = decoder->firstFrame;
    decoder->pcmFrames = 0;
    decoder->skipLeft = decoder->span.skipFrames;
    decoder->framesLeft = decoder->span.frames;
    decoder->startPending = true;
    decoder->stalledConversions = 0;
    return true;
}

// Called when the music is replaced.
void Mp3Close(Mp3Decoder* decoder) {
    if (decoder) ReleaseDecoder(decoder);
}

}  // namespace kit
