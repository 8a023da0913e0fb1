// The main loop: messages first, then a frame whenever one is due, else a
// 1 ms sleep. It never returns; the process ends when the window is destroyed.
#pragma once

// What one pass of the loop did.
enum class LoopStep { Message, Frame, Sleep };

// One pass: fetches and dispatches a waiting message; else, when a frame is
// due, renders it, moves the schedule on and invalidates the window (the
// paint message presents it); else sleeps 1 ms. Called by RunFrameLoop, and
// by the tests and benchmarks that drive the loop pass by pass.
LoopStep RunFrameLoopStep();

// Repeats RunFrameLoopStep for ever. Called by WinMain once start-up is done.
[[noreturn]] void RunFrameLoop();
