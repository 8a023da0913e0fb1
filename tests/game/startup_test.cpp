// Start-up order and its failure exits. WinMain registers the window class
// and never returns once running, so every case runs in a fresh child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "audio/game_audio.h"
#include "game_fixture.h"
#include "graphics/frame_composition.h"

using namespace game_test;

namespace {

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        null_host::ResetMachineAndClock();
        fake_kit::Reset();
        InstallFixtureResources();
    }
};

int RunWinMain() {
    char commandLine[] = "ignored --arguments";
    return WinMain(nullptr, nullptr, commandLine, SW_SHOWDEFAULT);
}

// Inside the child: ends it with 0 when every check held, else names the first
// failed one on standard error.
void Verdict(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "failed: %s\n", what.c_str());
    _exit(3);
}

std::string KitCallTrace() {
    std::string trace;
    for (const fake_kit::Call& call : fake_kit::Calls()) {
        trace += call.operation;
        for (long long n : call.numbers) trace += " " + std::to_string(n);
        if (!call.text.empty()) trace += " " + call.text;
        trace += ";";
    }
    return trace;
}

}  // namespace

TEST_F(StartupTest, FailuresEndWithTheirExitCodesAndOneLine) {
    struct Case {
        const char* name;
        void (*arrange)();
        int exitCode;
        const char* stderrLine;
    };
    // The host's reason comes through the error the stand-in leaves, on the
    // same line; a host that gives none leaves the line as it is.
    const Case cases[] = {
        {"no video",
         [] {
             null_host::SetHasVideo(false);
             null_host::SetFailureReason("no display to show the game on (SDL: No available video device)");
         },
         1,
         "^sprite-demo: cannot start the graphics: no display to show the game on \\(SDL: No available video "
         "device\\)\n$"},
        {"no video, no reason", [] { null_host::SetHasVideo(false); }, 1, "^sprite-demo: cannot start the graphics\n$"},
        {"display refused",
         [] {
             null_host::SetDisplayAvailable(false);
             null_host::SetFailureReason("the display refused a full-screen window (SDL: no xdg_wm_base)");
         },
         1,
         "^sprite-demo: cannot show the game full screen at 640 x 480: the display refused a full-screen window "
         "\\(SDL: no xdg_wm_base\\)\n$"},
        {"display refused, no reason", [] { null_host::SetDisplayAvailable(false); }, 1,
         "^sprite-demo: cannot show the game full screen at 640 x 480\n$"},
        {"error left from before start-up",
         [] {
             SetLastError(ERROR_DEVICE_NOT_AVAILABLE);
             null_host::SetFailureReason("a reason that is not this failure's");
             RegisterMainWindowClass();
         },
         1, "^sprite-demo: cannot register the window class\n$"},
        {"no audio kit", [] { fake_kit::SetInitResult(-1); }, 255, "^$"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                c.arrange();
                std::exit(RunWinMain());
            },
            ::testing::ExitedWithCode(c.exitCode), c.stderrLine)
            << c.name;
    }
}

TEST_F(StartupTest, StartsInOrderAndRendersTheFirstFrameAtOnce) {
    EXPECT_EXIT(
        {
            null_host::SetScreenSize(1024, 768);
            null_host::SetSleepHook([](uint32_t) {
                const std::string expected = "SetMainWindow " +
                                             std::to_string(reinterpret_cast<intptr_t>(g_hWnd)) +
                                             ";SetWindowless 1;Init;LoadSound 1 #1 WAVE;PlayMusic 3 bgm.mp3;";
                Verdict(KitCallTrace() == expected, "kit calls: " + KitCallTrace());
                Verdict(g_landingSound == 7, "landing sound handle kept");
                Verdict(!null_host::CursorVisible(), "cursor hidden");
                const null_host::WindowPlacement w = null_host::LastWindow();
                Verdict(w.x == 256 && w.y == 144 && w.width == 512 && w.height == 480, "window centred");
                Verdict(null_host::PresentCount() == 2, "painted once on showing, then the first frame");
                Verdict(g_frameCount == 1, "first frame due at once");
                _exit(0);
            });
            RunWinMain();
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST_F(StartupTest, TimeSpentStartingTheMusicIsCaughtUpWithoutDelay) {
    EXPECT_EXIT(
        {
            fake_kit::SetPlayMusicHook([] { null_host::AdvanceClock(200); });
            null_host::SetSleepHook([](uint32_t) {
                // Frames were due at 0, 16.7, ..., 200 ms: thirteen before the first sleep.
                Verdict(g_frameCount == 13, "frames before the first sleep: " + std::to_string(g_frameCount));
                _exit(0);
            });
            RunWinMain();
        },
        ::testing::ExitedWithCode(0), "^$");
}
