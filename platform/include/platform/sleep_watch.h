// The real clock's watch over one file descriptor while HostSleep sleeps
// (platform/host_clock), so that a display server learns whether its
// connection got input without a system call of its own: the 1 ms loop then
// makes one call per pass, not two. Only the real clock has it: the SDL
// host's machines and the floor tool link that clock.
#pragma once

// Called by the SDL host's X11 server (x11_connection.cpp) once its
// connection is attached, and with -1 while an upload's answer is due
// (nothing watched).
void WatchDuringSleeps(int descriptor);

enum class SleepVerdict {
    Unknown,  // no sleep since the last question, or nothing watched
    NoInput,  // the last sleep ended with nothing to read
    Input,    // something came to read during the last sleep
};

// Called by the X11 server before each event pump: what the last HostSleep
// saw, once.
SleepVerdict TakeLastSleepVerdict();
