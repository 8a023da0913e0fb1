// The Windows MP3 decoder on the damaged and joined files of the Linux
// decoder's table (tests/support/mp3_damaged_files.h): each plays the audible
// length its damage allows, every pass is the first again, and a file joined
// from mono and stereo parts plays every part as libmpg123 decodes that part
// alone, mono parts on both channels and no click where parts meet.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check_harness.h"
#include "mp3_damaged_files.h"
#include "mp3_pass.h"

using mp3_files::kSamplesPerFrame;

namespace {

constexpr int kStereo = 2;
constexpr int kSampleTolerance = 2;  // two decoders' rounding
constexpr int kStepTolerance = 8;    // LSB beyond the reference's own step

bool AudibleLengthAndEqualPasses(const mp3_files::DamagedCopy& copy, const std::vector<std::vector<int16_t>>& passes) {
    if (copy.expectedFrames == 0) {
        std::printf("  %s: %s (expected none)\n", copy.what.c_str(), passes.empty() ? "no audio" : "audio");
        return passes.empty();
    }
    if (passes.size() != kPasses) return false;
    const size_t frames = passes[0].size() / kStereo;
    const size_t allowed = copy.places * kSamplesPerFrame;
    std::printf("  %s: %zu frames (expected %zu)\n", copy.what.c_str(), frames, copy.expectedFrames);
    bool alike = true;
    for (const std::vector<int16_t>& pass : passes) alike = alike && pass == passes[0];
    return frames <= copy.expectedFrames + allowed && frames + allowed >= copy.expectedFrames && alike;
}

}  // namespace

// A variable-rate file, and a free-format one, whose frame length the reader
// measures and every repair must keep.
CHECK_CASE(BrokenCopiesPlayWhatTheirDamageLeavesEveryPassAlike) {
    for (const char* base : {"vbr2_44100_2.mp3", "free160_44100_2.mp3"}) {
        std::printf(" %s\n", base);
        const std::vector<uint8_t> mp3 = ReadFileBytes(base);
        const std::vector<std::vector<int16_t>> intact = DecodeStereoPasses(mp3);
        REQUIRE(!intact.empty());
        const std::vector<mp3_files::DamagedCopy> copies = mp3_files::DamagedCopies(mp3, intact[0].size() / kStereo);
        REQUIRE(!copies.empty());
        for (const mp3_files::DamagedCopy& copy : copies)
            CHECK(AudibleLengthAndEqualPasses(copy, DecodeStereoPasses(copy.data)));
    }
}

// Each file whose frames change shape plays every part whole, as the
// reference decodes it (but for the frames at each switch its table entry
// allows), mono parts on both channels, with no click where the shape changes.
CHECK_CASE(FilesWhoseFramesChangeShapePlayWholeEveryPassAlike) {
    for (const mp3_files::ShapedFile& file : mp3_files::kShapedFiles) {
        std::printf(" %s\n", file.what);
        const std::string name = file.name;
        const std::vector<uint8_t> joined = ReadFileBytes((name + ".mp3").c_str());
        const std::vector<uint8_t> pcm = ReadFileBytes((name + ".pcm").c_str());
        std::vector<int16_t> reference(pcm.size() / sizeof(int16_t));
        std::memcpy(reference.data(), pcm.data(), reference.size() * sizeof(int16_t));
        const std::vector<mp3_files::Part> parts = mp3_files::ReadParts((name + ".parts").c_str());
        REQUIRE(mp3_files::TotalFrames(parts) * kStereo == reference.size());
        const std::vector<mp3_files::DamagedCopy> copies = mp3_files::JoinedCopies(joined, parts);
        REQUIRE(!copies.empty());
        for (const mp3_files::DamagedCopy& copy : copies) {
            const std::vector<std::vector<int16_t>> passes = DecodeStereoPasses(copy.data);
            CHECK(AudibleLengthAndEqualPasses(copy, passes));
            if (passes.empty()) continue;
            const std::vector<size_t> differing =
                mp3_files::FramesDifferingBeyond(passes[0], reference, kSampleTolerance);
            const int step = mp3_files::StepBeyondReferenceAtJoins(passes[0], reference, parts);
            std::printf("    frames differing from the reference:");
            for (size_t frame : differing) std::printf(" %zu", frame);
            std::printf("; step beyond the reference's at joins %d\n", step);
            CHECK(mp3_files::OutsideJoins(differing, parts, file.framesAtEachJoin).empty());
            CHECK(mp3_files::MonoOnBothChannels(passes[0], parts));
            CHECK(step <= kStepTolerance);
        }
    }
}
