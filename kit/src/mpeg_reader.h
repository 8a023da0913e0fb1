// Reading MPEG audio from bytes in memory, for format recognition and for
// the decoders: frame headers (free format included), the ID3v2 tags in front
// and an ID3v1 tag behind, the Xing/Info tag with LAME's extension, and
// finding a frame again after damage. Pure functions over untrusted bytes:
// every read is checked against the size given, and every search takes time
// linear in the bytes it scans. Ours rather than libmpg123's parser: the
// Windows executable links only system DLLs, and Debian has no mingw build of
// libmpg123.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::mpeg {

constexpr size_t kHeaderBytes = 4;
// A free-format frame longer than this is not taken for one: the longest a
// standard bitrate gives is 2881 bytes (layer II, 160 kbit/s at 8 kHz).
constexpr size_t kMaxFreeFormatFrameBytes = 4096;

enum class Version { Mpeg1, Mpeg2, Mpeg25 };

struct FrameHeader {
    Version version;
    int layer;            // 1, 2 or 3
    int sampleRate;       // Hz
    int channels;         // 1 or 2
    int bitrateKbps;      // 0 for free format
    int samplesPerFrame;  // per channel
    bool padded;
    bool hasCrc;          // a 16-bit CRC follows the header
    size_t sideInfoBytes; // layer III: from the end of the header (and CRC) to the main data
    size_t bytes;         // the whole frame, header included; 0 while a free-format length is unknown
    size_t freeFormatBytes;  // free format: the length of an unpadded frame of this stream
};

// Decodes the 4 header bytes at `p`. False for anything that is not a valid
// header (no sync, reserved version, layer, rate or emphasis, bad bitrate).
// A free-format header comes back with bytes 0.
bool ParseHeader(const uint8_t* p, FrameHeader* header);

// Where the audio starts after the ID3v2 tags at the front: every one of them,
// however many follow each other. A tag whose size cannot be read ends the
// tags (what follows is searched for audio); one that claims more than there
// is ends the data. Never beyond size.
size_t SkipId3v2Tags(const uint8_t* data, size_t size);

// Where the audio ends before an ID3v1 tag in the last 128 bytes (size when
// there is none).
size_t TrimId3v1Tag(const uint8_t* data, size_t size);

struct Frame {
    size_t offset;  // of the header
    FrameHeader header;  // bytes known, free format included
};

// The first plausible frame whose header starts in [from, searchEnd): a valid
// header followed, where its frame ends, by a header of the same stream, or
// whose frame ends the data exactly. A free-format header needs the next
// header of its stream within kMaxFreeFormatFrameBytes, which gives its
// length. Used to find the first frame and to find one again after damage.
bool FindFrame(const uint8_t* data, size_t size, size_t from, size_t searchEnd, Frame* frame);

// The frame at `at`, if its header is valid, belongs to the stream of
// `stream` (same version, layer, rate, channels and bitrate mode) and its
// frame fits in the data. For walking a stream frame by frame: the next one
// is at offset + bytes.
bool ReadFrameAt(const uint8_t* data, size_t size, size_t at, const FrameHeader& stream, Frame* frame);

// The first frame of the stream of `stream` whose header starts in
// [from, searchEnd) and that is followed, where it ends, by another frame of
// that stream, or that ends the data exactly: how a decoder finds its way
// back into its stream after bytes that are not audio. At most two headers
// are read per candidate offset, so the time is linear in the bytes scanned.
bool FindStreamFrame(const uint8_t* data, size_t size, size_t from, size_t searchEnd, const FrameHeader& stream,
                     Frame* frame);

// What a Xing or Info tag in a stream's first frame says.
struct InfoTag {
    bool hasFrameCount = false;
    uint32_t frames = 0;         // MPEG frames of audio after the tag's frame
    bool hasEncoderGap = false;  // a LAME extension whose CRC holds
    int encoderDelay = 0;        // samples the encoder put before the audio
    int encoderPadding = 0;      // samples it put after it
};

// True when the frame (with `available` bytes of it in the data) carries a
// Xing/Info tag instead of audio, and fills `tag`. The encoder's delay and
// padding are only believed when the LAME extension's CRC holds.
bool ReadInfoTag(const uint8_t* frame, size_t available, const FrameHeader& header, InfoTag* tag);

}  // namespace kit::mpeg
