// The frame schedule on the fake millisecond clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/frame_clock.h"
#include "fake_host.h"

namespace {

// Polls the schedule the way the loop does, for `durationMs` of fake time at
// 1 ms steps, and returns the clock reading of every frame rendered.
std::vector<uint32_t> RunSchedule(uint32_t durationMs) {
    std::vector<uint32_t> frames;
    const uint32_t end = fake_host::Clock() + durationMs;
    while (static_cast<int32_t>(end - fake_host::Clock()) > 0) {
        if (IsFrameDue()) {
            frames.push_back(fake_host::Clock());
            AdvanceFrameSchedule();
        } else {
            fake_host::AdvanceClock(1);
        }
    }
    return frames;
}

// Frames rendered back to back at the current reading of the clock.
int DrainDueFrames() {
    int frames = 0;
    while (IsFrameDue()) {
        AdvanceFrameSchedule();
        ++frames;
    }
    return frames;
}

class FrameClockTest : public ::testing::Test {
  protected:
    void SetUp() override { fake_host::Reset(); }
};

}  // namespace

TEST_F(FrameClockTest, ThreeFramesTakeFiftyMillisecondsOnAverage) {
    StartFrameClock();
    const std::vector<uint32_t> frames = RunSchedule(60'000);
    ASSERT_EQ(frames.size(), 3600u);
    for (size_t i = 3; i < frames.size(); i += 3) ASSERT_EQ(frames[i] - frames[i - 3], 50u) << "frame " << i;
}

TEST_F(FrameClockTest, AStallIsCaughtUpFrameByFrameAndTheScheduleKeepsItsPhase) {
    StartFrameClock();
    const uint32_t start = fake_host::Clock();
    ASSERT_EQ(DrainDueFrames(), 1);  // the first frame is due at once
    fake_host::AdvanceClock(100);
    EXPECT_EQ(DrainDueFrames(), 6);  // due at 16.7, 33.3, 50, 66.7, 83.3, 100
    // Not re-based on the stall: the next frame is due at 116.7 ms.
    fake_host::AdvanceClock(16);
    EXPECT_FALSE(IsFrameDue());
    fake_host::AdvanceClock(1);
    EXPECT_TRUE(IsFrameDue());
    EXPECT_EQ(fake_host::Clock() - start, 117u);
}

TEST_F(FrameClockTest, StallsUpToASecondAreCaughtUpLongerOnesResynchronise) {
    struct Case {
        uint32_t stallMs;
        int framesAfterStall;
    };
    for (const Case& c : {Case{1000, 60}, Case{1100, 1}, Case{5000, 1}, Case{3'600'000, 1}}) {
        fake_host::Reset();
        StartFrameClock();
        ASSERT_EQ(DrainDueFrames(), 1);
        fake_host::AdvanceClock(c.stallMs);
        EXPECT_EQ(DrainDueFrames(), c.framesAfterStall) << c.stallMs << " ms stall";
        // Either way the last frame was due now, and the next one is a
        // period later.
        fake_host::AdvanceClock(16);
        EXPECT_FALSE(IsFrameDue()) << c.stallMs << " ms stall";
        fake_host::AdvanceClock(1);
        EXPECT_EQ(DrainDueFrames(), 1) << c.stallMs << " ms stall";
    }
}

TEST_F(FrameClockTest, TheScheduleRunsOnAcrossTheClockWrapping) {
    fake_host::Reset(0xFFFFFFFFu - 500);  // 49.7 days of uptime, half a second before the wrap
    StartFrameClock();
    const std::vector<uint32_t> frames = RunSchedule(2000);
    EXPECT_EQ(frames.size(), 120u);
    for (size_t i = 3; i < frames.size(); i += 3)
        EXPECT_EQ(static_cast<uint32_t>(frames[i] - frames[i - 3]), 50u) << "frame " << i;
}
