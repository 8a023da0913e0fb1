// The main loop: messages first, then a frame whenever one is due, else a
// 1 ms sleep. It never returns; the process ends when the window is destroyed.
#pragma once

[[noreturn]] void RunFrameLoop();
