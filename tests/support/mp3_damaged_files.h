// Damaged and joined MP3 files for the tests of both builds' decoders, and
// what each must play: the same table on Linux and under Wine, so the two
// builds are held to the same audible length for every file; and the changes
// they are made with, for the tests that make more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mp3_files {

constexpr size_t kSamplesPerFrame = 1152;  // MPEG-1 layer III, as every file here

// Where each frame of a file of whole frames (an info frame included)
// starts, as far as its frames run unbroken from the first byte; free format
// too, its length measured by the reader from the first frame.
std::vector<size_t> FrameOffsets(const std::vector<uint8_t>& mp3);

// `mp3` with `bytes` put in at offset `at`.
std::vector<uint8_t> Inserted(const std::vector<uint8_t>& mp3, size_t at, const std::vector<uint8_t>& bytes);

// A lame file whose first frame is its info frame (MPEG-1 stereo), with the
// tag's frame count changed and its CRC made to hold again, as a tool that
// rewrites the count would leave it; empty when the first frame holds no tag.
std::vector<uint8_t> WithInfoTagFrameCount(const std::vector<uint8_t>& mp3, uint32_t frames);

struct DamagedCopy {
    std::string what;
    std::vector<uint8_t> data;
    size_t expectedFrames;  // decoded frames a pass gives, by the rules below; 0: no audio found, silence
    size_t places;          // damaged places: each may cost or gain one MPEG frame
};

// Copies of a lame file that opens with its info tag, which a decoder plays
// as `intactFrames`: junk between frames, damaged headers, lying ID3v2 sizes,
// stale frame counts. A frame lost to damage is lost, no more; junk and a
// lying ID3v2 size cost nothing (but for free format behind a tag claiming
// more than the file holds, which is not found); a tag whose frame count no
// longer matches the frames there are is a hint only: its padding is not
// trimmed. Free format too: the copies keep the measured frame length.
std::vector<DamagedCopy> DamagedCopies(const std::vector<uint8_t>& mp3, size_t intactFrames);

struct Part {
    size_t frames;  // decoded frames of the part alone
    int channels;
};

// The files whose frames change shape, shared by both builds' tests: each
// made by the build as NAME.mp3 beside its reference decode NAME.pcm (every
// frame, interleaved stereo) and NAME.parts ("FRAMES mono|stereo" a line per
// part). Parts encoded apart are decoded alone for the reference, so a
// decoder must meet it everywhere; in a stream that switches with the bit
// reservoir carried across, the reference is a decoder that met every
// frame, and the one frame at each switch may differ (its predecessors'
// filter history is of the other shape).
struct ShapedFile {
    const char* name;
    const char* what;
    size_t framesAtEachJoin;  // that may differ from the reference
};
constexpr ShapedFile kShapedFiles[] = {
    {"joined", "joined from mono, stereo and mono parts", 0},
    {"joined_stereo_mono_stereo", "joined from stereo, mono and stereo parts", 0},
    {"switching", "switching between mono and stereo, the reservoir carried across", 1},
};

std::vector<Part> ReadParts(const char* fileName);

size_t TotalFrames(const std::vector<Part>& parts);

// The file, intact and with one damaged place: a header claiming the other
// channel count in each of the first two parts, junk where the shape first
// changes. Each plays every frame, as the intact file does.
std::vector<DamagedCopy> JoinedCopies(const std::vector<uint8_t>& joined, const std::vector<Part>& parts);

// Of two interleaved stereo passes: the MPEG frames (kSamplesPerFrame each)
// in which a sample differs by more than `tolerance`, over their common length.
std::vector<size_t> FramesDifferingBeyond(const std::vector<int16_t>& decoded, const std::vector<int16_t>& reference,
                                          int tolerance);

// Of those frames, the ones not among the first `framesAtEachJoin` of a part
// after the first.
std::vector<size_t> OutsideJoins(const std::vector<size_t>& frames, const std::vector<Part>& parts,
                                 size_t framesAtEachJoin);

// The largest step between neighbouring samples of a channel within a frame's
// length of any place where two parts meet, beyond the reference's own there.
int StepBeyondReferenceAtJoins(const std::vector<int16_t>& decoded, const std::vector<int16_t>& reference,
                               const std::vector<Part>& parts);

// True when every frame of every mono part has its left sample on the right too.
bool MonoOnBothChannels(const std::vector<int16_t>& decoded, const std::vector<Part>& parts);

}  // namespace mp3_files
