// The main loop.
#include "app/frame_loop.h"

#include <windows.h>

#include "app/frame_clock.h"
#include "app/main_window.h"
#include "graphics/frame_composition.h"

LoopStep RunFrameLoopStep() {
    MSG message;
    if (PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        // A quit message is fetched and dropped: only the window's
        // destruction ends the program.
        if (GetMessage(&message, nullptr, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
        return LoopStep::Message;
    }
    if (IsFrameDue()) {
        RenderFrame();
        AdvanceFrameSchedule();
        InvalidateRect(g_hWnd, nullptr, FALSE);  // the paint message presents it
        return LoopStep::Frame;
    }
    Sleep(1);
    return LoopStep::Sleep;
}

void RunFrameLoop() {
    for (;;) RunFrameLoopStep();
}
