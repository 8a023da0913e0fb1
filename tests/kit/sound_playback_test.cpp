// Sounds from resources through the mixer to the (captured) device: loading
// and its failures, the restart rule, rate and channel conversion, clipping.
#include <chrono>
#include <future>
#include <thread>

#include "audio_kit.h"
#include "kit_fixture.h"
#include "kit_worker.h"
#include "wave_bytes.h"

namespace {

constexpr int kSoundId = 1;
constexpr int kRate = 22050;

using test_bytes::Make;
using test_bytes::Ramp;

class SoundTest : public KitTest {
protected:
    int Load(std::vector<uint8_t> wave, int buffers = 1) {
        InstallWaveResource(kSoundId, std::move(wave));
        return KitLoadSound(MAKEINTRESOURCE(kSoundId), "WAVE", buffers);
    }
};

TEST_F(SoundTest, LoadFailsForMissingOrMalformedResourcesAndBadArguments) {
    std::vector<uint8_t> lying = Make(2, kRate, 8, {128, 128});
    little_endian::Put32(lying, test_bytes::kRiffSizeAt, 100000);
    InstallWaveResource(kSoundId, lying);
    EXPECT_EQ(KitLoadSound(MAKEINTRESOURCE(kSoundId), "WAVE", 1), -1) << "lying RIFF size";
    InstallWaveResource(kSoundId, Make(2, kRate, 8, {128, 128}));
    EXPECT_EQ(KitLoadSound(MAKEINTRESOURCE(kSoundId + 1), "WAVE", 1), -1) << "missing id";
    EXPECT_EQ(KitLoadSound(MAKEINTRESOURCE(kSoundId), "BMP", 1), -1) << "wrong type";
    EXPECT_EQ(KitLoadSound(MAKEINTRESOURCE(kSoundId), "WAVE", 0), -1) << "no buffers";
    EXPECT_GE(KitLoadSound(MAKEINTRESOURCE(kSoundId), "wave", 1), 0) << "types compare without case";
}

TEST_F(SoundTest, PlayRefusesUnknownHandlesAndPlayTypesWithoutSideEffects) {
    const int sound = Load(Make(1, kRate, 16, {1000, 1000}));
    ASSERT_GE(sound, 0);
    for (int handle : {-1, sound + 1, 1 << 30}) EXPECT_EQ(KitPlaySound(handle, KitPlayOnce, 1), -1);
    EXPECT_EQ(KitPlaySound(sound, 2, 1), -1);
    EXPECT_EQ(Render(4), std::vector<int16_t>(8, 0));
}

TEST_F(SoundTest, PlaysFromTheNextPullAndThenFallsSilent) {
    const std::vector<int> ramp = Ramp(6, 100, 100);  // 3 stereo frames
    const int sound = Load(Make(2, kRate, 16, ramp));
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    const std::vector<int16_t> out = Render(5);
    EXPECT_EQ(out, (std::vector<int16_t>{100, 200, 300, 400, 500, 600, 0, 0, 0, 0}));
    EXPECT_EQ(Render(2), std::vector<int16_t>(4, 0));
}

TEST_F(SoundTest, ReplayWithOneBufferCutsOffAndRestartsFromTheFirstSample) {
    const std::vector<int> ramp = Ramp(2 * 100, 10, 10);
    const int sound = Load(Make(2, kRate, 16, ramp));
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    Render(40);
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    const std::vector<int16_t> out = Render(100);
    // Exactly the sound again from its start: no copy of the first play mixed in.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ramp[i]) << "sample " << i;
}

TEST_F(SoundTest, TwoBuffersLetTwoCopiesOverlap) {
    const int sound = Load(Make(1, kRate, 16, std::vector<int>(100, 1000)), 2);
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    Render(50);
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    const std::vector<int16_t> out = Render(60);
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[2 * 55], 1000) << "the first copy has ended, the second goes on";
}

TEST_F(SoundTest, LoopingSoundWrapsWithoutAGap) {
    const int sound = Load(Make(1, kRate, 16, {1, 2, 3}));
    ASSERT_EQ(KitPlaySound(sound, KitPlayLoop, 1), 0);
    EXPECT_EQ(Channel(Render(7), 2, 0), (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));
}

TEST_F(SoundTest, SumsVoicesAndClipsToSixteenBits) {
    InstallWaveResource(kSoundId, Make(1, kRate, 16, {30000, -30000, 100}));
    const int a = KitLoadSound(MAKEINTRESOURCE(kSoundId), "WAVE", 1);
    const int b = KitLoadSound(MAKEINTRESOURCE(kSoundId), "WAVE", 1);
    ASSERT_GE(a, 0);
    ASSERT_NE(a, b);
    KitPlaySound(a, KitPlayOnce, 1);
    KitPlaySound(b, KitPlayOnce, 1);
    EXPECT_EQ(Channel(Render(3), 2, 0), (std::vector<int16_t>{32767, -32768, 200}));
}

TEST_F(SoundTest, WaitPlayReturnsOnceTheSoundHasBeenMixedToItsEnd) {
    constexpr int kFrames = 500;
    constexpr int kLevel = 7;
    const int sound = Load(Make(1, kRate, 16, std::vector<int>(kFrames, kLevel)));
    auto waiting = std::async(std::launch::async, [&] { return KitPlaySound(sound, KitPlayWait, 1); });
    const auto returned = [&](std::chrono::milliseconds within) {
        return waiting.wait_for(within) == std::future_status::ready;
    };
    // The waiting call starts the sound under the kit's lock: pull a frame at
    // a time until it is heard.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int heard = 0;
    while (heard == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the sound never started";
        heard = Render(1)[0] == kLevel ? 1 : 0;
    }
    // While any of it is left to mix, the call waits: it looks again at least
    // once a worker period, so three periods give it every chance to return
    // early. The last look is with one frame left.
    const auto aLook = std::chrono::milliseconds(3 * kit::kWorkerPeriodMs);
    for (int slice : {199, 200, 99, 1}) {
        EXPECT_FALSE(returned(aLook)) << "returned with " << kFrames - heard << " of " << kFrames << " frames unmixed";
        const std::vector<int16_t> out = Channel(Render(slice), 2, 0);
        ASSERT_EQ(out, std::vector<int16_t>(static_cast<size_t>(slice), kLevel)) << "after " << heard << " frames";
        heard += slice;
    }
    // Mixed to its end: the next pull finds it over, and the call returns.
    int after = 0;
    while (!returned(std::chrono::milliseconds(0))) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "still waiting " << after << " frames after the end";
        EXPECT_EQ(Render(1)[0], 0);
        ++after;
        std::this_thread::yield();
    }
    EXPECT_EQ(heard, kFrames);
    EXPECT_EQ(waiting.get(), 0);
}

class SoundConversionTest : public SoundTest {
protected:
    SoundConversionTest() { device = DeviceFormat{44100, 1}; }
};

TEST_F(SoundConversionTest, DoublesTheRateAtTheSameLevelAndFoldsStereoToMono) {
    constexpr size_t kFrames = 200;
    std::vector<int> frames;
    for (size_t i = 0; i < kFrames; ++i) frames.insert(frames.end(), {100, 300});
    const int sound = Load(Make(2, kRate, 16, frames));
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    const std::vector<int16_t> out = Render(2 * kFrames + 10);
    // Twice as many frames, then silence; away from the two ends (where the
    // filter meets the silence around the sound) exactly the average.
    constexpr size_t kEdge = 64;
    for (size_t i = kEdge; i < 2 * kFrames - kEdge; ++i) ASSERT_EQ(out[i], 200) << "frame " << i;
    EXPECT_NE(out[2 * kFrames - 1], 0);
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 2 * kFrames, out.end()), std::vector<int16_t>(10, 0));
}

class MonoSourceTest : public SoundTest {
protected:
    MonoSourceTest() { device = DeviceFormat{kRate, 2}; }
};

TEST_F(MonoSourceTest, SpreadsMonoToBothChannelsAndWidensEightBits) {
    const int sound = Load(Make(1, kRate, 8, {128 + 10, 128 - 10}));
    ASSERT_EQ(KitPlaySound(sound, KitPlayOnce, 1), 0);
    EXPECT_EQ(Render(2), (std::vector<int16_t>{2560, 2560, -2560, -2560}));
}

class NoDeviceTest : public KitTest {
protected:
    NoDeviceTest() { devicePresent = false; }
};

TEST_F(NoDeviceTest, InitialisesButEverySoundCallFails) {
    InstallWaveResource(kSoundId, Make(1, kRate, 16, {1, 2}));
    EXPECT_EQ(KitLoadSound(MAKEINTRESOURCE(kSoundId), "WAVE", 1), -1);
    EXPECT_EQ(KitPlaySound(0, KitPlayOnce, 1), -1);
    WriteFile("bgm.mp3", Make(1, kRate, 16, {1, 2}));
    EXPECT_EQ(KitPlayMusic("bgm.mp3", KitPlayLoop), -1);
}

}  // namespace
