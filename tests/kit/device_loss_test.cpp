// The device going away and coming back, on the capture device, frame by
// frame: the music carries on from the frame after the last one heard, a
// sound sounding at the loss is not heard late, new sounds are refused while
// the device is away and heard once it is back, and the tries to reopen are
// paced by the worker, one at a time, however long one takes.
#include <functional>
#include <future>

#include "audio_kit.h"
#include "kit_fixture.h"
#include "kit_test_controls.h"
#include "output_reopen.h"
#include "wave_bytes.h"

namespace {

constexpr int kSoundId = 1;
constexpr int kRate = 22050;
constexpr char kMusic[] = "bgm.mp3";
constexpr int kSoundLevel = 5000;

using test_bytes::Make;
using test_bytes::Ramp;

class DeviceLossTest : public KitTest {
protected:
    DeviceLossTest() { device = DeviceFormat{kRate, 1}; }

    void TearDown() override {
        while (kit_test::RunReopenAttempt()) {
        }
        KitTest::TearDown();
    }

    int LoadSound(int frames) {
        InstallWaveResource(kSoundId, Make(1, kRate, 16, std::vector<int>(static_cast<size_t>(frames), kSoundLevel)));
        return KitLoadSound(MAKEINTRESOURCE(kSoundId), "WAVE", 1);
    }

    // Worker passes until the worker asks for a try, which then runs;
    // returns the passes it took.
    int PassesUntilATry() {
        for (int passes = 1; passes <= 10 * kit::kReopenEveryPasses; ++passes) {
            kit_test::RunWorkerPass();
            if (kit_test::RunReopenAttempt()) return passes;
        }
        ADD_FAILURE() << "no try to reopen was asked for";
        return -1;
    }
};

TEST_F(DeviceLossTest, MusicCarriesOnFromTheNextFrameAndOnlySoundsPlayedAfterTheReturnAreHeard) {
    // Music at the device's rate, every sample distinct, so a frame dropped
    // or repeated across the loss shows; a sound that outlasts the slices.
    const std::vector<int> ramp = Ramp(4000, 1, 1);
    WriteFile(kMusic, Make(1, kRate, 16, ramp));
    ASSERT_EQ(KitPlayMusic(kMusic, KitPlayLoop), 0);
    const int sound = LoadSound(kRate);
    ASSERT_GE(sound, 0);
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    const std::vector<int16_t> before = RenderWithWorker(1000);
    ASSERT_EQ(before.back(), ramp[999] + kSoundLevel);

    kit_test::LoseDevice();
    EXPECT_TRUE(Render(100).empty()) << "a lost device pulls nothing";
    kit_test::RunWorkerPass();
    EXPECT_EQ(KitPlaySound(sound, KitPlayOnce, 1), -1) << "refused while the device is away";
    ASSERT_TRUE(kit_test::RunReopenAttempt()) << "the first pass after the loss asks for a try";
    EXPECT_TRUE(Render(100).empty());
    ASSERT_EQ(KitLoadSound(MAKEINTRESOURCE(kSoundId), "WAVE", 1), 1) << "sounds still load while the device is away";

    kit_test::ReturnDevice();
    PassesUntilATry();
    // The music from the frame after the last one heard; the sound that was
    // sounding at the loss is over, and the one refused never starts.
    const std::vector<int16_t> after = Render(200);
    ASSERT_EQ(after.size(), 200u);
    for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], ramp[1000 + i]) << "frame " << i << " after the return";
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    EXPECT_EQ(Render(1)[0], ramp[1200] + kSoundLevel) << "a sound played after the return is heard at the next pull";
}

TEST_F(DeviceLossTest, TriesComeOneAtATimeEveryFewPassesWhileTheDeviceIsAway) {
    kit_test::RunWorkerPass();
    EXPECT_FALSE(kit_test::RunReopenAttempt()) << "nothing tried while the device plays";
    kit_test::LoseDevice();
    EXPECT_EQ(PassesUntilATry(), 1);
    // Each try that finds nothing waits out the pacing before the next.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PassesUntilATry(), kit::kReopenEveryPasses + 1);
    EXPECT_EQ(kit_test::ReopenTries(), 4);

    // A try asked for but not yet over (an open blocked on the server) gets
    // no second one beside it, however many passes go by.
    for (int i = 0; i <= kit::kReopenEveryPasses; ++i) kit_test::RunWorkerPass();
    for (int i = 0; i < 5 * kit::kReopenEveryPasses; ++i) kit_test::RunWorkerPass();
    kit_test::ReturnDevice();
    EXPECT_TRUE(kit_test::RunReopenAttempt());
    EXPECT_FALSE(kit_test::RunReopenAttempt());
    EXPECT_EQ(kit_test::ReopenTries(), 5);

    // Back: no more tries until it goes away again, then at once.
    for (int i = 0; i < 2 * kit::kReopenEveryPasses; ++i) kit_test::RunWorkerPass();
    EXPECT_FALSE(kit_test::RunReopenAttempt());
    kit_test::LoseDevice();
    EXPECT_EQ(PassesUntilATry(), 1);
}

TEST_F(DeviceLossTest, WaitingPlaysReturnWhenTheDeviceGoesAway) {
    const int sound = LoadSound(kRate);
    WriteFile(kMusic, Make(1, kRate, 16, std::vector<int>(kRate, 100)));
    const struct {
        const char* name;
        std::function<int()> play;
    } cases[] = {
        {"sound", [&] { return KitPlaySound(sound, KitPlayWait, 1); }},
        {"music", [&] { return KitPlayMusic(kMusic, KitPlayWait); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto waiting = std::async(std::launch::async, c.play);
        // Started once a pull hears it; then the device goes away with most
        // of it left, and nothing would ever mix the rest.
        while (Render(1)[0] == 0) {
        }
        kit_test::LoseDevice();
        kit_test::RunWorkerPass();
        EXPECT_EQ(waiting.get(), 0);
        kit_test::ReturnDevice();
        PassesUntilATry();
    }
}

TEST_F(DeviceLossTest, WithoutADeviceAtStartNothingIsEverTried) {
    kit_test::ResetKit();
    kit_test::SetDevice(false, kRate, 1);
    ASSERT_EQ(KitInit(), 0);
    for (int i = 0; i < 2 * kit::kReopenEveryPasses; ++i) kit_test::RunWorkerPass();
    EXPECT_FALSE(kit_test::RunReopenAttempt());
    EXPECT_EQ(kit_test::ReopenTries(), 0);
}

}  // namespace
