// The entry point: start-up, then the frame loop for the life of the process.
#include <windows.h>

#include "app/frame_loop.h"
#include "app/game_startup.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    int exitCode = 0;
    if (!StartGame(hInstance, nCmdShow, &exitCode)) return exitCode;
    RunFrameLoop();
}
