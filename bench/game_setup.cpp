// The game's start-up for the benchmarks, without the frame loop.
#include "game_setup.h"

#include <cstdio>

#include "app/main_window.h"
#include "audio/game_audio.h"
#include "graphics/graphics_device.h"
#include "kit_test_controls.h"

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;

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
    kit_test::SetDevice(true, kDeviceRate, kDeviceChannels);
    if (!InitAudio(g_hWnd)) return Failed("audio kit");
    if (g_landingSound < 0) return Failed("landing sound");
    return true;
}
