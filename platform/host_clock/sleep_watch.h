// Lets HostSleep watch one file descriptor while it sleeps, so that the SDL
// host learns whether its display connection got input without a system
// call of its own: the 1 ms loop then makes one call per pass, not two.
#pragma once

// Called by the SDL host once its display connection is known (-1: none).
void WatchDuringSleeps(int descriptor);

enum class SleepVerdict {
    Unknown,  // no sleep since the last question, or nothing watched
    NoInput,  // the last sleep ended with nothing to read
    Input,    // something came to read during the last sleep
};

// Called by the SDL host before pumping: what the last HostSleep saw, once.
SleepVerdict TakeLastSleepVerdict();
