// The Linux MP3 decoder on damaged files and on files whose frames change
// between mono and stereo, from the table the Windows decoder's tests use
// too: each plays the audible length its damage allows, every pass is the
// first again, and a joined file plays every part as libmpg123 decodes that
// part alone, mono parts on both channels and no click where parts meet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit_fixture.h"
#include "mp3_damaged_files.h"
#include "mp3_pass.h"

namespace {

using mp3_files::kSamplesPerFrame;

constexpr int kStereo = 2;
constexpr int kSampleTolerance = 1;   // the same library, apart from where parts meet
constexpr int kStepTolerance = 8;     // LSB beyond the reference's own step

void ExpectAudibleLengthAndEqualPasses(const mp3_files::DamagedCopy& copy,
                                       const std::vector<std::vector<int16_t>>& passes) {
    if (copy.expectedFrames == 0) {
        EXPECT_TRUE(passes.empty()) << copy.what << ": audio found where none is looked for";
        return;
    }
    ASSERT_EQ(passes.size(), kPasses) << copy.what << ": not stereo, or a pass that did not end or rewind";
    const size_t frames = passes[0].size() / kStereo;
    const size_t allowed = copy.places * kSamplesPerFrame;
    EXPECT_LE(frames, copy.expectedFrames + allowed) << copy.what;
    EXPECT_GE(frames + allowed, copy.expectedFrames) << copy.what;
    for (size_t pass = 1; pass < passes.size(); ++pass) EXPECT_EQ(passes[pass], passes[0]) << copy.what;
}

// A variable-rate file, and a free-format one, whose frame length the reader
// measures and every repair must keep.
TEST(Mp3DamagedFiles, PlayWhatTheirDamageLeavesTheSameEveryPass) {
    for (const char* base : {KIT_DAMAGE_BASE_MP3, KIT_DAMAGE_FREE_FORMAT_MP3}) {
        SCOPED_TRACE(base);
        const std::vector<uint8_t> mp3 = ReadFixture(base);
        const std::vector<std::vector<int16_t>> intact = DecodeStereoPasses(mp3);
        ASSERT_FALSE(intact.empty());
        const std::vector<mp3_files::DamagedCopy> copies = mp3_files::DamagedCopies(mp3, intact[0].size() / kStereo);
        ASSERT_FALSE(copies.empty());
        for (const mp3_files::DamagedCopy& copy : copies)
            ExpectAudibleLengthAndEqualPasses(copy, DecodeStereoPasses(copy.data));
    }
}

// Each file whose frames change shape plays every part whole, as the
// reference decodes it (but for the frames at each switch its table entry
// allows), mono parts on both channels, with no click where the shape changes.
TEST(Mp3DamagedFiles, FilesWhoseFramesChangeShapePlayEveryPartWhole) {
    for (const mp3_files::ShapedFile& file : mp3_files::kShapedFiles) {
        SCOPED_TRACE(file.what);
        const std::string base = std::string(KIT_FIXTURES_DIR) + "/" + file.name;
        const std::vector<uint8_t> joined = ReadFixture((base + ".mp3").c_str());
        const std::vector<uint8_t> pcm = ReadFixture((base + ".pcm").c_str());
        std::vector<int16_t> reference(pcm.size() / sizeof(int16_t));
        std::memcpy(reference.data(), pcm.data(), reference.size() * sizeof(int16_t));
        const std::vector<mp3_files::Part> parts = mp3_files::ReadParts((base + ".parts").c_str());
        ASSERT_EQ(mp3_files::TotalFrames(parts) * kStereo, reference.size());
        const std::vector<mp3_files::DamagedCopy> copies = mp3_files::JoinedCopies(joined, parts);
        ASSERT_FALSE(copies.empty());
        for (const mp3_files::DamagedCopy& copy : copies) {
            const std::vector<std::vector<int16_t>> passes = DecodeStereoPasses(copy.data);
            ExpectAudibleLengthAndEqualPasses(copy, passes);
            if (passes.empty()) continue;
            const std::vector<size_t> differing =
                mp3_files::FramesDifferingBeyond(passes[0], reference, kSampleTolerance);
            EXPECT_EQ(mp3_files::OutsideJoins(differing, parts, file.framesAtEachJoin), std::vector<size_t>{})
                << copy.what << ": frames differing from the reference";
            EXPECT_TRUE(mp3_files::MonoOnBothChannels(passes[0], parts)) << copy.what;
            EXPECT_LE(mp3_files::StepBeyondReferenceAtJoins(passes[0], reference, parts), kStepTolerance) << copy.what;
        }
    }
}

}  // namespace
