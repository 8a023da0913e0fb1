// The music stream end to end: looping without a gap (WAVE and MP3), format
// recognised from content, the working-directory rule, and replacing music.
#include <sys/stat.h>

#include <iterator>

#include "audio_kit.h"
#include "kit_fixture.h"
#include "mp3_decoder.h"
#include "wave_bytes.h"

namespace {

constexpr int kRate = 22050;
constexpr char kMusic[] = "bgm.mp3";

using test_bytes::Make;
using test_bytes::Ramp;

class MusicTest : public KitTest {};

// A loop of a few hundred frames over many worker passes, and a loop of
// 1 ms with no worker pass at all: its first fill alone holds a quarter of a
// second, the same 22 frames over and over, so the music never runs dry
// before the worker's first pass.
TEST_F(MusicTest, WaveLoopRepeatsTheStreamSampleForSampleWithNoSilence) {
    const struct {
        const char* name;
        int frames;  // of the loop; every sample distinct and non-zero
        int first;
        bool workerPasses;
        int renderFrames;
    } cases[] = {
        {"301 frames, many passes over the loop point", 301, 3, true, kRate},
        {"a tiny loop, whole from the first fill", 22, 5, false, kRate / 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> ramp = Ramp(2 * c.frames, c.first, 1);
        WriteFile(kMusic, Make(2, kRate, 16, ramp));
        ASSERT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0);
        const std::vector<int16_t> out = c.workerPasses ? RenderWithWorker(c.renderFrames) : Render(c.renderFrames);
        ASSERT_EQ(out.size(), static_cast<size_t>(2 * c.renderFrames));
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ramp[i % ramp.size()]) << "sample " << i;
    }
}

// WAVE files of every encoding play, whatever they are called.
TEST_F(MusicTest, WidePcmFloatAndExtensibleWavesPlay) {
    using test_bytes::MakeEncoded;
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"24-bit", MakeEncoded(kWaveFormatPcm, false, 1, kRate, 24, test_bytes::Pcm24({0x123400, 0x123400}))},
        {"float", MakeEncoded(kWaveFormatFloat, false, 1, kRate, 32, test_bytes::Float32({0.25f, 0.25f}))},
        {"extensible 16-bit", MakeEncoded(kWaveFormatPcm, true, 1, kRate, 16, {0x34, 0x12, 0x34, 0x12})},
    };
    const int16_t expected[] = {0x1234, 8192, 0x1234};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        WriteFile(kMusic, cases[i].second);
        ASSERT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0);
        EXPECT_EQ(Render(1)[0], expected[i]);
    }
}

TEST_F(MusicTest, PlayOnceStopsAtTheEndOfTheData) {
    WriteFile(kMusic, Make(1, kRate, 16, std::vector<int>(50, 400)));
    ASSERT_EQ(KitPlayMusic(kMusic, KitPlayOnce), 0);
    const std::vector<int16_t> out = Channel(RenderWithWorker(200), 2, 0);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 50), std::vector<int16_t>(50, 400));
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 50, out.end()), std::vector<int16_t>(150, 0));
}

TEST_F(MusicTest, FormatComesFromTheContentNotTheName) {
    WriteFile(kMusic, Make(1, kRate, 16, std::vector<int>(10, 1234)));
    EXPECT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0) << "RIFF WAVE named .mp3 plays";
    EXPECT_EQ(Render(1)[0], 1234);

    const std::string text = "This is not music, whatever the name says.\n";
    WriteFile(kMusic, std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(KitPlayMusic(kMusic, KitPlayLoop), -1) << "text named .mp3 does not";
    EXPECT_EQ(Render(4), std::vector<int16_t>(8, 0)) << "the earlier music was stopped first";
}

TEST_F(MusicTest, NameIsResolvedAgainstTheWorkingDirectoryAtTheCall) {
    const auto withMusic = scratch / "with";
    const auto without = scratch / "without";
    std::filesystem::create_directories(withMusic);
    std::filesystem::create_directories(without);
    WriteFile(withMusic / kMusic, Make(1, kRate, 16, std::vector<int>(10, 555)));

    std::filesystem::current_path(without);
    EXPECT_EQ(KitPlayMusic(kMusic, KitPlayLoop), -1);
    std::filesystem::current_path(withMusic);
    ASSERT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0);
    // Read whole at the call: the file going away later changes nothing.
    std::filesystem::remove(withMusic / kMusic);
    const std::vector<int16_t> out = Channel(RenderWithWorker(100), 2, 0);
    EXPECT_EQ(out, std::vector<int16_t>(100, 555));
}

TEST_F(MusicTest, NewMusicStopsAndReplacesTheOld) {
    WriteFile("first.wav", Make(1, kRate, 16, std::vector<int>(1000, 1000)));
    WriteFile("second.wav", Make(1, kRate, 16, std::vector<int>(1000, 20)));
    ASSERT_EQ(KitPlayMusic("first.wav", KitPlayLoop), 0);
    RenderWithWorker(500);
    ASSERT_EQ(KitPlayMusic("second.wav", KitPlayLoop), 0);
    EXPECT_EQ(Channel(RenderWithWorker(3000), 2, 0), std::vector<int16_t>(3000, 20));
}

TEST_F(MusicTest, SoundsMixOverTheMusic) {
    WriteFile(kMusic, Make(1, kRate, 16, std::vector<int>(100, 100)));
    InstallWaveResource(1, Make(1, kRate, 16, {5, 5}));
    const int sound = KitLoadSound(MAKEINTRESOURCE(1), "WAVE", 1);
    ASSERT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0);
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    EXPECT_EQ(Channel(Render(3), 2, 0), (std::vector<int16_t>{105, 105, 100}));
}

// The MP3 fixture: a one-second 440 Hz stereo tone at 44100 Hz, encoded by
// lame at build time (KIT_TONE_MP3), and the same tone as it went in.
class Mp3MusicTest : public KitTest {
protected:
    static constexpr int kToneRate = 44100;
    static constexpr int kToneFrames = 44100;
    Mp3MusicTest() { device = DeviceFormat{kToneRate, 2}; }
};

TEST_F(Mp3MusicTest, LoopsWithThePeriodOfTheSourceSoNothingIsInsertedAtTheJoin) {
    WriteFile(kMusic, ReadFixture(KIT_TONE_MP3));
    ASSERT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0);
    const std::vector<int16_t> out = RenderWithWorker(kToneFrames * 5 / 2);
    const size_t period = static_cast<size_t>(kToneFrames) * 2;
    for (size_t i = 0; i + period < out.size(); ++i) ASSERT_EQ(out[i + period], out[i]) << "sample " << i;
    // And the join is as smooth as the tone: a click is a step far beyond the
    // steepest one the sine takes anywhere else (the codec blurs the join by a
    // few percent, hence the margin).
    int steepest = 0;
    for (size_t i = 2; i < period; i += 2) steepest = std::max(steepest, std::abs(out[i] - out[i - 2]));
    EXPECT_LE(std::abs(out[period] - out[period - 2]), 2 * steepest);
}

// The 1 ms MP3 loops from its first fill, every pass the one decoded pass.
TEST_F(Mp3MusicTest, ATinyMp3LoopsFromTheFirstFill) {
    const std::vector<uint8_t> mp3 = ReadFixture(KIT_TINY_MP3);
    int rate = 0, channels = 0;
    kit::Mp3Decoder* decoder = kit::Mp3Open(mp3.data(), mp3.size(), &rate, &channels);
    ASSERT_NE(decoder, nullptr);
    std::vector<int16_t> pass(kToneRate);
    const size_t period = kit::Mp3Read(decoder, pass.data(), pass.size());
    kit::Mp3Close(decoder);
    ASSERT_GT(period, 0u);
    ASSERT_LT(period, 100u);

    WriteFile(kMusic, mp3);
    ASSERT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0);
    const std::vector<int16_t> out = Channel(Render(kToneRate / 5), 2, 0);  // no worker pass
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], pass[i % period]) << "frame " << i;
}

TEST_F(Mp3MusicTest, Id3TaggedMp3Plays) {
    std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    tagged.resize(tagged.size() + 20, 0);
    const std::vector<uint8_t> mp3 = ReadFixture(KIT_TONE_MP3);
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    WriteFile(kMusic, tagged);
    ASSERT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0);
    const std::vector<int16_t> out = RenderWithWorker(kToneRate / 10);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 8000) << "the tone is heard";
}

}  // namespace
