// The message queue: order, PM_NOREMOVE, WM_PAINT synthesis, WM_QUIT,
// waiting, and host events turned into messages.
#include "null_host.h"
#include "recording_window.h"

namespace {

using MessageQueueTest = RecordingWindowTest;

TEST_F(MessageQueueTest, PostedMessagesComeOutInOrderAndNoRemoveLeavesThemThere) {
    HWND window = Create(WS_POPUP);
    PostMessage(window, WM_KEYDOWN, 'A', 1);
    PostMessage(window, WM_KEYDOWN, 'B', 1);
    MSG msg;
    for (int peek = 0; peek < 2; ++peek) {
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
    }
    for (WPARAM expected : {WPARAM{'A'}, WPARAM{'B'}}) {
        ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.hwnd, window);
        EXPECT_EQ(msg.wParam, expected);
    }
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, PaintComesOnlyWhenTheQueueIsEmptyAndUntilValidated) {
    Recording().validateOnPaint = false;
    HWND window = Create(WS_POPUP | WS_VISIBLE);
    PostMessage(window, WM_KEYDOWN, 'A', 1);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    // Removing a paint message does not validate the window.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
        EXPECT_EQ(msg.hwnd, window);
    }
    ValidateRect(window, nullptr);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    InvalidateRect(window, nullptr, FALSE);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
}

TEST_F(MessageQueueTest, DispatchRunsTheProcedureAndTranslatePostsNothing) {
    HWND window = Create(WS_POPUP);
    PostMessage(window, WM_KEYDOWN, 'Q', 1);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ASSERT_EQ(CountOf(WM_KEYDOWN), 1);
    EXPECT_EQ(Recording().received.back().wParam, static_cast<WPARAM>('Q'));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, QuitMakesGetMessageReturnZeroAfterThePostedMessages) {
    HWND window = Create(WS_POPUP);
    PostQuitMessage(3);
    PostMessage(window, WM_KEYDOWN, 'A', 1);
    MSG msg;
    EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, GetMessageSleepsOneMillisecondAtATimeUntilSomethingArrives) {
    HWND window = Create(WS_POPUP);
    int sleeps = 0;
    null_host::SetSleepHook([&](uint32_t slept) {
        EXPECT_EQ(slept, 1u);
        if (++sleeps == 3) PostMessage(window, WM_KEYDOWN, 'L', 1);
    });
    const uint32_t before = null_host::Clock();
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('L'));
    EXPECT_EQ(null_host::Clock() - before, 3u);
}

TEST_F(MessageQueueTest, HostEventsBecomeMessagesForTheGameWindow) {
    HWND window = Create(WS_POPUP);
    null_host::PushEvent({HostEventKind::KeyDown, VK_ESCAPE});
    null_host::PushEvent({HostEventKind::KeyUp, 'X'});
    null_host::PushEvent({HostEventKind::CloseRequest, 0});
    struct Expected {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Expected expected[] = {
        {WM_KEYDOWN, VK_ESCAPE, 1},
        {WM_KEYUP, 'X', 1},
        {WM_CLOSE, 0, 0},
    };
    for (const Expected& want : expected) {
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, window);
        EXPECT_EQ(msg.message, want.message);
        EXPECT_EQ(msg.wParam, want.wParam);
        EXPECT_EQ(msg.lParam & 0xFFFF, want.lParam);
    }
}

TEST_F(MessageQueueTest, HostCloseRequestEndsInDestroyThroughTheDefaultProcedure) {
    Create(WS_POPUP);
    null_host::PushEvent({HostEventKind::CloseRequest, 0});
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    DispatchMessage(&msg);
    EXPECT_EQ(CountOf(WM_DESTROY), 1);
}

TEST_F(MessageQueueTest, HostEventsWithNoWindowAreDropped) {
    null_host::PushEvent({HostEventKind::KeyDown, 'A'});
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    Create(WS_POPUP);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
