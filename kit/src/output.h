// The kit's sound device, a link-time variant: SDL2 audio on Linux
// (output_sdl.cpp), the system's shared audio engine on Windows
// (output_wasapi.cpp), Web Audio in a web page (output_web.cpp), and a
// capture device that only tests link (kit/testing/output_capture.cpp). A
// new backend defines OutputState, OutputOpen, OutputLost and OutputReopen
// in one file and is named in kit/CMakeLists.txt. The backend moves samples
// and says when its device went away; the mixer decides everything, and the
// kit decides when to reopen (output_reopen.h).
#pragma once

#include <cstdint>

namespace kit {

// What the device plays: interleaved signed 16-bit frames.
struct OutputFormat {
    int sampleRate;
    int channels;
};

// Fills frames * channels samples, taking the kit's lock itself. Runs on the
// backend's own thread: SDL's device callback, or the Windows output's refill
// thread each time the audio engine signals it has taken a period (the web
// output: the page's thread, when the audio graph hands a block back; the
// capture device: the test's thread, when the test pulls).
using OutputPull = void (*)(int16_t* samples, int frames);

// The backend's own state, defined in its one file. KitState owns it; the
// backend's thread is handed the same pointer and keeps to what the backend's
// file says it may touch without the kit's lock.
struct OutputState;

// Opens the device at the format it prefers near `wanted`, stores what it
// granted and returns the backend's state. Called once by KitInit with the
// kit's lock held. Null when there is no usable device; the kit then runs
// without sound.
OutputState* OutputOpen(const OutputFormat& wanted, OutputFormat* granted, OutputPull pull);

// Whether the device went away since it was last opened (its sound server
// ended or restarted, it was unplugged): nothing pulls until OutputReopen
// brings it back. Called by the worker on each pass with the kit's lock held,
// and never while the kit is reopening; cheap, never blocks.
bool OutputLost(OutputState* output);

// Lets go of what is left of the lost device and opens the default device
// once more, at the format OutputOpen granted (the mixer and the loaded sounds
// stay at it). True when it plays again: its pulls then wait for the kit's
// lock. Called only by the kit's reopening thread (output_reopen.h; in a web
// page, by the page's thread between worker passes), without the lock, one
// call at a time. May block for as long as the system takes to
// answer: a sound server that takes the connection and never answers keeps
// SDL's open waiting for libpulse's 30 s.
bool OutputReopen(OutputState* output);

}  // namespace kit
