// Damaged and joined MP3 files for the tests of both builds' decoders, and
// what each must play: the same table on Linux and under Wine, so the two
// builds are held to the same audible length for every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mp3_files {

constexpr size_t kSamplesPerFrame = 1152;  // MPEG-1 layer III, as every file here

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

// "FRAMES mono|stereo" a line each, as the build writes it.
std::vector<Part> ReadParts(const char* fileName);

size_t TotalFrames(const std::vector<Part>& parts);

// The untagged file joined from `parts`, intact and with one damaged place:
// a header claiming the other channel count, junk where the shape changes.
// Each plays every frame, as the intact file does.
std::vector<DamagedCopy> JoinedCopies(const std::vector<uint8_t>& joined, const std::vector<Part>& parts);

// Of two interleaved stereo passes: the largest difference over their common length.
int LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b);

// The largest step between neighbouring samples of a channel within a frame's
// length of any place where two parts meet, beyond the reference's own there.
int StepBeyondReferenceAtJoins(const std::vector<int16_t>& decoded, const std::vector<int16_t>& reference,
                               const std::vector<Part>& parts);

// True when every frame of every mono part has its left sample on the right too.
bool MonoOnBothChannels(const std::vector<int16_t>& decoded, const std::vector<Part>& parts);

}  // namespace mp3_files
