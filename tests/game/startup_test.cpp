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
        null_host::Reset();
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
    const Case cases[] = {
        {"no video", [] { null_host::SetHasVideo(false); }, 1, "^sprite-demo: cannot start Direct3D 9"},
        {"no display", [] { null_host::SetDisplayAvailable(false); }, 1,
         "^sprite-demo: cannot create the 640 x 480 full-screen Direct3D device\n$"},
        {"class taken", [] { RegisterMainWindowClass(); }, 1, "^sprite-demo: cannot register the window class\n$"},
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
