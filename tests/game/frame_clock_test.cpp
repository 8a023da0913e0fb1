// The frame schedule on the fake millisecond clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/frame_clock.h"
#include "null_host.h"

namespace {

// Polls the schedule the way the loop does, for `durationMs` of fake time at
// 1 ms steps, and returns when each frame rendered was due, in milliseconds
// since the start as the test counts them (not as the clock reads).
std::vector<int> RunSchedule(int durationMs) {
    std::vector<int> frames;
    for (int elapsed = 0; elapsed < durationMs; ++elapsed) {
        while (IsFrameDue()) {
            frames.push_back(elapsed);
            AdvanceFrameSchedule();
        }
        null_host::AdvanceClock(1);
    }
    return frames;
}

// The schedule worked out here: frame n is due at the first whole
// millisecond at or after n * 1000 / 60.
std::vector<int> ExactSchedule(int frames) {
    std::vector<int> due;
    for (int n = 0; n < frames; ++n) due.push_back((n * 1000 + 59) / 60);
    return due;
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
    void SetUp() override { null_host::Reset(); }
};

}  // namespace

TEST_F(FrameClockTest, ThreeFramesTakeFiftyMillisecondsOnAverage) {
    StartFrameClock();
    const std::vector<int> frames = RunSchedule(60'000);
    ASSERT_EQ(frames.size(), 3600u);
    for (size_t i = 3; i < frames.size(); i += 3) ASSERT_EQ(frames[i] - frames[i - 3], 50) << "frame " << i;
}

TEST_F(FrameClockTest, AStallIsCaughtUpFrameByFrameAndTheScheduleKeepsItsPhase) {
    StartFrameClock();
    const uint32_t start = null_host::Clock();
    ASSERT_EQ(DrainDueFrames(), 1);  // the first frame is due at once
    null_host::AdvanceClock(100);
    EXPECT_EQ(DrainDueFrames(), 6);  // due at 16.7, 33.3, 50, 66.7, 83.3, 100
    // Not re-based on the stall: the next frame is due at 116.7 ms.
    null_host::AdvanceClock(16);
    EXPECT_FALSE(IsFrameDue());
    null_host::AdvanceClock(1);
    EXPECT_TRUE(IsFrameDue());
    EXPECT_EQ(null_host::Clock() - start, 117u);
}

TEST_F(FrameClockTest, StallsUpToASecondAreCaughtUpLongerOnesResynchronise) {
    struct Case {
        uint32_t stallMs;
        int framesAfterStall;
    };
    for (const Case& c : {Case{1000, 60}, Case{1100, 1}, Case{5000, 1}, Case{3'600'000, 1}}) {
        null_host::Reset();
        StartFrameClock();
        ASSERT_EQ(DrainDueFrames(), 1);
        null_host::AdvanceClock(c.stallMs);
        EXPECT_EQ(DrainDueFrames(), c.framesAfterStall) << c.stallMs << " ms stall";
        // Either way the last frame was due now, and the next one is a
        // period later.
        null_host::AdvanceClock(16);
        EXPECT_FALSE(IsFrameDue()) << c.stallMs << " ms stall";
        null_host::AdvanceClock(1);
        EXPECT_EQ(DrainDueFrames(), 1) << c.stallMs << " ms stall";
    }
}

// The millisecond count wraps to 0 after 2^32 - 1 (49.7 days of uptime); the
// frames keep their times whether the run starts far from the wrap, half a
// second before it, on its last millisecond or on its first.
TEST_F(FrameClockTest, FramesAreDueOnTheirMillisecondsAcrossTheClockWrapping) {
    for (uint32_t startMs : {1000u, 0xFFFFFFFFu - 500, 0xFFFFFFFFu, 0u}) {
        null_host::Reset(startMs);
        StartFrameClock();
        EXPECT_EQ(RunSchedule(2000), ExactSchedule(120)) << "clock at " << startMs << " ms when the run starts";
    }
}
