// The kit's state, in one place: everything the six operations, the worker and
// the device pull share is a member of KitState, and the only way to reach it
// is a KitAccess, which holds the kit's one lock for as long as it lives.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>

#include "kit_system.h"
#include "mixer.h"
#include "music_stream.h"
#include "output.h"
#include "sound_bank.h"

namespace kit {

struct KitState {
    HWND window = nullptr;   // from KitSetMainWindow; the kit never touches it beyond start-up
    bool started = false;    // KitInit has run
    bool hasDevice = false;  // false: every sound call returns -1
    SystemState system;      // the platform's start-up, written once by KitInit
    OutputState* output = nullptr;  // the sound backend's, made by OutputOpen; null without a device
    // The device went away: nothing pulls and sounds are refused until a
    // reopen brings it back (output_reopen.h).
    bool outputLost = false;
    bool reopenAsked = false;   // a try is asked for, or under way on the reopening thread
    int passesUntilReopen = 0;  // worker passes before the next try may be asked for
    MixerState mixer;
    SoundBank sounds;
    std::unique_ptr<MusicStream> music;  // null when no music plays
};

// Taking one waits while another thread (a kit call, the worker, the device
// pull) holds the lock. The state lives for the whole process and is never
// destroyed, so a device thread still pulling while the process exits never
// touches a dead object.
class KitAccess {
public:
    KitAccess();
    KitAccess(const KitAccess&) = delete;
    KitAccess& operator=(const KitAccess&) = delete;

    KitState& operator*() const { return *state_; }
    KitState* operator->() const { return state_; }

    // Gives the lock up until the worker's next pass has ended (or one worker
    // period has gone by), then takes it again. For calls of play type 0.
    void WaitForWorkerPass();

private:
    std::unique_lock<std::mutex> lock_;
    KitState* state_;
};

// Called by the worker after every pass, without the lock.
void NotifyWorkerPassDone();

}  // namespace kit
