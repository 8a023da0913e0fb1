// Sound output on Linux through SDL2 audio.
//
// Threads: KitInit opens the device on the game's thread; from then on SDL's
// own audio thread runs DeviceCallback, which only hands SDL's buffer to the
// kit's pull (the mixer, under the kit's lock). The state is written before
// the device starts and only read after.
#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <initializer_list>

#include "output.h"

struct kit::OutputState {
    OutputPull pull;
    int channels;
};

namespace {

// 512 frames at 44.1 kHz is under 12 ms a callback: a sound started by
// KitPlaySound is mixed at the next callback, well inside 25 ms.
constexpr Uint16 kCallbackFrames = 512;
constexpr int kBytesPerSample = 2;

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
    state.pull(reinterpret_cast<int16_t*>(stream), bytes / (kBytesPerSample * state.channels));
}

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

    SDL_AudioSpec want{};
    want.freq = wanted.sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(wanted.channels);
    want.samples = kCallbackFrames;
    want.callback = DeviceCallback;
    // Made once per process (KitInit opens the device once) and never freed:
    // SDL's thread may still call back while the process exits.
    auto* state = new OutputState{pull, wanted.channels};
    want.userdata = state;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our format to the hardware's itself.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        delete state;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    *granted = wanted;
    // The callback cannot run before the kit's lock, held by KitInit, is free.
    SDL_PauseAudioDevice(device, 0);
    return state;
}
