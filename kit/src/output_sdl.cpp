// Sound output on Linux through SDL2 audio.
//
// Threads: KitInit opens the device on the game's thread; from then on SDL's
// own audio thread runs DeviceCallback, which only hands SDL's buffer to the
// kit's pull (the mixer, under the kit's lock). The pull and the format are
// written before the device starts and only read after. When the device goes
// away, SDL's thread stops calling back and the device reads as stopped; the
// worker asks about that (OutputLost), and the kit's reopening thread closes
// it and opens the default device again (OutputReopen), never both at once.
//
// How a lost sound server shows through SDL 2.26: its PulseAudio backend (so
// also PipeWire's PulseAudio service) gives up the device when a write or the
// connection fails, and every open makes a connection of its own, so a reopen
// reaches a server started again on the same socket; a stream on the default
// device has no sink of its own, so the server itself moves it when the
// default device changes. Against an absent server an open fails in well
// under a millisecond; against one that takes the connection and never
// answers, it waits for libpulse's 30 s.
#include <SDL.h>
#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <mutex>

#include "output.h"

struct kit::OutputState {
    OutputPull pull;
    OutputFormat format;  // granted at the first open; every reopen asks for it
    SDL_AudioDeviceID device;  // 0 while none is open (a reopen that failed)
};

namespace {

// 512 frames at 44.1 kHz is under 12 ms a callback: a sound started by
// KitPlaySound is mixed at the next callback, well inside 25 ms.
constexpr Uint16 kCallbackFrames = 512;
constexpr int kBytesPerSample = 2;
// How long the process's exit waits for a reopen under way before SDL_Quit
// (the host's, run after ours) shuts SDL's audio down: a try takes a few
// tens of milliseconds (closing the lost device waits out SDL's thread);
// only one blocked on a server that never answers takes longer.
constexpr std::chrono::milliseconds kExitWaitForReopen{100};

// Held around every SDL audio call after the first open, so that the device
// is never asked about while it is being reopened, and neither happens once
// the process's exit has taken it for good.
std::timed_mutex g_sdlAudioCalls;

// The ALSA library reports every device it cannot open on standard error;
// a machine without a sound card is normal here and the kit plays silently.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// The sound server's client library (under SDL's audio) writes its warnings
// to stderr: a cookie file a read-only home cannot hold, an XDG_RUNTIME_DIR
// of another user after su. The game runs silently or plays anyway, and a
// player can do nothing with them; the system log keeps them. Read by the
// library as SDL's audio opens it; a log target the user chose is left
// alone.
void SendSoundLibraryLogToSyslog() {
    for (const char* target : {"PULSE_LOG_SYSLOG", "PULSE_LOG_JOURNAL", "PULSE_LOG_FILE"}) {
        if (std::getenv(target) != nullptr) return;
    }
    setenv("PULSE_LOG_SYSLOG", "1", 0);
}

void SDLCALL DeviceCallback(void* output, Uint8* stream, int bytes) {
    const kit::OutputState& state = *static_cast<const kit::OutputState*>(output);
    state.pull(reinterpret_cast<int16_t*>(stream), bytes / (kBytesPerSample * state.format.channels));
}

// The default device at the state's format, started; 0 when there is none.
SDL_AudioDeviceID OpenDefaultDevice(kit::OutputState* state) {
    SDL_AudioSpec want{};
    want.freq = state->format.sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(state->format.channels);
    want.samples = kCallbackFrames;
    want.callback = DeviceCallback;
    want.userdata = state;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our format to the hardware's itself.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    return device;
}

// Run by the process's exit before SDL_Quit, which the host registered
// earlier (it starts video before the kit starts): no reopen may be under
// way, or start, while SDL shuts down.
void StopReopeningAtExit() { static_cast<void>(g_sdlAudioCalls.try_lock_for(kExitWaitForReopen)); }

}  // namespace

kit::OutputState* kit::OutputOpen(const OutputFormat& wanted, OutputFormat* granted, OutputPull pull) {
    // The kit uses SDL for audio only: it must not let SDL disable the screen
    // saver should anyone start SDL's video later, and it initialises only the
    // audio subsystem, so no setting outlives the process.
    if (SDL_GetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER) == nullptr)
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL loads the same ALSA library when it tries that driver.
    snd_lib_error_set_handler(IgnoreAlsaMessage);
    SendSoundLibraryLogToSyslog();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;

    // Made once per process (KitInit opens the device once) and never freed:
    // SDL's thread may still call back while the process exits.
    auto* state = new OutputState{pull, wanted, 0};
    // The callback cannot run before the kit's lock, held by KitInit, is free.
    state->device = OpenDefaultDevice(state);
    if (state->device == 0) {
        delete state;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    static std::once_flag exitHandler;
    std::call_once(exitHandler, [] { std::atexit(StopReopeningAtExit); });
    *granted = wanted;
    return state;
}

// A device SDL gave up reads as stopped; the kit never pauses its own.
bool kit::OutputLost(OutputState* output) {
    std::unique_lock<std::timed_mutex> calls(g_sdlAudioCalls, std::try_to_lock);
    if (!calls.owns_lock()) return false;  // the process is exiting
    return output->device == 0 || SDL_GetAudioDeviceStatus(output->device) == SDL_AUDIO_STOPPED;
}

// Closing waits for SDL's thread to end, which may first finish a pull that
// waits for the kit's lock: the kit calls this without it.
bool kit::OutputReopen(OutputState* output) {
    std::unique_lock<std::timed_mutex> calls(g_sdlAudioCalls, std::try_to_lock);
    if (!calls.owns_lock()) return false;  // the process is exiting
    if (output->device != 0) SDL_CloseAudioDevice(output->device);
    output->device = OpenDefaultDevice(output);
    return output->device != 0;
}
