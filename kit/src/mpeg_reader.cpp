// MPEG audio frame headers, tags and frame search over bytes in memory.
#include "mpeg_reader.h"

#include <algorithm>
#include <cstring>

namespace kit::mpeg {

namespace {

constexpr uint8_t kSyncByte = 0xFF;
constexpr uint8_t kSyncMask = 0xE0;
constexpr int kVersionBits25 = 0, kVersionBitsReserved = 1, kVersionBits2 = 2;
constexpr int kLayerBitsReserved = 0;
constexpr int kBitrateFree = 0, kBitrateBad = 15;
constexpr int kRateReserved = 3;
constexpr int kEmphasisReserved = 2;
constexpr int kChannelModeMono = 3;
// Header byte 3: the channel mode. A repair keeps the frame's own mode
// extension, which damage to the mode bits leaves as it was.
constexpr uint8_t kModeBitsMask = 0xC0;
constexpr uint8_t kProtectionAbsentBit = 0x01;
constexpr size_t kCrcBytes = 2;

// Bitrates in kbit/s by [MPEG-1 or not][layer - 1][index]; index 0 is free
// format and 15 is refused before the lookup.
constexpr int kBitratesKbps[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
constexpr int kRatesMpeg1[3] = {44100, 48000, 32000};
constexpr int kRateDivisorMpeg2 = 2, kRateDivisorMpeg25 = 4;
constexpr int kLowestBitrateIndex = 1;
constexpr int kSamplesLayer1 = 384, kSamplesMpeg1 = 1152, kSamplesLayer3Lsf = 576;
constexpr int kBitsPerByte = 8;
constexpr int kBitsPerKilobit = 1000;
constexpr int kLayer1SlotBytes = 4;
constexpr int kLayer1SlotsPerFrame = 12;  // 384 samples of 32 bits each, over the bitrate
// Layer III side information, between the header and the main data (and
// before an info tag, which takes the place of the main data).
constexpr size_t kSideInfoMpeg1Mono = 17, kSideInfoMpeg1Stereo = 32;
constexpr size_t kSideInfoLsfMono = 9, kSideInfoLsfStereo = 17;
// main_data_begin: 9 bits in MPEG-1's side information, 8 in the others'.
constexpr size_t kMaxMainDataBeginLsf = 255;

// ID3v2: "ID3", version (2 bytes), flags, size as four 7-bit bytes.
constexpr size_t kId3v2HeaderBytes = 10;
constexpr size_t kId3v2FooterBytes = 10;
constexpr size_t kId3v2SizeAt = 6;
constexpr size_t kId3v2FlagsAt = 5;
constexpr uint8_t kId3v2FooterFlag = 0x10;
constexpr uint8_t kSyncSafeMask = 0x80;
constexpr int kSyncSafeBits = 7;
constexpr size_t kId3v1Bytes = 128;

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

// Free-format search: one horizon for every combination of the header fields
// that stay fixed in a stream (version, layer, rate, mono or not, CRC or not).
constexpr int kVersions = 3, kLayers = 3, kRates = 3;
constexpr int kStreamSignatures = kVersions * kLayers * kRates * 2 * 2;

bool IsMpeg1(const FrameHeader& header) { return header.version == Version::Mpeg1; }

size_t SlotBytes(const FrameHeader& header) { return header.layer == 1 ? kLayer1SlotBytes : 1; }

size_t FrameBytesAt(const FrameHeader& header, int bitrateKbps) {
    const long bitrate = static_cast<long>(bitrateKbps) * kBitsPerKilobit;
    if (header.layer == 1) return static_cast<size_t>(kLayer1SlotsPerFrame * bitrate / header.sampleRate) * kLayer1SlotBytes;
    return static_cast<size_t>(header.samplesPerFrame / kBitsPerByte * bitrate / header.sampleRate);
}

size_t Padding(const FrameHeader& header) { return header.padded ? SlotBytes(header) : 0; }

// A stream may switch between mono and stereo from one frame to the next, so
// the channel count is no part of what makes a frame one of its stream.
bool SameStream(const FrameHeader& a, const FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate &&
           (a.bitrateKbps == 0) == (b.bitrateKbps == 0);
}

// Of a valid header's raw bytes: the fields a free-format stream keeps.
int Signature(const uint8_t* p) {
    const int versionBits = (p[1] >> 3) & 3;
    const int version = versionBits == kVersionBits25 ? 0 : versionBits - 1;
    const int layer = ((p[1] >> 1) & 3) - 1;
    const int rate = (p[2] >> 2) & 3;
    const int mono = (p[3] >> 6) == kChannelModeMono ? 1 : 0;
    return (((version * kLayers + layer) * kRates + rate) * 2 + mono) * 2 + (p[1] & kProtectionAbsentBit);
}

// A free-format frame's length is the distance to the next header of its
// stream. `horizon` remembers, per stream signature, how far the search has
// already found none, so no byte is searched twice for one signature.
bool MeasureFreeFormat(const uint8_t* data, size_t size, size_t at, FrameHeader* header, size_t* horizon) {
    const int signature = Signature(data + at);
    const size_t shortest = FrameBytesAt(*header, kBitratesKbps[IsMpeg1(*header) ? 0 : 1][header->layer - 1][kLowestBitrateIndex]);
    const size_t last = std::min(at + kMaxFreeFormatFrameBytes, size - kHeaderBytes);
    for (size_t next = std::max(at + shortest, horizon[signature]); next <= last; ++next) {
        FrameHeader following;
        if (ParseHeader(data + next, &following) && following.bitrateKbps == 0 && Signature(data + next) == signature) {
            header->bytes = next - at;
            header->freeFormatBytes = header->bytes - Padding(*header);
            return true;
        }
    }
    horizon[signature] = last + 1;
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

// The first offset in [from, end) holding the header's sync byte, or end:
// most bytes of junk cannot start a header and are passed over at once.
size_t NextSyncByte(const uint8_t* data, size_t from, size_t end) {
    if (from >= end) return end;
    const void* sync = std::memchr(data + from, kSyncByte, end - from);
    return sync ? static_cast<size_t>(static_cast<const uint8_t*>(sync) - data) : end;
}

}  // namespace

bool ParseHeader(const uint8_t* p, FrameHeader* header) {
    if (p[0] != kSyncByte || (p[1] & kSyncMask) != kSyncMask) return false;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (versionBits == kVersionBitsReserved || layerBits == kLayerBitsReserved) return false;
    if (bitrateIndex == kBitrateBad || rateIndex == kRateReserved || (p[3] & 3) == kEmphasisReserved) return false;

    FrameHeader h{};
    h.version = versionBits == kVersionBits25 ? Version::Mpeg25 : versionBits == kVersionBits2 ? Version::Mpeg2 : Version::Mpeg1;
    h.layer = 4 - layerBits;
    const bool mpeg1 = IsMpeg1(h);
    h.sampleRate = kRatesMpeg1[rateIndex] /
                   (mpeg1 ? 1 : h.version == Version::Mpeg2 ? kRateDivisorMpeg2 : kRateDivisorMpeg25);
    h.channels = (p[3] >> 6) == kChannelModeMono ? 1 : 2;
    h.bitrateKbps = kBitratesKbps[mpeg1 ? 0 : 1][h.layer - 1][bitrateIndex];
    h.samplesPerFrame = h.layer == 1 ? kSamplesLayer1 : (h.layer == 3 && !mpeg1) ? kSamplesLayer3Lsf : kSamplesMpeg1;
    h.padded = ((p[2] >> 1) & 1) != 0;
    h.hasCrc = (p[1] & kProtectionAbsentBit) == 0;
    if (h.layer == 3) {
        const bool mono = h.channels == 1;
        h.sideInfoBytes = mpeg1 ? (mono ? kSideInfoMpeg1Mono : kSideInfoMpeg1Stereo)
                                : (mono ? kSideInfoLsfMono : kSideInfoLsfStereo);
    }
    h.bytes = bitrateIndex == kBitrateFree ? 0 : FrameBytesAt(h, h.bitrateKbps) + Padding(h);
    *header = h;
    return true;
}

size_t SkipId3v2Tags(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (data != nullptr && size - at >= kId3v2HeaderBytes && std::memcmp(data + at, "ID3", 3) == 0) {
        size_t body = 0;
        for (size_t i = 0; i < 4; ++i) {
            const uint8_t byte = data[at + kId3v2SizeAt + i];
            if (byte & kSyncSafeMask) return at;
            body = (body << kSyncSafeBits) | byte;
        }
        const size_t tag = kId3v2HeaderBytes + body + ((data[at + kId3v2FlagsAt] & kId3v2FooterFlag) ? kId3v2FooterBytes : 0);
        if (tag > size - at) return size;
        at += tag;
    }
    return at;
}

size_t TrimId3v1Tag(const uint8_t* data, size_t size) {
    if (data != nullptr && size >= kId3v1Bytes && std::memcmp(data + size - kId3v1Bytes, "TAG", 3) == 0)
        return size - kId3v1Bytes;
    return size;
}

bool FindFrame(const uint8_t* data, size_t size, size_t from, size_t searchEnd, Frame* frame) {
    if (data == nullptr) return false;
    size_t horizon[kStreamSignatures] = {};
    const size_t end = std::min(searchEnd, size);
    for (size_t at = NextSyncByte(data, from, end); at < end && size - at >= kHeaderBytes;
         at = NextSyncByte(data, at + 1, end)) {
        FrameHeader header;
        if (!ParseHeader(data + at, &header)) continue;
        bool plausible = false;
        if (header.bitrateKbps == 0) {
            plausible = MeasureFreeFormat(data, size, at, &header, horizon);
        } else if (header.bytes <= size - at) {
            const size_t next = at + header.bytes;
            FrameHeader following;
            plausible = next == size ||
                        (size - next >= kHeaderBytes && ParseHeader(data + next, &following) && SameStream(header, following));
        }
        if (plausible) {
            *frame = Frame{at, header};
            return true;
        }
    }
    return false;
}

bool ReadFrameAt(const uint8_t* data, size_t size, size_t at, const FrameHeader& stream, Frame* frame) {
    if (data == nullptr || at > size || size - at < kHeaderBytes) return false;
    FrameHeader header;
    if (!ParseHeader(data + at, &header) || !SameStream(stream, header)) return false;
    if (header.bitrateKbps == 0) {
        if (stream.freeFormatBytes == 0) return false;
        header.freeFormatBytes = stream.freeFormatBytes;
        header.bytes = stream.freeFormatBytes + Padding(header);
    }
    if (header.bytes > size - at) return false;
    *frame = Frame{at, header};
    return true;
}

bool FindStreamFrame(const uint8_t* data, size_t size, size_t from, size_t searchEnd, const FrameHeader& stream,
                     Frame* frame) {
    if (data == nullptr) return false;
    const size_t end = std::min(searchEnd, size);
    for (size_t at = NextSyncByte(data, from, end); at < end; at = NextSyncByte(data, at + 1, end)) {
        Frame candidate;
        if (!ReadFrameAt(data, size, at, stream, &candidate)) continue;
        const size_t next = at + candidate.header.bytes;
        Frame following;
        if (next == size || ReadFrameAt(data, size, next, stream, &following)) {
            *frame = candidate;
            return true;
        }
    }
    return false;
}

bool ReadInfoTag(const uint8_t* frame, size_t available, const FrameHeader& header, InfoTag* tag) {
    if (header.layer != 3 || header.bytes == 0 || header.bytes > available) return false;
    const size_t id = MainDataOffset(header);
    if (id + kInfoTagIdBytes + kInfoTagFlagsBytes > header.bytes) return false;
    if (std::memcmp(frame + id, "Xing", kInfoTagIdBytes) != 0 && std::memcmp(frame + id, "Info", kInfoTagIdBytes) != 0)
        return false;

    *tag = InfoTag{};
    const uint32_t flags = ReadBigEndian32(frame + id + kInfoTagIdBytes);
    size_t field = id + kInfoTagIdBytes + kInfoTagFlagsBytes;
    if (flags & kInfoTagHasFrames) {
        if (field + kInfoTagFieldBytes > header.bytes) return true;
        tag->hasFrameCount = true;
        tag->frames = ReadBigEndian32(frame + field);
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
    tag->hasEncoderGap = true;
    tag->encoderDelay = (gap[0] << kNibbleBits) | (gap[1] >> kNibbleBits);
    tag->encoderPadding = ((gap[1] << kBitsPerByte) | gap[2]) & kTwelveBitsMask;
    return true;
}

namespace {

// A run of `count` frames of one stream from `first` on.
bool StartsRun(const uint8_t* data, size_t end, const Frame& first, int count) {
    Frame frame = first;
    for (int i = 1; i < count; ++i)
        if (!ReadFrameAt(data, end, frame.offset + frame.header.bytes, first.header, &frame)) return false;
    return true;
}

bool OfLayer(const Frame& frame, int layer) { return layer == 0 || frame.header.layer == layer; }

// Takes `frame` as the walk's next, repairing a lone damaged channel mode.
void Accept(const uint8_t* data, StreamWalk* walk, const Frame& frame, WalkedFrame* walked) {
    const uint8_t* p = data + frame.offset;
    walked->offset = frame.offset;
    walked->header = frame.header;
    std::memcpy(walked->headerBytes, p, kHeaderBytes);
    Frame next;
    if (walk->channels != 0 && frame.header.channels != walk->channels &&
        ReadFrameAt(data, walk->end, frame.offset + frame.header.bytes, walk->stream, &next) &&
        next.header.channels == walk->channels) {
        walked->headerBytes[3] = static_cast<uint8_t>((p[3] & ~kModeBitsMask) | walk->modeBits);
        FrameHeader repaired;
        ParseHeader(walked->headerBytes, &repaired);
        repaired.bytes = frame.header.bytes;
        repaired.freeFormatBytes = frame.header.freeFormatBytes;
        walked->header = repaired;
    } else {
        walk->channels = frame.header.channels;
        walk->modeBits = p[3] & kModeBitsMask;
    }
    walk->cursor = frame.offset + frame.header.bytes;
    walk->atFrame = true;
}

}  // namespace

bool FindFirstFrame(const uint8_t* data, size_t end, int layer, Frame* first) {
    if (data == nullptr) return false;
    const size_t audio = SkipId3v2Tags(data, end);
    const size_t near = end - audio > kFirstFrameSearchBytes ? audio + kFirstFrameSearchBytes : end;
    for (size_t at = audio; FindFrame(data, end, at, near, first); at = first->offset + 1)
        if (OfLayer(*first, layer)) return true;
    // Every byte is a candidate here, the tags included: their sizes are
    // what may have lied. Free format is not looked for this far: measuring
    // each candidate would cost more than a constant.
    for (size_t at = NextSyncByte(data, 0, end); at < end && end - at >= kHeaderBytes;
         at = NextSyncByte(data, at + 1, end)) {
        Frame candidate{at, {}};
        if (!ParseHeader(data + at, &candidate.header) || candidate.header.bitrateKbps == 0 ||
            candidate.header.bytes > end - at || !OfLayer(candidate, layer))
            continue;
        if (StartsRun(data, end, candidate, kConfirmingFrames)) {
            *first = candidate;
            return true;
        }
    }
    return false;
}

StreamWalk StartWalk(size_t end, size_t at, const FrameHeader& stream) {
    StreamWalk walk;
    walk.stream = stream;
    walk.end = end;
    walk.cursor = at;
    return walk;
}

WalkStep NextFrame(const uint8_t* data, StreamWalk* walk, size_t* scanBudget, WalkedFrame* walked) {
    if (walk->cursor >= walk->end) return WalkStep::End;
    Frame frame;
    if (walk->atFrame) {
        if (ReadFrameAt(data, walk->end, walk->cursor, walk->stream, &frame)) {
            Accept(data, walk, frame, walked);
            return WalkStep::Frame;
        }
        // Not a frame where the last one ended: search on from the next byte.
        walk->atFrame = false;
        ++walk->cursor;
    }
    const size_t limit = walk->cursor + std::min(*scanBudget, walk->end - walk->cursor);
    if (FindStreamFrame(data, walk->end, walk->cursor, limit, walk->stream, &frame)) {
        *scanBudget -= frame.offset - walk->cursor;
        Accept(data, walk, frame, walked);
        return WalkStep::Frame;
    }
    *scanBudget -= limit - walk->cursor;
    walk->cursor = limit;
    return walk->cursor >= walk->end ? WalkStep::End : WalkStep::Searching;
}

StreamSummary SummariseStream(const uint8_t* data, StreamWalk walk) {
    StreamSummary summary;
    WalkedFrame frame;
    size_t unlimited = SIZE_MAX;
    for (WalkStep step; (step = NextFrame(data, &walk, &unlimited, &frame)) != WalkStep::End;) {
        if (step != WalkStep::Frame) continue;
        ++summary.frames;
        summary.anyMono = summary.anyMono || frame.header.channels == 1;
        summary.anyStereo = summary.anyStereo || frame.header.channels == 2;
    }
    return summary;
}

bool OpenStream(const uint8_t* data, size_t size, int layer, StreamOpening* opening) {
    const size_t end = TrimId3v1Tag(data, size);
    Frame& first = opening->first;
    if (!FindFirstFrame(data, end, layer, &first)) return false;
    opening->tagged = ReadInfoTag(data + first.offset, end - first.offset, first.header, &opening->tag);
    opening->start =
        StartWalk(end, opening->tagged ? first.offset + first.header.bytes : first.offset, first.header);
    opening->summary = SummariseStream(data, opening->start);
    return opening->summary.frames > 0;
}

size_t SilentFrame(const uint8_t* header, int channels, uint8_t* frame, size_t capacity) {
    constexpr uint8_t kRateAndPrivateBits = 0x0D, kHighestBitrateBits = 0xE0;
    constexpr uint8_t kLayerBitsMask = 0x06, kLayer3Bits = 0x02;
    constexpr uint8_t kMonoModeBits = kChannelModeMono << 6;
    uint8_t silent[kHeaderBytes];
    std::memcpy(silent, header, kHeaderBytes);
    silent[1] = static_cast<uint8_t>((silent[1] & ~kLayerBitsMask) | kLayer3Bits | kProtectionAbsentBit);
    silent[2] = static_cast<uint8_t>(kHighestBitrateBits | (silent[2] & kRateAndPrivateBits));
    const bool mono = (silent[3] & kModeBitsMask) == kMonoModeBits;
    if (mono != (channels == 1))
        silent[3] = static_cast<uint8_t>((silent[3] & ~kModeBitsMask) | (channels == 1 ? kMonoModeBits : 0));
    FrameHeader parsed;
    if (!ParseHeader(silent, &parsed) || parsed.bytes > capacity) return 0;
    std::memcpy(frame, silent, kHeaderBytes);
    std::memset(frame + kHeaderBytes, 0, parsed.bytes - kHeaderBytes);
    return parsed.bytes;
}

size_t MainDataOffset(const FrameHeader& header) {
    return kHeaderBytes + (header.hasCrc ? kCrcBytes : 0) + header.sideInfoBytes;
}

namespace {

// How far back a layer III frame of this version may reach for the start
// of its main data (main_data_begin).
size_t MaxReservoirBytes(const FrameHeader& header) {
    return IsMpeg1(header) ? kMaxReservoirBytes : kMaxMainDataBeginLsf;
}

}  // namespace

size_t SilentFrameCarrying(const uint8_t* header, int channels, const uint8_t* reservoir, size_t reservoirBytes,
                           uint8_t* frame, size_t capacity) {
    const size_t bytes = SilentFrame(header, channels, frame, capacity);
    FrameHeader silent;
    if (bytes == 0 || !ParseHeader(frame, &silent)) return 0;
    const size_t room = bytes - MainDataOffset(silent);
    const size_t carried = std::min({reservoirBytes, room, MaxReservoirBytes(silent)});
    if (carried > 0) std::memcpy(frame + bytes - carried, reservoir + reservoirBytes - carried, carried);
    return bytes;
}

EncodedSpan SpanOf(const InfoTag& tag, const FrameHeader& header, size_t walkedFrames) {
    EncodedSpan span;
    if (!tag.hasEncoderGap) return span;
    const size_t delay = static_cast<size_t>(tag.encoderDelay);
    const size_t padding = static_cast<size_t>(tag.encoderPadding);
    span.skipFrames = delay + kLayer3DecoderDelay;
    const size_t samplesPerFrame = static_cast<size_t>(header.samplesPerFrame);
    if (!tag.hasFrameCount || tag.frames != walkedFrames || walkedFrames > SIZE_MAX / samplesPerFrame) return span;
    const size_t decodedFrames = walkedFrames * samplesPerFrame;
    if (decodedFrames > delay + padding) span.frames = decodedFrames - delay - padding;
    return span;
}

}  // namespace kit::mpeg
