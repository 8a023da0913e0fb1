// The frame loop and the window procedure, on the fake clock and queue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "app/frame_clock.h"
#include "app/frame_loop.h"
#include "app/main_window.h"
#include "game_fixture.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"

using namespace game_test;

namespace {

class FrameLoopTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(InitGraphics());
        CreateSpriteBatch();
        // Start from an empty queue and a painted window (a paint message
        // stays until the window is validated).
        ValidateRect(g_hWnd, nullptr);
        MSG stale;
        for (int i = 0; i < 100 && PeekMessage(&stale, nullptr, 0, 0, PM_REMOVE); ++i) {
        }
        StartFrameClock();
    }

    // Runs the loop pass by pass; after each of its sleeps, asks `stop`
    // (given how many sleeps there have been) whether to end the run.
    static void RunLoopUntil(const std::function<bool(int sleepCount)>& stop) {
        int sleeps = 0;
        for (;;) {
            if (RunFrameLoopStep() == LoopStep::Sleep && stop(++sleeps)) return;
        }
    }
};

// A second window whose procedure notes the frame count at each message.
std::vector<int32_t> g_framesAtProbeMessages;
LRESULT CALLBACK ProbeWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        g_framesAtProbeMessages.push_back(g_frameCount);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND ProbeWindow() {
    static HWND probe = [] {
        WNDCLASSEX probeClass = {};
        probeClass.cbSize = sizeof(WNDCLASSEX);
        probeClass.lpfnWndProc = ProbeWndProc;
        probeClass.lpszClassName = "LoopProbe";
        RegisterClassEx(&probeClass);
        return CreateWindowEx(0, "LoopProbe", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }();
    return probe;
}

}  // namespace

TEST_F(FrameLoopTest, AfterAStallEveryDueFrameIsRenderedAndPresentedBackToBack) {
    struct Presented {
        uint32_t clock;
        int32_t frame;
    };
    std::vector<Presented> presented;
    null_host::SetPresentHook([&] { presented.push_back({null_host::Clock(), g_frameCount}); });
    const uint32_t start = null_host::Clock();
    RunLoopUntil([](int sleeps) {
        if (sleeps == 1) null_host::AdvanceClock(99);  // with the 1 ms slept: a 100 ms stall
        return sleeps == 2;
    });
    ASSERT_EQ(presented.size(), 7u);
    EXPECT_EQ(presented[0].clock, start);
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(presented[i].frame, i + 1);
        EXPECT_EQ(presented[i].clock, start + 100) << "rendered without sleeping in between";
    }
}

TEST_F(FrameLoopTest, TheLoopSleepsBetweenFramesAtSixtyASecond) {
    uint32_t slept = 0;
    RunLoopUntil([&](int) { return ++slept == 1000; });
    EXPECT_EQ(g_frameCount, 60);  // frames due at 0 .. 983.3 ms
    EXPECT_EQ(null_host::PresentCount(), 60);
}

TEST_F(FrameLoopTest, WaitingMessagesAreDispatchedBeforeADueFrame) {
    g_framesAtProbeMessages.clear();
    for (int i = 0; i < 3; ++i) PostMessage(ProbeWindow(), WM_USER, 0, 0);
    RunLoopUntil([](int) { return true; });
    EXPECT_EQ(g_framesAtProbeMessages, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(g_frameCount, 1);
}

TEST_F(FrameLoopTest, AQuitMessageDoesNotEndTheLoop) {
    PostQuitMessage(0);
    RunLoopUntil([](int sleeps) { return sleeps == 100; });
    EXPECT_EQ(g_frameCount, 6);
}

TEST_F(GameTest, EscapePostsCloseAndOtherKeysDoNothing) {
    struct Case {
        WPARAM key;
        bool closes;
    };
    for (const Case& c : {Case{VK_ESCAPE, true}, Case{'X', false}, Case{VK_LEFT, false}, Case{'Q', false},
                          Case{0x0D, false}}) {
        EXPECT_EQ(MainWndProc(g_hWnd, WM_KEYDOWN, c.key, 1), 0);
        MSG posted;
        const bool any = PeekMessage(&posted, nullptr, 0, 0, PM_REMOVE) && posted.message != WM_PAINT;
        EXPECT_EQ(any, c.closes) << "key " << c.key;
        if (c.closes) {
            EXPECT_EQ(posted.message, static_cast<UINT>(WM_CLOSE));
            EXPECT_EQ(posted.hwnd, g_hWnd);
        }
    }
}

TEST_F(GameTest, PaintPresentsTheBackBufferAndValidatesTheWindow) {
    ASSERT_TRUE(InitGraphics());
    InvalidateRect(g_hWnd, nullptr, FALSE);
    EXPECT_EQ(MainWndProc(g_hWnd, WM_PAINT, 0, 0), 0);
    EXPECT_EQ(null_host::PresentCount(), 1);
    MSG next;
    EXPECT_FALSE(PeekMessage(&next, nullptr, 0, 0, PM_NOREMOVE));
}

// Ending the process: each case runs in a fresh child process.
class ShutdownTest : public FrameLoopTest {};

void ExitCheckReleased() {
    if (g_device || g_d3d) _exit(3);
}

TEST_F(ShutdownTest, DestroyReleasesTheDeviceAndExitsZero) {
    EXPECT_EXIT(
        {
            std::atexit(ExitCheckReleased);
            MainWndProc(g_hWnd, WM_DESTROY, 0, 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ShutdownTest, EscapeAndADesktopCloseBothEndTheProcessWithZero) {
    const HostEvent endings[] = {{HostEventKind::KeyDown, VK_ESCAPE}, {HostEventKind::CloseRequest, 0}};
    for (const HostEvent& ending : endings) {
        EXPECT_EXIT(
            {
                std::atexit(ExitCheckReleased);
                null_host::PushEvent(ending);
                RunFrameLoop();
            },
            ::testing::ExitedWithCode(0), "");
    }
}
