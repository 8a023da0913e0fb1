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
// `stream` (same version, layer, rate and bitrate mode; the channel count may
// change from frame to frame) and its frame fits in the data. For walking a stream frame by frame: the next one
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

// How far past the ID3v2 tags the first frame may start (some encoders leave
// padding there). Beyond it, only a run of kConfirmingFrames frames is taken
// for audio, so that random bytes with a stray sync pattern are not.
constexpr size_t kFirstFrameSearchBytes = 64 * 1024;
constexpr int kConfirmingFrames = 4;

// The first frame of the audio, of layer `layer` (0: any): a plausible frame
// (FindFrame) within kFirstFrameSearchBytes after the ID3v2 tags; failing
// that (an ID3v2 size that lies, a file cut inside a tag's picture), the
// first run of kConfirmingFrames frames of one stream anywhere before `end`.
// Time linear in the bytes scanned.
bool FindFirstFrame(const uint8_t* data, size_t end, int layer, Frame* first);

// A decoder's walk through its stream, frame by frame, with the bytes that are
// not frames of it stepped over. The same bytes give the same frames whatever
// share of scanning each step is allowed, so a walk in one go (to learn the
// stream's length and shape) meets the frames a decoder meets step by step.
struct StreamWalk {
    FrameHeader stream{};   // the first audio frame's; later frames match it, channels aside
    size_t end = 0;         // of the audio
    size_t cursor = 0;      // where the next frame is looked for
    bool atFrame = true;    // the last frame ended at cursor: the next is expected there
    int channels = 0;       // of the last frame walked; 0 before the first
    uint8_t modeBits = 0;   // its channel mode bits (header byte 3)
};

// A frame as the decoder is to decode it.
struct WalkedFrame {
    size_t offset = 0;
    FrameHeader header{};
    uint8_t headerBytes[kHeaderBytes] = {};  // the header, its channel mode repaired where damaged
};

StreamWalk StartWalk(size_t end, size_t at, const FrameHeader& stream);

enum class WalkStep {
    Frame,      // `frame` holds the next frame
    Searching,  // the scan budget ran out before a frame was found: step again
    End,        // no frame is left
};

// The next frame of the walk. A frame expected where the last one ended is
// taken when its header is of the stream; otherwise the next frame that is
// followed by another (FindStreamFrame) is searched for, spending at most
// *scanBudget bytes. A lone frame whose header claims another channel count
// than the frames on both sides of it is a damaged header: it comes back with
// its neighbours' channel mode, so it costs nothing.
WalkStep NextFrame(const uint8_t* data, StreamWalk* walk, size_t* scanBudget, WalkedFrame* frame);

// What a whole walk meets.
struct StreamSummary {
    size_t frames = 0;
    bool anyMono = false;
    bool anyStereo = false;  // a decoder that hears every frame needs two channels
};
StreamSummary SummariseStream(const uint8_t* data, StreamWalk walk);

// A file's audio as both decoders open it: the ID3v1 tag trimmed off, the
// first frame of layer `layer` (0: any; FindFirstFrame), an info frame there
// read and stepped over, and the walk from there summarised. False when no
// frame is found or no audio frame follows.
struct StreamOpening {
    Frame first{};
    bool tagged = false;  // the first frame was an info frame: `tag` holds it
    InfoTag tag{};
    StreamWalk start{};   // the walk from the first audio frame
    StreamSummary summary{};
};
bool OpenStream(const uint8_t* data, size_t size, int layer, StreamOpening* opening);

// A layer III frame may take the start of its audio data from the frames
// before it (the bit reservoir), and a damaged one may leave part of its
// spectrum undecoded, so a decoder that starts at such a frame would decode
// it from whatever its buffers hold. A decoder that starts with this frame of
// silence has zeros there: the largest layer III frame of the version and
// rate of `header`, whatever its layer, with no CRC and no audio data, its
// side information all zeros, in mono or stereo as `channels` says (the
// channel mode of `header` kept where it has that many). Returns its length,
// written to `frame`; 0 when it would not fit in `capacity`.
size_t SilentFrame(const uint8_t* header, int channels, uint8_t* frame, size_t capacity);

// Where a layer III frame's main data (its audio data) begins in the frame:
// after the header, the CRC and the side information. The rest of the frame
// goes to the bit reservoir, which later frames may reach back into.
size_t MainDataOffset(const FrameHeader& header);

// How far back a layer III frame may reach for the start of its main data
// (main_data_begin, 9 bits): 511 bytes in MPEG-1, 255 in MPEG-2 and 2.5.
constexpr size_t kMaxReservoirBytes = 511;

// A SilentFrame whose main data area ends with the last `reservoirBytes` of
// `reservoir` (no more than its version reaches back): a decoder that starts with it
// decodes silence and then holds those bytes in its reservoir, so the frame
// after it, reaching back into frames the decoder never saw, decodes as it
// would after them. Returns its length; 0 when it would not fit.
size_t SilentFrameCarrying(const uint8_t* header, int channels, const uint8_t* reservoir, size_t reservoirBytes,
                           uint8_t* frame, size_t capacity);

// The layer III decoder's own delay: a decoded sample comes this many samples
// after the encoded one it stands for (the synthesis filter bank's delay).
constexpr size_t kLayer3DecoderDelay = 529;

// Which decoded samples of a pass are the encoded ones.
struct EncodedSpan {
    size_t skipFrames = 0;     // the encoder's and the decoder's delay
    size_t frames = SIZE_MAX;  // SIZE_MAX: up to the end of the data
};

// From a LAME info tag whose CRC holds: the encoder's delay is skipped, and
// the padding is trimmed at the end only when the tag's frame count is the
// number of frames the walk finds (`walkedFrames`). A count that does not
// match (a file cut, joined or damaged after encoding) is a stale hint: the
// pass then plays every frame there is, never stopping at the count.
EncodedSpan SpanOf(const InfoTag& tag, const FrameHeader& header, size_t walkedFrames);

}  // namespace kit::mpeg
