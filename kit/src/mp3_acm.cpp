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

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// ID3v2: "ID3", version (2 bytes), flags, size as four 7-bit bytes.
constexpr size_t kId3v2HeaderBytes = 10;
constexpr size_t kId3v2FooterBytes = 10;
constexpr uint8_t kId3v2FooterFlag = 0x10;
// ID3v1: the last 128 bytes of the file, starting with "TAG".
constexpr size_t kId3v1Bytes = 128;

constexpr size_t kFrameHeaderBytes = 4;
constexpr int kVersionMpeg25 = 0;
constexpr int kVersionReserved = 1;
constexpr int kVersionMpeg1 = 3;
constexpr int kLayerIII = 1;  // the header's layer bits: 3 is I, 2 is II, 1 is III
constexpr int kBitrateFree = 0;
constexpr int kBitrateBad = 15;
constexpr int kSampleRateReserved = 3;
constexpr int kChannelModeMono = 3;
constexpr uint8_t kProtectionAbsentBit = 0x01;  // clear: a 16-bit CRC follows the header
constexpr size_t kHeaderCrcBytes = 2;
constexpr int kSamplesPerFrameMpeg1 = 1152;
constexpr int kSamplesPerFrameMpeg2 = 576;  // MPEG-2 and 2.5, layer III
// Layer III side information, which comes before the frame's main data (and
// before an info tag, which takes the place of the main data).
constexpr size_t kSideInfoBytesMpeg1Mono = 17;
constexpr size_t kSideInfoBytesMpeg1Stereo = 32;
constexpr size_t kSideInfoBytesMpeg2Mono = 9;
constexpr size_t kSideInfoBytesMpeg2Stereo = 17;

constexpr int kBitrateKbpsMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kBitrateKbpsMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr int kSampleRateMpeg1[3] = {44100, 48000, 32000};
constexpr int kSampleRateDivisorMpeg2 = 2;
constexpr int kSampleRateDivisorMpeg25 = 4;
// Bytes per frame are (slot factor * bitrate / rate) + padding for layer III.
constexpr int kSlotFactorMpeg1 = 144;
constexpr int kSlotFactorMpeg2 = 72;
constexpr int kBitsPerKilobit = 1000;
constexpr int kBitsPerByte = 8;

// The largest layer III frame (320 kbit/s at 32 kHz, padded) is 1441 bytes;
// the codec gets one frame per conversion.
constexpr size_t kMaxFrameBytes = 1441;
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

// The Xing/Info tag: its id, 32-bit flags, then the fields the flags announce.
constexpr size_t kInfoTagIdBytes = 4;
constexpr size_t kInfoTagFlagsBytes = 4;
constexpr uint32_t kInfoTagHasFrames = 0x1;
constexpr uint32_t kInfoTagHasBytes = 0x2;
constexpr uint32_t kInfoTagHasToc = 0x4;
constexpr uint32_t kInfoTagHasQuality = 0x8;
constexpr size_t kInfoTagFieldBytes = 4;  // frames, bytes and quality each
constexpr size_t kInfoTagTocBytes = 100;
// The LAME extension right after it: encoder version (9), revision (1),
// lowpass (1), replay gain (8), flags (1), bitrate (1), then the encoder
// delay and padding as two 12-bit numbers in 3 bytes; it closes with a CRC-16
// of the whole frame up to that CRC.
constexpr size_t kLameDelayPaddingOffset = 21;
constexpr size_t kLameTagCrcOffset = 34;
constexpr size_t kLameExtensionBytes = 36;
constexpr uint16_t kLameCrcPolynomialReflected = 0xA001;
constexpr int kTwelveBitsMask = 0xFFF;
constexpr int kNibbleBits = 4;
constexpr WORD kPcmBitsPerSample = 16;

struct FrameHeader {
    int version;
    int sampleRate;
    int channels;
    int bitrateKbps;
    int samplesPerFrame;
    size_t sideInfoBytes;  // including the header's CRC when there is one
    size_t bytes;
};

bool ParseFrameHeader(const uint8_t* p, FrameHeader* header) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;
    const int layer = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    const int channelMode = p[3] >> 6;
    if (version == kVersionReserved || layer != kLayerIII) return false;
    if (bitrateIndex == kBitrateFree || bitrateIndex == kBitrateBad || rateIndex == kSampleRateReserved) return false;

    const bool mpeg1 = version == kVersionMpeg1;
    header->version = version;
    header->sampleRate = kSampleRateMpeg1[rateIndex];
    if (version != kVersionMpeg1) {
        header->sampleRate /= version == kVersionMpeg25 ? kSampleRateDivisorMpeg25 : kSampleRateDivisorMpeg2;
    }
    header->channels = channelMode == kChannelModeMono ? 1 : 2;
    header->bitrateKbps = mpeg1 ? kBitrateKbpsMpeg1[bitrateIndex] : kBitrateKbpsMpeg2[bitrateIndex];
    header->samplesPerFrame = mpeg1 ? kSamplesPerFrameMpeg1 : kSamplesPerFrameMpeg2;
    const bool mono = header->channels == 1;
    header->sideInfoBytes = mpeg1 ? (mono ? kSideInfoBytesMpeg1Mono : kSideInfoBytesMpeg1Stereo)
                                  : (mono ? kSideInfoBytesMpeg2Mono : kSideInfoBytesMpeg2Stereo);
    if (!(p[1] & kProtectionAbsentBit)) header->sideInfoBytes += kHeaderCrcBytes;
    const int slotFactor = mpeg1 ? kSlotFactorMpeg1 : kSlotFactorMpeg2;
    header->bytes = static_cast<size_t>(slotFactor * header->bitrateKbps * kBitsPerKilobit / header->sampleRate + padding);
    return true;
}

size_t SkipId3v2(const uint8_t* data, size_t size) {
    if (size < kId3v2HeaderBytes || std::memcmp(data, "ID3", 3) != 0) return 0;
    size_t tagBytes = 0;
    for (size_t i = 6; i < kId3v2HeaderBytes; ++i) {
        if (data[i] & 0x80) return 0;  // not a synchsafe size: not a tag
        tagBytes = (tagBytes << 7) | data[i];
    }
    tagBytes += kId3v2HeaderBytes;
    if (data[5] & kId3v2FooterFlag) tagBytes += kId3v2FooterBytes;
    return std::min(tagBytes, size);
}

size_t TrimId3v1(const uint8_t* data, size_t size) {
    if (size >= kId3v1Bytes && std::memcmp(data + size - kId3v1Bytes, "TAG", 3) == 0) return size - kId3v1Bytes;
    return size;
}

// A frame counts as the stream's first when the next one follows it with the
// same format, or when it ends the data exactly: a lone sync pattern in a
// tag or in random bytes rarely passes both.
bool FindFirstFrame(const uint8_t* data, size_t begin, size_t end, size_t* offset, FrameHeader* first) {
    for (size_t p = begin; p + kFrameHeaderBytes <= end; ++p) {
        FrameHeader header;
        if (!ParseFrameHeader(data + p, &header)) continue;
        const size_t next = p + header.bytes;
        if (next == end) {
            *offset = p;
            *first = header;
            return true;
        }
        FrameHeader following;
        if (next + kFrameHeaderBytes <= end && ParseFrameHeader(data + next, &following) &&
            following.version == header.version && following.sampleRate == header.sampleRate &&
            following.channels == header.channels) {
            *offset = p;
            *first = header;
            return true;
        }
    }
    return false;
}

uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t LameTagCrc(const uint8_t* p, size_t bytes) {
    uint16_t crc = 0;
    for (size_t i = 0; i < bytes; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < kBitsPerByte; ++bit) {
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kLameCrcPolynomialReflected)
                            : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// Which decoded frames of the stream are the encoded ones.
struct EncodedSpan {
    size_t skipFrames = 0;        // the encoder's and the codec's delay
    size_t frames = SIZE_MAX;     // SIZE_MAX: up to the end of the data
};

// True when the frame at `frame` (`bytes` of it in the data) carries a
// Xing/Info tag instead of audio. With a LAME extension whose CRC holds, also
// gives where the encoded samples lie; otherwise the span stays whole.
bool ReadInfoTag(const uint8_t* frame, size_t bytes, const FrameHeader& header, EncodedSpan* span) {
    const size_t tag = kFrameHeaderBytes + header.sideInfoBytes;
    if (header.bytes > bytes || tag + kInfoTagIdBytes + kInfoTagFlagsBytes > header.bytes) return false;
    if (std::memcmp(frame + tag, "Xing", kInfoTagIdBytes) != 0 && std::memcmp(frame + tag, "Info", kInfoTagIdBytes) != 0)
        return false;

    const uint32_t flags = ReadBigEndian32(frame + tag + kInfoTagIdBytes);
    size_t field = tag + kInfoTagIdBytes + kInfoTagFlagsBytes;
    size_t encodedFrames = 0;
    const bool hasFrames = flags & kInfoTagHasFrames;
    if (hasFrames) {
        if (field + kInfoTagFieldBytes > header.bytes) return true;
        encodedFrames = ReadBigEndian32(frame + field);
        field += kInfoTagFieldBytes;
    }
    if (flags & kInfoTagHasBytes) field += kInfoTagFieldBytes;
    if (flags & kInfoTagHasToc) field += kInfoTagTocBytes;
    if (flags & kInfoTagHasQuality) field += kInfoTagFieldBytes;

    const size_t lame = field;
    if (lame + kLameExtensionBytes > header.bytes) return true;
    const uint8_t* crc = frame + lame + kLameTagCrcOffset;
    if (LameTagCrc(frame, lame + kLameTagCrcOffset) != ((crc[0] << kBitsPerByte) | crc[1])) return true;
    const uint8_t* gap = frame + lame + kLameDelayPaddingOffset;
    const size_t delay = static_cast<size_t>((gap[0] << kNibbleBits) | (gap[1] >> kNibbleBits));
    const size_t padding = static_cast<size_t>(((gap[1] << kBitsPerByte) | gap[2]) & kTwelveBitsMask);

    span->skipFrames = delay + kCodecOutputDelayFrames;
    const size_t samplesPerFrame = static_cast<size_t>(header.samplesPerFrame);
    if (!hasFrames || encodedFrames > SIZE_MAX / samplesPerFrame) return true;  // 32-bit size_t: no wrap
    const size_t decodedFrames = encodedFrames * samplesPerFrame;
    if (decodedFrames > delay + padding) span->frames = decodedFrames - delay - padding;
    return true;
}

// A frame the stream's codec can take: what the format given to the codec
// fixes (MPEG version, rate, channel count) is the same; the bit rate may vary.
bool HasStreamFormat(const FrameHeader& frame, const FrameHeader& stream) {
    return frame.version == stream.version && frame.sampleRate == stream.sampleRate &&
           frame.channels == stream.channels;
}

// The next frame at or after `from`, starting before `limit`, whose header
// has the stream's format (MPEG version, rate and channel count) and which
// either ends the data exactly or is followed by another header of that
// format: how the decoder finds its way back into the stream after bytes that
// are not audio. Each offset costs at most two header parses, so the time is
// linear in the bytes scanned. False when no such frame starts before `limit`.
bool FindNextPlausibleFrame(const uint8_t* data, size_t from, size_t limit, size_t end, const FrameHeader& stream,
                            size_t* offset, FrameHeader* frame) {
    // The header's second byte holds the version and the layer (and the CRC
    // bit, which may differ): most candidates fail on it before a full parse.
    constexpr uint8_t kSyncVersionLayerMask = 0xFE;
    constexpr uint8_t kSyncBits = 0xE0;
    const uint8_t versionLayer = static_cast<uint8_t>(kSyncBits | (stream.version << 3) | (kLayerIII << 1));
    limit = std::min(limit, end);
    for (size_t p = from; p < limit; ++p) {
        if (data[p] != 0xFF) {
            // Most bytes of junk cannot start a header: go straight to the next 0xFF.
            const void* sync = std::memchr(data + p, 0xFF, limit - p);
            if (!sync) return false;
            p = static_cast<size_t>(static_cast<const uint8_t*>(sync) - data);
        }
        if (p + kFrameHeaderBytes > end) return false;
        if ((data[p + 1] & kSyncVersionLayerMask) != versionLayer) continue;
        FrameHeader header;
        if (!ParseFrameHeader(data + p, &header) || !HasStreamFormat(header, stream)) continue;
        const size_t next = p + header.bytes;
        FrameHeader following;
        if (next == end ||
            (next + kFrameHeaderBytes <= end && ParseFrameHeader(data + next, &following) &&
             HasStreamFormat(following, stream))) {
            *offset = p;
            *frame = header;
            return true;
        }
    }
    return false;
}

}  // namespace

struct Mp3Decoder {
    const uint8_t* data = nullptr;
    size_t end = 0;
    FrameHeader format{};     // the stream's first audio frame: every frame handed on has its format
    size_t firstFrame = 0;
    size_t cursor = 0;        // the next byte to hand to the codec
    size_t frameEnd = 0;      // the end of the frame that cursor is in; cursor == frameEnd: none yet
    bool inputDone = false;   // every frame has been handed to the codec
    bool drainPending = false;  // the last conversion filled the output: the codec may hold more
    int drainsInARow = 0;
    bool ended = false;       // the codec has given out everything: the pass is over
    int channels = 0;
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
    FrameHeader frame;
    if (at + kFrameHeaderBytes <= decoder->end && ParseFrameHeader(decoder->data + at, &frame) &&
        HasStreamFormat(frame, decoder->format) && frame.bytes <= decoder->end - at) {
        decoder->frameEnd = at + frame.bytes;
        return true;
    }
    const size_t limit = at + std::min(budget->scanBytes, decoder->end - at);
    size_t offset = 0;
    const bool found = FindNextPlausibleFrame(decoder->data, at, limit, decoder->end, decoder->format, &offset, &frame);
    const size_t scannedTo = found ? offset : limit;
    budget->scanBytes -= scannedTo - at;
    decoder->cursor = scannedTo;
    decoder->frameEnd = found ? offset + frame.bytes : scannedTo;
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
    const size_t begin = SkipId3v2(data, size);
    const size_t end = TrimId3v1(data + begin, size - begin) + begin;
    size_t firstFrame = 0;
    FrameHeader first{};
    if (!FindFirstFrame(data, begin, end, &firstFrame, &first)) return nullptr;
    // An info frame holds no audio: the codec starts at the frame after it,
    // which FindFirstFrame has seen to follow with the same format.
    EncodedSpan span;
    if (ReadInfoTag(data + firstFrame, end - firstFrame, first, &span)) {
        firstFrame += first.bytes;
        if (firstFrame + kFrameHeaderBytes > end || !ParseFrameHeader(data + firstFrame, &first)) return nullptr;
    }

    // The bit rate and block size are the first frame's; a codec reads each
    // frame's own from its header, so they only have to be plausible.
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
    decoder->format = first;
    decoder->firstFrame = firstFrame;
    decoder->cursor = firstFrame;
    decoder->frameEnd = firstFrame;
    decoder->channels = first.channels;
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
