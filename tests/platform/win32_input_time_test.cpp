// Cursor count, key state, screen metrics, the clock and sleeps, over the
// fake host.
#include <gtest/gtest.h>
#include <mmsystem.h>
#include <windows.h>

#include "fake_host.h"

namespace {

class HostBackedTest : public ::testing::Test {
  protected:
    void SetUp() override { fake_host::Reset(); }
};

TEST_F(HostBackedTest, ShowCursorCountsAndTellsTheHostOnlyWhenVisibilityChanges) {
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(fake_host::CursorVisible());
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_FALSE(fake_host::CursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(fake_host::CursorVisible());
}

TEST_F(HostBackedTest, AsyncKeyStateHasTheHighBitWhileTheKeyIsDown) {
    fake_host::SetKeyDown('H', true);
    EXPECT_LT(GetAsyncKeyState('H'), 0);
    EXPECT_EQ(GetAsyncKeyState('H') & 0x8000, 0x8000);
    EXPECT_EQ(GetAsyncKeyState('L'), 0);
    fake_host::SetKeyDown('H', false);
    EXPECT_EQ(GetAsyncKeyState('H'), 0);
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(0x1000), 0);
}

TEST_F(HostBackedTest, ScreenMetricsComeFromTheHost) {
    fake_host::SetScreenSize(1920, 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), nullptr);
}

TEST_F(HostBackedTest, TimeGetTimeWrapsPastTwoToTheThirtyTwo) {
    fake_host::SetClock(0xFFFFFFFEu);
    const DWORD before = timeGetTime();
    Sleep(5);
    const DWORD after = timeGetTime();
    EXPECT_EQ(after, 3u);
    EXPECT_EQ(static_cast<DWORD>(after - before), 5u);
    EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
}

}  // namespace
