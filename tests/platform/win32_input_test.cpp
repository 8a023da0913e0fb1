// Cursor count, key state and screen metrics, over the null host.
#include <gtest/gtest.h>
#include <windows.h>

#include "null_host.h"

namespace {

class HostBackedTest : public ::testing::Test {
  protected:
    void SetUp() override { null_host::ResetMachineAndClock(); }
};

TEST_F(HostBackedTest, ShowCursorCountsAndTellsTheHostOnlyWhenVisibilityChanges) {
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(null_host::CursorVisible());
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_FALSE(null_host::CursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(null_host::CursorVisible());
}

TEST_F(HostBackedTest, AsyncKeyStateHasTheHighBitWhileTheKeyIsDown) {
    null_host::SetKeyDown('H', true);
    EXPECT_LT(GetAsyncKeyState('H'), 0);
    EXPECT_EQ(GetAsyncKeyState('H') & 0x8000, 0x8000);
    EXPECT_EQ(GetAsyncKeyState('L'), 0);
    null_host::SetKeyDown('H', false);
    EXPECT_EQ(GetAsyncKeyState('H'), 0);
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(0x1000), 0);
}

TEST_F(HostBackedTest, ScreenMetricsComeFromTheHost) {
    null_host::SetScreenSize(1920, 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

// The standard arrow is one shared cursor; no other cursor exists, and the
// game's own module holds none.
TEST_F(HostBackedTest, LoadCursorGivesTheOneArrowAndNothingElse) {
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow) << "a shared cursor is the same handle every time";
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(32513)), nullptr) << "the text cursor";
    EXPECT_EQ(LoadCursor(nullptr, "IDC_ARROW"), nullptr) << "a name, not the id";
    int module = 0;
    EXPECT_EQ(LoadCursor(reinterpret_cast<HINSTANCE>(&module), IDC_ARROW), nullptr) << "from the game's module";
}

}  // namespace
