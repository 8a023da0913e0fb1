// Nothing is allocated per frame: the real frame loop, the game, the software
// device and the real kit (mixer, sound bank, MP3 music stream) run for many
// frames of walking, jumping and landing after start-up, and the heap is not
// touched once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "allocation_counter.h"
#include "app/frame_loop.h"
#include "app/game_startup.h"
#include "audio/game_audio.h"
#include "null_host.h"
#include "kit_test_controls.h"

namespace {

constexpr int kKeyH = 0x48;
constexpr int kKeyL = 0x4C;
constexpr int kKeyX = 0x58;
constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kFramesPerSecond = 60;
constexpr int kDeviceFramesPerGameFrame = kDeviceRate / kFramesPerSecond;
constexpr int kWarmUpFrames = 2 * kFramesPerSecond;
constexpr int kMeasuredFrames = 20 * kFramesPerSecond;

// What the player does, a stretch of frames at a time: every mode, and many
// landings (each one starts the landing sound).
struct Stretch {
    int frames;
    bool left, right, jump;
};
constexpr Stretch kScript[] = {
    {90, false, true, false},  // walk right
    {120, false, true, true},  // run-jumps to the right
    {30, false, false, false}, // stand
    {90, true, false, false},  // walk left
    {120, true, false, true},  // run-jumps to the left
    {60, false, false, true},  // jumps on the spot
};

void HoldKeysFor(int frame) {
    int total = 0;
    for (const Stretch& s : kScript) total += s.frames;
    int at = frame % total;
    for (const Stretch& s : kScript) {
        if (at < s.frames) {
            null_host::SetKeyDown(kKeyH, s.left);
            null_host::SetKeyDown(kKeyL, s.right);
            null_host::SetKeyDown(kKeyX, s.jump);
            return;
        }
        at -= s.frames;
    }
}

class FrameAllocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        null_host::ResetMachineAndClock();
        // The music file is looked up in the working directory, as the game does.
        workdir_ = std::filesystem::temp_directory_path() / ("frame-allocation-" + std::to_string(getpid()));
        std::filesystem::create_directories(workdir_);
        std::filesystem::copy_file(PERF_MUSIC_MP3, workdir_ / "bgm.mp3",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(chdir(workdir_.c_str()), 0);

        kit_test::SetDevice(true, kDeviceRate, kDeviceChannels);
        int exitCode = 0;
        ASSERT_TRUE(StartGame(nullptr, SW_SHOWDEFAULT, &exitCode)) << "exit code " << exitCode;
        ASSERT_GE(g_landingSound, 0);
    }

    void TearDown() override {
        null_host::SetPresentHook(nullptr);
        kit_test::ResetKit();
        std::filesystem::remove_all(workdir_);
    }

    std::filesystem::path workdir_;
};

TEST_F(FrameAllocationTest, FramesAfterStartUpAllocateNothing) {
    std::vector<int16_t> deviceBuffer(static_cast<size_t>(kDeviceFramesPerGameFrame) * kDeviceChannels);
    int frames = 0;
    bool musicSounded = false;
    // Each presented frame: the kit's worker pass and one frame's worth of
    // device pull, as the worker thread and the device would do meanwhile.
    null_host::SetPresentHook([&] {
        kit_test::RunWorkerPass();
        kit_test::PullDevice(deviceBuffer.data(), kDeviceFramesPerGameFrame);
        for (int16_t sample : deviceBuffer) musicSounded = musicSounded || sample != 0;
        ++frames;
        HoldKeysFor(frames);
        if (frames == kWarmUpFrames) allocation_counter::Start();
    });
    while (frames < kWarmUpFrames + kMeasuredFrames) RunFrameLoopStep();
    allocation_counter::Stop();

    EXPECT_EQ(allocation_counter::Count(), 0u) << "over " << kMeasuredFrames << " frames";
    EXPECT_TRUE(musicSounded) << "the music never played, so the stream was not exercised";
}

// Where the counter test's blocks escape to, so the compiler cannot elide
// an allocation paired with its release.
void* volatile g_escaped = nullptr;

// The counter itself: without it the test above proves nothing.
TEST(AllocationCounterTest, CountsNewMallocAndVectorGrowthButNotWhilePaused) {
    allocation_counter::Start();
    {
        auto* number = new int(1);
        g_escaped = number;
        delete number;
        void* block = std::malloc(16);
        g_escaped = block;
        std::free(block);
        std::vector<int> grown(100);
        g_escaped = grown.data();
        {
            allocation_counter::Paused paused;
            std::vector<int> ignored(100);
            g_escaped = ignored.data();
        }
    }
    allocation_counter::Stop();
    EXPECT_EQ(allocation_counter::Count(), 3u);
}

}  // namespace
