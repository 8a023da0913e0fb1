// Bad music input never costs more than the music: every case is refused or
// plays what decodes (each case says which), worker passes keep returning,
// and sounds still play.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "audio_kit.h"
#include "kit_fixture.h"
#include "kit_test_controls.h"
#include "random_bytes.h"
#include "wave_bytes.h"

namespace {

constexpr char kMusic[] = "bgm.mp3";
constexpr int kRate = 22050;

enum class Outcome {
    Refused,  // -1, and silence
    Plays,    // 0, and the part that decodes is heard
};

struct BadInput {
    const char* name;
    std::function<void(KitTest&)> make;  // puts something named bgm.mp3 in the working directory
    Outcome outcome;
};

std::vector<uint8_t> Tone() { return ReadFixture(KIT_TONE_MP3); }

class MusicBadInputTest : public KitTest {
protected:
    void Write(const std::vector<uint8_t>& bytes) { WriteFile(kMusic, bytes); }
};

TEST_F(MusicBadInputTest, EveryBadInputIsRefusedOrPlaysWhatDecodesAndTheKitRunsOn) {
    const BadInput cases[] = {
        {"missing", [](KitTest&) {}, Outcome::Refused},
        {"a directory", [](KitTest&) { std::filesystem::create_directory(kMusic); }, Outcome::Refused},
        {"a pipe (must not block)", [](KitTest&) { ASSERT_EQ(mkfifo(kMusic, 0600), 0); }, Outcome::Refused},
        {"a device", [](KitTest&) { std::filesystem::create_symlink("/dev/zero", kMusic); }, Outcome::Refused},
        {"empty", [this](KitTest&) { Write({}); }, Outcome::Refused},
        {"only an ID3 tag", [this](KitTest&) { Write({'I', 'D', '3', 3, 0, 0, 0, 0, 0, 2, 0, 0}); }, Outcome::Refused},
        {"ID3 tag claiming more than the file", [this](KitTest&) { Write({'I', 'D', '3', 3, 0, 0, 0, 0, 127, 127}); },
         Outcome::Refused},
        {"random bytes", [this](KitTest&) { Write(test_bytes::RandomBytes(50000, 7)); }, Outcome::Refused},
        {"an unknown format", [this](KitTest&) { Write({'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0}); },
         Outcome::Refused},
        {"WAVE with a lying data size",
         [this](KitTest&) {
             std::vector<uint8_t> wave = test_bytes::Make(1, kRate, 16, {1, 2, 3});
             little_endian::Put32(wave, 40, 1 << 20);
             Write(wave);
         },
         Outcome::Refused},
        {"WAVE that is not PCM",
         [this](KitTest&) {
             std::vector<uint8_t> wave = test_bytes::Make(1, kRate, 16, {1, 2, 3});
             little_endian::Put16(wave, test_bytes::kFormatTagAt, 0x55);
             Write(wave);
         },
         Outcome::Refused},
        {"truncated MP3",
         [this](KitTest&) {
             std::vector<uint8_t> mp3 = Tone();
             mp3.resize(mp3.size() / 3);
             Write(mp3);
         },
         Outcome::Plays},
        {"MP3 corrupted in the middle",
         [this](KitTest&) {
             std::vector<uint8_t> mp3 = Tone();
             const std::vector<uint8_t> noise = test_bytes::RandomBytes(mp3.size() / 2, 11);
             std::copy(noise.begin(), noise.end(), mp3.begin() + static_cast<long>(mp3.size() / 4));
             Write(mp3);
         },
         Outcome::Plays},
        {"an MP3 header whose frame is not there", [this](KitTest&) { Write({0xFF, 0xFB, 0x90, 0x64}); },
         Outcome::Refused},
        {"over the size limit",
         [](KitTest&) {
             { std::ofstream create(kMusic, std::ios::binary); }
             // Sparse, so the test costs no disk: the size alone must refuse it.
             std::filesystem::resize_file(kMusic, static_cast<uintmax_t>(KitMaxMusicFileBytes) + 1);
         },
         Outcome::Refused},
    };
    InstallWaveResource(1, test_bytes::Make(1, kRate, 16, {42, 42}));
    const int sound = KitLoadSound(MAKEINTRESOURCE(1), "WAVE", 1);
    ASSERT_GE(sound, 0);
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(kMusic);
        c.make(*this);
        EXPECT_EQ(KitPlayMusic(kMusic, KitPlayLoop), c.outcome == Outcome::Refused ? -1 : 0);
        // Passes come back whatever the stream holds, and the kit still sounds.
        const std::vector<int16_t> heard = RenderWithWorker(kRate);
        const bool silent = std::all_of(heard.begin(), heard.end(), [](int16_t sample) { return sample == 0; });
        EXPECT_EQ(silent, c.outcome == Outcome::Refused);
        ASSERT_EQ(KitPlayMusic("nothing-here", KitPlayLoop), -1);  // silences any music left
        ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
        EXPECT_EQ(Render(2), std::vector<int16_t>(4, 42));  // the whole sound, so the next case starts silent
    }
}

TEST_F(MusicBadInputTest, UnknownPlayTypeIsRefusedAndLeavesTheMusicPlaying) {
    WriteFile(kMusic, test_bytes::Make(1, kRate, 16, std::vector<int>(10, 77)));
    ASSERT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0);
    EXPECT_EQ(KitPlayMusic(kMusic, 2), -1);
    EXPECT_EQ(Render(1)[0], 77);
}

}  // namespace
