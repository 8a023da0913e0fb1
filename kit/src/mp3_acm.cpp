// MP3 decoding on Windows through the system's MP3 audio codec (the audio
// compression manager), so the executable ships no decoder of its own. The
// frames are found by the MPEG reader's walk, the same one the Linux decoder
// takes, so both builds hear the same frames of a damaged file: bytes between
// frames that are not audio are stepped over here, in bounded steps, and
// never reach the codec. A codec stream is opened for one channel count, and
// a stream may switch between mono and stereo, so there is one conversion per
// shape: a switch drains the conversion of the frames before it, resets it,
// and goes on with the other. Mono frames are heard on both channels when
// any frame is stereo. Every start of a conversion is primed with a frame of
// silence whose samples are dropped, so a damaged first frame decodes alike
// every pass; it carries the main data of the frames before it that the bit
// reservoir reaches back into (mpeg::SilentFrameCarrying), of whatever
// shape, so the first frames after a switch decode whole, and only the one
// at the switch, lacking its predecessors' filter history, differs from a
// decoder that met every frame. A LAME info tag in the first
// frame tells the encoder's delay and padding; those and the codec's own
// delay are trimmed (the padding only when the tag's frame count is the
// frames there are), so a looped track joins without a pause.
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
constexpr int kShapes = 2;  // mono and stereo; the walk keeps one rate throughout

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
// The codec's decoding delay that MPEGLAYER3WAVEFORMAT announces. What it
// actually puts before the first encoded sample is the synthesis filter's
// delay (mpeg::kLayer3DecoderDelay), measured by decoding lame-encoded tones
// and lining them up with libmpg123's gapless output of the same files.
constexpr WORD kCodecDelayFrames = 1393;
constexpr WORD kPcmBitsPerSample = 16;

// The stream's rate in bytes per second as its first frame gives it; a
// free-format header names no bit rate, so its frame length tells.
DWORD AverageBytesPerSecond(const mpeg::FrameHeader& first) {
    if (first.bitrateKbps > 0) return static_cast<DWORD>(first.bitrateKbps * kBitsPerKilobit / kBitsPerByte);
    return static_cast<DWORD>(first.bytes * static_cast<size_t>(first.sampleRate) / static_cast<size_t>(first.samplesPerFrame));
}

// One codec stream, for the frames of one channel count.
struct Conversion {
    HACMSTREAM stream = nullptr;
    ACMSTREAMHEADER header{};
    uint8_t* output = nullptr;
    DWORD outputBytes = 0;
    int channels = 0;
    uint8_t shapeHeader[mpeg::kHeaderBytes] = {};  // the stream's first header with this channel count
    bool startPending = true;
    bool primePending = true;   // a frame of silence goes in before the first frame after a start
    bool drainPending = false;  // the last conversion filled the output: the codec may hold more
    int drainsInARow = 0;
};

}  // namespace

struct Mp3Decoder {
    const uint8_t* data = nullptr;
    mpeg::StreamWalk start;  // the walk at the first audio frame: where every pass begins
    mpeg::StreamWalk walk;
    mpeg::EncodedSpan span;
    int channels = 0;          // of the output, whatever each frame's own
    Conversion conversions[kShapes];
    Conversion* active = nullptr;  // the one the last frame went to; null before the first
    bool closing = false;      // active has been told the end of its frames and is draining
    bool inputDone = false;    // the walk has no frame left
    bool ended = false;        // the codec has given out everything: the pass is over
    size_t skipLeft = 0;       // decoded frames still to drop before the first encoded one
    size_t framesLeft = 0;     // encoded frames still to hand out in this pass

    uint8_t input[kMaxFrameBytes] = {};  // what the codec converts next
    uint8_t frame[kMaxFrameBytes] = {};  // the frame waiting for its conversion
    size_t frameBytes = 0;               // 0: none waiting
    mpeg::FrameHeader frameHeader{};     // its header, repaired
    Conversion* frameFor = nullptr;
    bool frameKept = false;              // its main data is in the reservoir
    size_t samplesPerFrame = 0;
    bool primes = false;  // not in free format, whose frames all have one length

    // The last main data of the frames taken in this pass, whatever their
    // shape: what the next frame's main data may begin in, and what a
    // conversion that starts is primed with.
    uint8_t reservoir[mpeg::kMaxReservoirBytes] = {};
    size_t reservoirBytes = 0;

    const int16_t* pcm = nullptr;  // decoded frames not yet handed out
    size_t pcmFrames = 0;
    int pcmChannels = 0;
};

namespace {

// What one Mp3Read call may still spend.
struct ReadBudget {
    int conversions = kMaxConversionsPerRead;
    size_t scanBytes = kMaxScanBytesPerRead;
};

enum class Step { Done, OutOfBudget, Ended };

void CloseConversion(Conversion* conversion) {
    if (conversion->header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) {
        conversion->header.cbSrcLength = kMaxFrameBytes;
        conversion->header.cbDstLength = conversion->outputBytes;
        acmStreamUnprepareHeader(conversion->stream, &conversion->header, 0);
    }
    if (conversion->stream) acmStreamClose(conversion->stream, 0);
    delete[] conversion->output;
}

void ReleaseDecoder(Mp3Decoder* decoder) {
    for (Conversion& conversion : decoder->conversions) CloseConversion(&conversion);
    delete decoder;
}

// Opens the codec for frames like `shape` with `channels` channels, decoding
// from `input`.
bool OpenConversion(const mpeg::FrameHeader& shape, const uint8_t* shapeHeader, int channels, uint8_t* input,
                    Conversion* conversion) {
    // The bit rate and block size are the first frame's; a codec reads each
    // frame's own from its header, so they only have to be plausible.
    MPEGLAYER3WAVEFORMAT mp3{};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = static_cast<WORD>(channels);
    mp3.wfx.nSamplesPerSec = static_cast<DWORD>(shape.sampleRate);
    mp3.wfx.nAvgBytesPerSec = AverageBytesPerSecond(shape);
    mp3.wfx.nBlockAlign = 1;
    mp3.wfx.wBitsPerSample = 0;
    mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3.wID = MPEGLAYER3_ID_MPEG;
    mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    mp3.nBlockSize = static_cast<WORD>(shape.bytes);
    mp3.nFramesPerBlock = 1;
    mp3.nCodecDelay = kCodecDelayFrames;

    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = mp3.wfx.nChannels;
    pcm.nSamplesPerSec = mp3.wfx.nSamplesPerSec;
    pcm.wBitsPerSample = kPcmBitsPerSample;
    pcm.nBlockAlign = static_cast<WORD>(pcm.nChannels * sizeof(int16_t));
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;

    conversion->channels = channels;
    constexpr uint8_t kChannelModeBits = 0xC0, kMonoModeBits = 0xC0;
    std::memcpy(conversion->shapeHeader, shapeHeader, mpeg::kHeaderBytes);
    conversion->shapeHeader[3] = static_cast<uint8_t>((shapeHeader[3] & ~kChannelModeBits) |
                                                      (channels == 1 ? kMonoModeBits : 0));
    if (acmStreamOpen(&conversion->stream, nullptr, &mp3.wfx, &pcm, nullptr, 0, 0, 0) != MMSYSERR_NOERROR) {
        conversion->stream = nullptr;
        return false;
    }
    // Room for several frames whatever their bit rate (the codec's own
    // estimate goes by the average rate, which a variable-rate stream does
    // not keep), or more if the codec asks for more for the largest frame.
    DWORD outputBytes = static_cast<DWORD>(kOutputFramesPerConversion * shape.samplesPerFrame * pcm.nBlockAlign);
    DWORD codecEstimate = 0;
    if (acmStreamSize(conversion->stream, kMaxFrameBytes, &codecEstimate, ACM_STREAMSIZEF_SOURCE) == MMSYSERR_NOERROR)
        outputBytes = std::max(outputBytes, codecEstimate - codecEstimate % pcm.nBlockAlign);
    conversion->output = new (std::nothrow) uint8_t[outputBytes];
    conversion->outputBytes = outputBytes;
    if (!conversion->output) return false;
    ACMSTREAMHEADER& header = conversion->header;
    header.cbStruct = sizeof(header);
    header.pbSrc = input;
    header.cbSrcLength = kMaxFrameBytes;
    header.pbDst = conversion->output;
    header.cbDstLength = outputBytes;
    return acmStreamPrepareHeader(conversion->stream, &header, 0) == MMSYSERR_NOERROR;
}

// Back to a fresh codec: nothing of the frames before is left in it.
void ResetConversion(Conversion* conversion) {
    if (conversion->stream) acmStreamReset(conversion->stream, 0);
    conversion->startPending = true;
    conversion->primePending = true;
    conversion->drainPending = false;
    conversion->drainsInARow = 0;
}

// What a conversion did with its input.
struct Converted {
    bool refused;
    size_t used;  // bytes the codec took
};

// One conversion on `conversion` of the `offered` bytes in input; with none,
// it collects what the codec holds back (with `closing`, everything it has:
// the end of its frames). Leaves what came out in pcm.
Converted Convert(Mp3Decoder* decoder, Conversion* conversion, size_t offered, bool closing, ReadBudget* budget) {
    const bool feeding = offered > 0;
    ACMSTREAMHEADER& header = conversion->header;
    header.cbSrcLength = static_cast<DWORD>(offered);
    header.cbSrcLengthUsed = 0;
    header.cbDstLength = conversion->outputBytes;
    header.cbDstLengthUsed = 0;
    // Block-aligned while whole frames go in; the end is not, so a codec
    // gives out everything it has.
    DWORD flags = closing ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
    if (conversion->startPending) flags |= ACM_STREAMCONVERTF_START;
    const bool converted = acmStreamConvert(conversion->stream, &header, flags) == MMSYSERR_NOERROR;
    --budget->conversions;

    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(conversion->channels);
    const size_t used = converted ? std::min<size_t>(header.cbSrcLengthUsed, offered) : 0;
    size_t produced = converted ? std::min<size_t>(header.cbDstLengthUsed, conversion->outputBytes) : 0;
    produced -= produced % frameBytes;
    if (converted) conversion->startPending = false;
    // Refused outright: the codec may be left in any state, so it starts
    // afresh at the next frame.
    if (feeding && !converted) ResetConversion(conversion);
    const bool full = produced == conversion->outputBytes;
    conversion->drainsInARow = feeding ? 0 : conversion->drainsInARow + 1;
    conversion->drainPending = full && conversion->drainsInARow < kMaxDrainsInARow;

    decoder->pcm = reinterpret_cast<const int16_t*>(conversion->output);
    decoder->pcmFrames = produced / frameBytes;
    decoder->pcmChannels = conversion->channels;
    return {!converted, used};
}

// Keeps the main data of the waiting frame as the reservoir's last bytes.
void KeepMainData(Mp3Decoder* decoder, const mpeg::FrameHeader& header) {
    const size_t offset = mpeg::MainDataOffset(header);
    if (header.bytes <= offset) return;
    const uint8_t* data = decoder->frame + offset;
    const size_t bytes = header.bytes - offset;
    constexpr size_t kCapacity = sizeof decoder->reservoir;
    if (bytes >= kCapacity) {
        std::memcpy(decoder->reservoir, data + bytes - kCapacity, kCapacity);
        decoder->reservoirBytes = kCapacity;
        return;
    }
    const size_t kept = std::min(decoder->reservoirBytes, kCapacity - bytes);
    std::memmove(decoder->reservoir, decoder->reservoir + decoder->reservoirBytes - kept, kept);
    std::memcpy(decoder->reservoir + kept, data, bytes);
    decoder->reservoirBytes = kept + bytes;
}

// Converts the waiting frame; what the codec leaves of it waits on. A frame
// that it neither took nor decoded is stepped over. Its main data joins the
// reservoir when it first goes in, after any prime it waited for, which
// carries what it reaches back into and not itself.
void ConvertFrame(Mp3Decoder* decoder, Conversion* conversion, ReadBudget* budget) {
    if (!decoder->frameKept) {
        KeepMainData(decoder, decoder->frameHeader);
        decoder->frameKept = true;
    }
    const size_t offered = decoder->frameBytes;
    std::memcpy(decoder->input, decoder->frame, offered);
    const Converted converted = Convert(decoder, conversion, offered, false, budget);
    const bool steppedOver = converted.refused || (converted.used == 0 && decoder->pcmFrames == 0);
    const size_t left = steppedOver ? 0 : offered - converted.used;
    std::memmove(decoder->frame, decoder->frame + converted.used, left);
    decoder->frameBytes = left;
}

// Primes a conversion that starts: its frame of silence, carrying the
// reservoir, goes in, and as many samples are dropped from what comes out.
void ConvertPrime(Mp3Decoder* decoder, Conversion* conversion, ReadBudget* budget) {
    const size_t bytes = mpeg::SilentFrameCarrying(conversion->shapeHeader, conversion->channels, decoder->reservoir,
                                                   decoder->reservoirBytes, decoder->input, kMaxFrameBytes);
    if (bytes > 0 && !Convert(decoder, conversion, bytes, false, budget).refused)
        decoder->skipLeft += decoder->samplesPerFrame;
    conversion->primePending = false;  // once per start, taken or not
}

// Makes the walk's next frame the waiting one, within the read's budget.
// False when the budget ran out first.
bool TakeNextFrame(Mp3Decoder* decoder, ReadBudget* budget) {
    mpeg::WalkedFrame frame;
    switch (mpeg::NextFrame(decoder->data, &decoder->walk, &budget->scanBytes, &frame)) {
    case mpeg::WalkStep::Frame: {
        Conversion* conversion = &decoder->conversions[frame.header.channels - 1];
        if (frame.header.bytes > kMaxFrameBytes || conversion->stream == nullptr) return true;  // not of this stream
        std::memcpy(decoder->frame, frame.headerBytes, mpeg::kHeaderBytes);
        std::memcpy(decoder->frame + mpeg::kHeaderBytes, decoder->data + frame.offset + mpeg::kHeaderBytes,
                    frame.header.bytes - mpeg::kHeaderBytes);
        decoder->frameBytes = frame.header.bytes;
        decoder->frameHeader = frame.header;
        decoder->frameFor = conversion;
        decoder->frameKept = false;
        return true;
    }
    case mpeg::WalkStep::Searching:
        return false;
    case mpeg::WalkStep::End:
        decoder->inputDone = true;
        return true;
    }
    return false;
}

// The next conversion of the pass: draining the active codec, closing it at
// the end of its frames, or the next frame.
Step ConvertNext(Mp3Decoder* decoder, ReadBudget* budget) {
    while (!decoder->ended) {
        if (budget->conversions == 0) return Step::OutOfBudget;
        Conversion* active = decoder->active;
        if (active && active->drainPending) {
            Convert(decoder, active, 0, decoder->closing, budget);
            return Step::Done;
        }
        if (active && decoder->closing) {
            // Drained to the end: the next frame of this shape starts it afresh.
            ResetConversion(active);
            decoder->active = nullptr;
            decoder->closing = false;
        }
        if (decoder->frameBytes == 0 && !decoder->inputDone) {
            if (!TakeNextFrame(decoder, budget)) return Step::OutOfBudget;
            continue;
        }
        if (decoder->frameBytes == 0) {  // the walk is done
            if (!decoder->active) {
                decoder->ended = true;
                break;
            }
            decoder->closing = true;
            Convert(decoder, decoder->active, 0, true, budget);
            return Step::Done;
        }
        if (decoder->active && decoder->frameFor != decoder->active) {
            decoder->closing = true;
            Convert(decoder, decoder->active, 0, true, budget);
            return Step::Done;
        }
        decoder->active = decoder->frameFor;
        if (decoder->active->primePending && decoder->primes)
            ConvertPrime(decoder, decoder->active, budget);
        else
            ConvertFrame(decoder, decoder->active, budget);
        return Step::Done;
    }
    return Step::Ended;
}

void StartPass(Mp3Decoder* decoder) {
    for (Conversion& conversion : decoder->conversions) ResetConversion(&conversion);
    decoder->walk = decoder->start;
    decoder->active = nullptr;
    decoder->closing = false;
    decoder->inputDone = false;
    decoder->ended = false;
    decoder->frameBytes = 0;
    decoder->pcmFrames = 0;
    decoder->reservoirBytes = 0;
    decoder->skipLeft = decoder->span.skipFrames;
    decoder->framesLeft = decoder->span.frames;
}

}  // namespace

// Called by the music stream from KitPlayMusic, under the kit's lock.
Mp3Decoder* Mp3Open(const uint8_t* data, size_t size, int* sampleRate, int* channels) {
    mpeg::StreamOpening opening;
    if (!data || size == 0 || !mpeg::OpenStream(data, size, kLayerIII, &opening)) return nullptr;
    const mpeg::Frame& first = opening.first;
    const mpeg::StreamSummary& summary = opening.summary;

    Mp3Decoder* decoder = new (std::nothrow) Mp3Decoder;
    if (!decoder) return nullptr;
    decoder->data = data;
    decoder->start = opening.start;
    if (opening.tagged) decoder->span = mpeg::SpanOf(opening.tag, first.header, summary.frames);
    decoder->channels = summary.anyStereo ? 2 : 1;
    decoder->samplesPerFrame = static_cast<size_t>(first.header.samplesPerFrame);
    decoder->primes = first.header.bitrateKbps > 0;
    const bool needs[kShapes] = {summary.anyMono, summary.anyStereo};
    for (int shape = 0; shape < kShapes; ++shape) {
        if (needs[shape] && !OpenConversion(first.header, data + first.offset, shape + 1, decoder->input,
                                            &decoder->conversions[shape])) {
            ReleaseDecoder(decoder);
            return nullptr;
        }
    }
    StartPass(decoder);
    *sampleRate = first.header.sampleRate;
    *channels = decoder->channels;
    return decoder;
}

// Called by the music stream from the worker (and KitPlayMusic's first fill),
// under the kit's lock. Each call converts at most kMaxConversionsPerRead
// frames and scans at most kMaxScanBytesPerRead bytes of non-audio, so it
// returns soon whatever the data; when that share ran out before any audio
// came, it returns 0 without having ended, and the next call goes on.
size_t Mp3Read(Mp3Decoder* decoder, int16_t* samples, size_t frames) {
    ReadBudget budget;
    const size_t channels = static_cast<size_t>(decoder->channels);
    size_t written = 0;
    while (written < frames && decoder->framesLeft > 0) {
        if (decoder->pcmFrames == 0) {
            if (ConvertNext(decoder, &budget) != Step::Done) break;
            continue;
        }
        const size_t pcmChannels = static_cast<size_t>(decoder->pcmChannels);
        if (decoder->skipLeft > 0) {
            const size_t dropped = std::min(decoder->skipLeft, decoder->pcmFrames);
            decoder->pcm += dropped * pcmChannels;
            decoder->pcmFrames -= dropped;
            decoder->skipLeft -= dropped;
            continue;
        }
        const size_t count = std::min({frames - written, decoder->pcmFrames, decoder->framesLeft});
        int16_t* out = samples + written * channels;
        if (pcmChannels == channels) {
            std::memcpy(out, decoder->pcm, count * channels * sizeof(int16_t));
        } else {
            for (size_t i = 0; i < count; ++i) out[2 * i] = out[2 * i + 1] = decoder->pcm[i];  // mono on both
        }
        decoder->pcm += count * pcmChannels;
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

// Called by the music stream at the end of the data when it loops: every
// codec starts afresh, so the pass is the first again.
bool Mp3Rewind(Mp3Decoder* decoder) {
    StartPass(decoder);
    return true;
}

// Called when the music is replaced.
void Mp3Close(Mp3Decoder* decoder) {
    if (decoder) ReleaseDecoder(decoder);
}

}  // namespace kit
