// A window whose procedure records every message it gets, for the Win32
// window and message-queue tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

struct RecordedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What the recording procedure has seen and how it answers; reset by the
// fixture before every test.
struct RecordingState {
    std::vector<RecordedMessage> received;
    LRESULT createResult = 0;     // the answer to WM_CREATE
    bool validateOnPaint = true;  // as the game's paint handler does
};
RecordingState& Recording();

class RecordingWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A window of the recording class; destroyed after the test.
    HWND Create(DWORD style = WS_POPUP | WS_VISIBLE);
    // How many messages with this code the procedure has received.
    static int CountOf(UINT message);
    // Removes every waiting message; returns how many came out (a window
    // left invalid would never stop, so it gives up after a bound).
    static int DrainQueue();

  private:
    std::vector<HWND> created_;
};
