// The game's start-up for the benchmarks, without the frame loop.
#include "game_setup.h"

#include <cstdio>

#include "app/main_window.h"
#include "audio/game_audio.h"
#include "graphics/graphics_device.h"
#include "kit_test_hooks.h"
#include "output_capture.h"

namespace {

constexpr OutputFormat kDeviceFormat{44100, 2};

bool Failed(const char* step) {
    std::fprintf(stderr, "benchmark start-up: %s failed\n", step);
    return false;
}

}  // namespace

bool StartGameForBenchmark() {
    if (!RegisterMainWindowClass()) return Failed("window class");
    g_hWnd = CreateMainWindow();
    if (!InitGraphics()) return Failed("graphics");
    CreateSpriteBatch();
    CaptureSetDevice(true, kDeviceFormat);
    KitTestSetManualWorker(true);
    if (!InitAudio(g_hWnd)) return Failed("audio kit");
    if (g_landingSound < 0) return Failed("landing sound");
    return true;
}
