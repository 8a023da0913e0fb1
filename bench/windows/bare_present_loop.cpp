// The floors under the game's CPU on Windows: the game brought up by its own
// start-up, with the kit's capture variant in place of the kit (no device and
// no threads: nothing sounds, and the system start-up still sets the finest
// timer period), and the game's frame schedule driven by a loop of its own.
// "clear" only clears and presents each frame: what Direct3D costs with
// nothing drawn. "frame" composes and presents the game's own frame: what the
// drawing adds. The game beyond "frame" is its sound and its message-driven
// loop.
//
// Usage: bare_present_loop SECONDS clear|frame     prints "frames N" and exits
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/frame_clock.h"
#include "app/game_startup.h"
#include "graphics/frame_composition.h"
#include "graphics/graphics_device.h"

namespace {

constexpr D3DCOLOR kClearColor = 0xFF000000;
constexpr double kMsPerSecond = 1000.0;

void ClearAndPresent() {
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColor, 1.0f, 0);
    g_device->BeginScene();
    g_device->EndScene();
    g_device->Present(nullptr, nullptr, nullptr, nullptr);
}

void ComposeAndPresent() {
    RenderFrame();
    PresentFrame();
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 2 ? std::atof(argv[1]) : 0.0;
    const bool clearOnly = argc > 2 && std::strcmp(argv[2], "clear") == 0;
    if (seconds <= 0 || (!clearOnly && std::strcmp(argv[2], "frame") != 0)) {
        std::fprintf(stderr, "usage: bare_present_loop SECONDS clear|frame\n");
        return EXIT_FAILURE;
    }
    int exitCode = 0;
    if (!StartGame(GetModuleHandleA(nullptr), SW_SHOWDEFAULT, &exitCode)) return exitCode;
    void (*presentOneFrame)() = clearOnly ? ClearAndPresent : ComposeAndPresent;

    const DWORD runMs = static_cast<DWORD>(seconds * kMsPerSecond);
    const DWORD start = timeGetTime();
    int frames = 0;
    StartFrameClock();
    MSG message;
    while (timeGetTime() - start < runMs) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (IsFrameDue()) {
            presentOneFrame();
            AdvanceFrameSchedule();
            ++frames;
        } else {
            Sleep(1);
        }
    }
    std::printf("frames %d\n", frames);
    std::fflush(stdout);
    // The window procedure would end the process on the window's
    // destruction; end it here the same way.
    ReleaseGraphics();
    return EXIT_SUCCESS;
}
