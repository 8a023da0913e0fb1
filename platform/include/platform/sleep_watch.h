// The real clock's watch over one file descriptor while HostSleep sleeps
// (platform/host_clock), so that a display server learns whether its
// connection got input without a system call of its own: the 1 ms loop then
// makes one call per pass, not two. Only the real clock has it: the SDL
// host's machines and the floor tool link that clock.
#pragma once

// Called by the SDL host's X11 server (x11_connection.cpp) once its
// connection is attached, and with -1 while an upload's answer is due
// (nothing watched); by its Wayland server once connected.
void WatchDuringSleeps(int descriptor);

// Called by the X11 and Wayland servers before each event pump: whether
// `descriptor` (the watched one) may have something to read: what the last
// HostSleep saw, once and without a system call, else asked of the
// descriptor itself.
bool DescriptorMayHaveInput(int descriptor);
