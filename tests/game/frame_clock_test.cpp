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
    void SetUp() override { null_host::ResetMachineAndClock(); }
};

}  // namespace

TEST_F(FrameClockTest, ThreeFramesTakeFiftyMillisecondsOnAverage) {
    StartFrameClock();
    const std::vector<int> frames = RunSchedule(60'000);
    ASSERT_EQ(frames.size(), 3600u);
    for (size_t i = 3; i < frames.size(); i += 3) ASSERT_EQ(frames[i] - frames[i - 3], 50) << "frame " << i;
}

// The first frame is due at 0 and the next at 16 2/3 ms. A stall of S ms
// leaves the loop S - 16 2/3 ms behind that next frame: up to a second behind,
// every frame due meanwhile is rendered back to back and the schedule keeps its
// phase (not re-based on the stall); further behind (from S = 1017), the
// backlog is dropped and the schedule starts again with a frame now.
TEST_F(FrameClockTest, StallsUpToASecondAreCaughtUpLongerOnesResynchronise) {
    struct Case {
        uint32_t stallMs;
        int framesAfterStall;    // rendered at once when the stall ends
        uint32_t nextFrameInMs;  // then the next is due this much later, on a whole millisecond
    };
    const Case cases[] = {
        {100, 6, 17},    // due at 16.7, 33.3, 50, 66.7, 83.3 and 100; the next at 116.7
        {1000, 60, 17},  // frames 1 to 60; frame 61 at 1016.7
        {1016, 60, 1},   // 999.3 ms behind: caught up to frame 60; frame 61 at 1016.7
        {1017, 1, 17},   // 1000.3 ms behind: one frame now, the next a period later
        {1100, 1, 17},
        {5000, 1, 17},
        {3'600'000, 1, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stallMs << " ms stall");
        null_host::ResetMachineAndClock();
        StartFrameClock();
        const uint32_t start = null_host::Clock();
        ASSERT_EQ(DrainDueFrames(), 1);  // the first frame is due at once
        null_host::AdvanceClock(c.stallMs);
        EXPECT_EQ(DrainDueFrames(), c.framesAfterStall);
        null_host::AdvanceClock(c.nextFrameInMs - 1);
        EXPECT_FALSE(IsFrameDue()) << "at " << null_host::Clock() - start << " ms";
        null_host::AdvanceClock(1);
        EXPECT_EQ(DrainDueFrames(), 1) << "at " << null_host::Clock() - start << " ms";
    }
}

// The millisecond count wraps to 0 after 2^32 - 1 (49.7 days of uptime); the
// frames keep their times whether the run starts far from the wrap, half a
// second before it, on its last millisecond or on its first.
TEST_F(FrameClockTest, FramesAreDueOnTheirMillisecondsAcrossTheClockWrapping) {
    for (uint32_t startMs : {1000u, 0xFFFFFFFFu - 500, 0xFFFFFFFFu, 0u}) {
        null_host::ResetMachineAndClock(startMs);
        StartFrameClock();
        EXPECT_EQ(RunSchedule(2000), ExactSchedule(120)) << "clock at " << startMs << " ms when the run starts";
    }
}
