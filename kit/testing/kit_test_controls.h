// Controls for driving the kit step by step. Only tests and benchmarks link
// them (the audio_kit_capture variant and audio_kit_test_reset in
// kit/CMakeLists.txt); the game's kit has none of this.
#pragma once

#include <cstdint>

namespace kit_test {

// How the capture device of the next KitInit behaves: present false is a
// machine without an audio device; otherwise it grants this rate and channel
// count. Call before KitInit. (audio_kit_capture)
void SetDevice(bool present, int sampleRate, int channels);

// Pulls `frames` frames into `out` exactly as a device callback would (the
// pull takes the kit's lock). Returns the frames written: 0 when no device
// was opened, or while the device is away. Allocates nothing.
// (audio_kit_capture)
int PullDevice(int16_t* out, int frames);

// One worker pass, exactly as the worker thread would run it; with the
// capture variant no thread runs, so nothing happens between a test's own
// passes and pulls. (audio_kit_capture)
void RunWorkerPass();

// The capture device goes away, as when its sound server ends: pulls give
// nothing and the kit's next worker pass finds it lost; until ReturnDevice,
// every reopen finds no device. (audio_kit_capture)
void LoseDevice();
// The device is there again for the next reopen. (audio_kit_capture)
void ReturnDevice();
// How many times the kit has tried to reopen the device since SetDevice.
// (audio_kit_capture)
int ReopenTries();

// Runs the oldest try at reopening that the worker has asked for and not yet
// had run, as the reopening thread would; false when there is none. Every
// ask is kept, so a second ask while one waits shows. (audio_kit_capture)
bool RunReopenAttempt();

// Back to the state before KitInit: every sound and the music released,
// window forgotten, play serials from the start, so the next test starts
// clean. A worker thread, where there is one, keeps running over the empty
// state. (audio_kit_capture, audio_kit_test_reset)
void ResetKit();

}  // namespace kit_test
