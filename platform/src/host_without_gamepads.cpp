// host_gamepad.h for a machine with no pads: XInput's DLL counts as missing.
#include "platform/host_gamepad.h"

bool HostStartGamepads() { return false; }

bool HostReadGamepad(int, HostGamepad*) { return false; }
