// MP3 decoding on Windows through the system's MP3 audio codec (the audio
// compression manager), so the executable ships no decoder of its own. The
// codec needs the stream's format up front, so the first MPEG audio frame is
// found and read here. The codec is then handed the stream one whole frame of
// that format at a time; bytes between frames that are not audio are stepped
// over here, so damaged data costs time linear in its size and never reaches
// the codec. A LAME info tag in the first frame tells the encoder's delay and
// padding; those and the codec's own delay are trimmed, so a looped track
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

// The codec gets one frame per conversion. The largest layer III frame of a
// standard bit rate (320 kbit/s at 32 kHz, padded) is 1441 bytes; a free-format
// frame is at most what the reader accepts, and a frame is never longer.
constexpr size_t kMaxFrameBytes = mpeg::kMaxFreeFormatFrameBytes + 1;
// Room for this many frames of decoded audio per conversion. A codec may keep
// back what does not fit and hand it out on later conversions, so one frame
// in and room for several out drains any such backlog.
constexpr size_t kOutputFramesPerConversion = 4;
// Conversions in a row without new input, collecting what the codec kept
// back: bounded, so a codec that never stops giving cannot hold the reader.
constexpr int kMaxDrainsInARow = 16;
// The work one Mp3Read call may do, so that no call holds the kit's lock for
// long whatever the bytes: conversions (one frame each), and bytes scanned for
// the next frame after data that is not audio.
constexpr int kMaxConversionsPerRead = 64;
constexpr size_t kMaxScanBytesPerRead = 128 * 1024;
// The codec's decoding delay that MPEGLAYER3WAVEFORMAT announces.
constexpr WORD kCodecDelayFrames = 1393;
// What the codec actually puts before the first encoded sample: the layer III
// synthesis filter's delay, measured by decoding lame-encoded tones and lining
// them up with libmpg123's gapless output of the same files.
constexpr size_t kCodecOutputDelayFrames = 529;
constexpr WORD kPcmBitsPerSample = 16;

// The first layer III frame at or after `from`: the system codec decodes no
// other layer.
bool FindFirstFrame(const uint8_t* data, size_t from, size_t end, mpeg::Frame* first) {
    for (size_t at = from; mpeg::FindFrame(data, end, at, end, first); at = first->offset + 1)
        if (first->header.layer == kLayerIII) return true;
    return false;
}

// The stream's rate in bytes per second as its first frame gives it; a
// free-format header names no bit rate, so its frame length tells.
DWORD AverageBytesPerSecond(const mpeg::FrameHeader& first) {
    if (first.bitrateKbps > 0) return static_cast<DWORD>(first.bitrateKbps * kBitsPerKilobit / kBitsPerByte);
    return static_cast<DWORD>(first.bytes * static_cast<size_t>(first.sampleRate) / static_cast<size_t>(first.samplesPerFrame));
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
    size_t cursor = 0;        // the next byte to hand to the codec
    size_t frameEnd = 0;      // the end of the frame that cursor is in; cursor == frameEnd: none yet
    bool inputDone = false;   // every frame has been handed to the codec
    bool drainPending = false;  // the last conversion filled the output: the codec may hold more
    int drainsInARow = 0;
    bool ended = false;       // the codec has given out everything: the pass is over
    int channels = 0;
    mpeg::FrameHeader shape{};  // the first audio frame's: every frame handed on is of its stream
    EncodedSpan span;
    size_t skipLeft = 0;      // decoded frames still to drop before the first encoded one
    size_t framesLeft = 0;    // encoded frames still to hand out in this pass
    bool startPending = true;

    HACMSTREAM stream = nullptr;
    ACMSTREAMHEADER header{};
    uint8_t input[kMaxFrameBytes] = {};
    uint8_t* output = nullptr;
    DWORD outputBytes = 0;

    const int16_t* pcm = nullptr;  // decoded frames not yet handed out
    size_t pcmFrames = 0;
};

namespace {

// What one Mp3Read call may still spend.
struct ReadBudget {
    int conversions = kMaxConversionsPerRead;
    size_t scanBytes = kMaxScanBytesPerRead;
};

enum class Conversion { Done, OutOfBudget, Ended };

void ReleaseDecoder(Mp3Decoder* decoder) {
    if (decoder->header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) {
        decoder->header.cbSrcLength = kMaxFrameBytes;
        decoder->header.cbDstLength = decoder->outputBytes;
        acmStreamUnprepareHeader(decoder->stream, &decoder->header, 0);
    }
    if (decoder->stream) acmStreamClose(decoder->stream, 0);
    delete[] decoder->output;
    delete decoder;
}

// Makes [cursor, frameEnd) the rest of a frame of the stream's format. A
// frame is taken as it comes when its header sits where the last one ended;
// anywhere else the next plausible frame is searched for, within the budget.
// False when the budget ran out first or no frame is left (inputDone).
bool FindFrame(Mp3Decoder* decoder, ReadBudget* budget) {
    if (decoder->cursor < decoder->frameEnd) return true;
    const size_t at = decoder->cursor;
    mpeg::Frame frame;
    if (mpeg::ReadFrameAt(decoder->data, decoder->end, at, decoder->shape, &frame) &&
        frame.header.bytes <= kMaxFrameBytes) {
        decoder->frameEnd = at + frame.header.bytes;
        return true;
    }
    const size_t limit = at + std::min(budget->scanBytes, decoder->end - at);
    // A frame found here has its successor in the stream, or ends the data;
    // one longer than the codec's input is not of a stream it was opened for.
    bool found = mpeg::FindStreamFrame(decoder->data, decoder->end, at + 1, limit, decoder->shape, &frame);
    while (found && frame.header.bytes > kMaxFrameBytes)
        found = mpeg::FindStreamFrame(decoder->data, decoder->end, frame.offset + 1, limit, decoder->shape, &frame);
    const size_t scannedTo = found ? frame.offset : limit;
    budget->scanBytes -= scannedTo - at;
    decoder->cursor = scannedTo;
    decoder->frameEnd = found ? frame.offset + frame.header.bytes : scannedTo;
    if (!found && scannedTo == decoder->end) decoder->inputDone = true;
    return found;
}

// One conversion: the rest of the current frame, or, while the codec may hold
// decoded audio back (the last output was full, or the input is all handed
// over), no new input at all to collect it. Leaves what came out in pcm.
Conversion ConvertNext(Mp3Decoder* decoder, ReadBudget* budget) {
    if (decoder->ended) return Conversion::Ended;
    if (budget->conversions == 0) return Conversion::OutOfBudget;
    if (!decoder->drainPending && !decoder->inputDone && !FindFrame(decoder, budget) && !decoder->inputDone)
        return Conversion::OutOfBudget;

    const bool feeding = !decoder->drainPending && !decoder->inputDone;
    const size_t offered = feeding ? decoder->frameEnd - decoder->cursor : 0;
    if (feeding) std::memcpy(decoder->input, decoder->data + decoder->cursor, offered);
    ACMSTREAMHEADER& header = decoder->header;
    header.cbSrcLength = static_cast<DWORD>(offered);
    header.cbSrcLengthUsed = 0;
    header.cbDstLength = decoder->outputBytes;
    header.cbDstLengthUsed = 0;
    // Block-aligned while whole frames go in; the flush after the last frame
    // is not, so a codec gives out everything it has.
    DWORD flags = decoder->inputDone ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
    if (decoder->startPending) flags |= ACM_STREAMCONVERTF_START;
    const bool converted = acmStreamConvert(decoder->stream, &header, flags) == MMSYSERR_NOERROR;
    --budget->conversions;

    const size_t used = converted ? std::min<size_t>(header.cbSrcLengthUsed, offered) : 0;
    size_t produced = converted ? std::min<size_t>(header.cbDstLengthUsed, decoder->outputBytes) : 0;
    produced -= produced % (sizeof(int16_t) * decoder->channels);
    if (converted) decoder->startPending = false;
    if (feeding) {
        if (!converted) {
            // Refused outright: the codec may be left in any state, so it
            // starts afresh at the next frame.
            acmStreamReset(decoder->stream, 0);
            decoder->startPending = true;
            decoder->cursor = decoder->frameEnd;
        } else if (used == 0 && produced == 0) {
            decoder->cursor = decoder->frameEnd;  // neither taken nor decoded: stepped over
        } else {
            decoder->cursor += used;
        }
    }
    const bool full = produced == decoder->outputBytes;
    decoder->drainsInARow = feeding ? 0 : decoder->drainsInARow + 1;
    decoder->drainPending = full && decoder->drainsInARow < kMaxDrainsInARow;
    if (decoder->inputDone && !decoder->drainPending) decoder->ended = true;

    decoder->pcm = reinterpret_cast<const int16_t*>(decoder->output);
    decoder->pcmFrames = produced / (sizeof(int16_t) * decoder->channels);
    return Conversion::Done;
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

    // The bit rate and block size are the first frame's; a codec reads each
    // frame's own from its header, so they only have to be plausible.
    MPEGLAYER3WAVEFORMAT mp3{};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = static_cast<WORD>(first.channels);
    mp3.wfx.nSamplesPerSec = static_cast<DWORD>(first.sampleRate);
    mp3.wfx.nAvgBytesPerSec = AverageBytesPerSecond(first);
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
    decoder->frameEnd = firstFrame;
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
    // Room for several frames whatever their bit rate (the codec's own
    // estimate goes by the average rate, which a variable-rate stream does
    // not keep), or more if the codec asks for more for the largest frame.
    DWORD outputBytes = static_cast<DWORD>(kOutputFramesPerConversion * first.samplesPerFrame * pcm.nBlockAlign);
    DWORD codecEstimate = 0;
    if (acmStreamSize(decoder->stream, kMaxFrameBytes, &codecEstimate, ACM_STREAMSIZEF_SOURCE) == MMSYSERR_NOERROR)
        outputBytes = std::max(outputBytes, codecEstimate - codecEstimate % pcm.nBlockAlign);
    decoder->output = new (std::nothrow) uint8_t[outputBytes];
    decoder->outputBytes = outputBytes;
    if (!decoder->output) {
        ReleaseDecoder(decoder);
        return nullptr;
    }
    ACMSTREAMHEADER& header = decoder->header;
    header.cbStruct = sizeof(header);
    header.pbSrc = decoder->input;
    header.cbSrcLength = kMaxFrameBytes;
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
// under the kit's lock. Each call converts at most kMaxConversionsPerRead
// frames and scans at most kMaxScanBytesPerRead bytes of non-audio, so it
// returns soon whatever the data; when that share ran out before any audio
// came, it returns 0 without having ended, and the next call goes on.
size_t Mp3Read(Mp3Decoder* decoder, int16_t* samples, size_t frames) {
    ReadBudget budget;
    size_t written = 0;
    while (written < frames && decoder->framesLeft > 0) {
        if (decoder->pcmFrames == 0) {
            if (ConvertNext(decoder, &budget) != Conversion::Done) break;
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

// Called by the music stream after a read that gave less than asked.
bool Mp3Ended(const Mp3Decoder* decoder) {
    return decoder->framesLeft == 0 || (decoder->ended && decoder->pcmFrames == 0);
}

// Called by the music stream at the end of the data when it loops.
bool Mp3Rewind(Mp3Decoder* decoder) {
    acmStreamReset(decoder->stream, 0);
    decoder->cursor = decoder->firstFrame;
    decoder->frameEnd = decoder->firstFrame;
    decoder->inputDone = false;
    decoder->drainPending = false;
    decoder->drainsInARow = 0;
    decoder->ended = false;
    decoder->pcmFrames = 0;
    decoder->skipLeft = decoder->span.skipFrames;
    decoder->framesLeft = decoder->span.frames;
    decoder->startPending = true;
    return true;
}

// Called when the music is replaced.
void Mp3Close(Mp3Decoder* decoder) {
    if (decoder) ReleaseDecoder(decoder);
}

}  // namespace kit
