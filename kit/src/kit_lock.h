// The kit's one lock. Every kit operation, every worker pass and every device
// pull takes it, so the sound bank, the music stream and the mixer never need
// locks of their own.
#pragma once

#include <mutex>

// Lives for the whole process and is never destroyed, so a device thread that
// is still pulling while the process exits never touches a dead mutex.
std::mutex& KitLock();
