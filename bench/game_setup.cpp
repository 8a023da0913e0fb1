// The game's start-up for the benchmarks, without the frame loop.
#include "game_setup.h"

#include <cstdio>
#include <windows.h>

#include "app/game_startup.h"
#include "audio/game_audio.h"
#include "kit_test_controls.h"
#include "null_host.h"

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
// The game's own size: the benchmarks measure no scaling to another screen.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

}  // namespace

bool StartGameForBenchmark() {
    kit_test::SetDevice(true, kDeviceRate, kDeviceChannels);
    null_host::SetScreenSize(kScreenWidth, kScreenHeight);
    null_host::SetRecordsFrames(false);
    int exitCode = 0;
    if (!StartGame(nullptr, SW_SHOWDEFAULT, &exitCode)) {
        std::fprintf(stderr, "benchmark start-up failed with exit code %d\n", exitCode);
        return false;
    }
    if (g_landingSound < 0) {
        std::fprintf(stderr, "benchmark start-up: no landing sound\n");
        return false;
    }
    return true;
}
