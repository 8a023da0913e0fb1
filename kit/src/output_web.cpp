// Sound output in a web page through Web Audio (the page's side is
// output_web.js). The mixer runs on the page's one thread, pulled in blocks
// that an AudioWorklet plays: the worklet runs on the audio graph's thread,
// in a realm that cannot reach the module's memory (Debian's emscripten,
// 3.1.6, has no worklets of its own, and shared memory would need a server
// that isolates the page with COOP/COEP headers, which plain static servers
// do not send), so the blocks travel as messages, handed back as played.
// Where a page has no worklets (no secure context: plain HTTP from another
// machine) a ScriptProcessorNode pulls the mixer instead; Chromium drops a
// render quantum of it now and then, when its callback is still running.
//
// The context starts suspended, as browsers start sound only after a key
// press or a click on the page: the page's side resumes it on the first one.
//
// The device going away: the browser follows the system's default device
// itself; when it cannot render at all (no device left, a device error) it
// suspends the context and fires the context's "error" event. The page's
// side then holds the context suspended (as the kit expects nothing to pull
// while the device is lost) and a reopen resumes it, which asks the browser
// for a device again.
#include "output.h"

#include <cstdint>

namespace {

// The most frames the page pulls at a time (output_web.js: the worklet's
// blocks, a device period long, 384 frames at 44.1 kHz where the period is
// 10 ms; 512 for a ScriptProcessorNode's buffer). Room for a period of
// 46 ms at 48 kHz.
constexpr int kCallbackFrames = 2304;
constexpr int kChannels = 2;

}  // namespace

struct kit::OutputState {
    // The mixer's buffer for one callback; the page converts it into the
    // node's channels.
    int16_t samples[kCallbackFrames * kChannels];
};

extern "C" {
// Makes the context, at `wantedRate` where the browser takes it, and the
// node, pulling through `pull` into `samples` (room for `capacityFrames`
// frames of `channels`); returns the context's rate, or 0 when the page has
// no Web Audio.
int web_audio_open(int wantedRate, int capacityFrames, int channels, kit::OutputPull pull, int16_t* samples);
// Whether the context reported an error since it last played.
bool web_audio_lost();
// Asks the lost context to resume; true once it is playing again.
bool web_audio_reopen();
}

kit::OutputState* kit::OutputOpen(const OutputFormat& wanted, OutputFormat* granted, OutputPull pull) {
    // Made once per process (KitInit opens the device once) and never freed:
    // the graph may call back until the page closes. The context runs at the
    // kit's rate where the browser takes it (the browser then converts to the
    // device's, as SDL does on Linux); else the mixer resamples to the
    // context's.
    auto* state = new OutputState{};
    const int rate = web_audio_open(wanted.sampleRate, kCallbackFrames, kChannels, pull, state->samples);
    if (rate <= 0) {
        delete state;
        return nullptr;
    }
    *granted = OutputFormat{rate, kChannels};
    return state;
}

bool kit::OutputLost(OutputState*) { return web_audio_lost(); }

// Resuming is the browser's to finish: the first try asks for it, and a
// later one (the kit tries every half second) finds the context playing.
bool kit::OutputReopen(OutputState*) { return web_audio_reopen(); }
