// Sound output in a web page through Web Audio. The kit mixes on the page's
// one thread, into a ScriptProcessorNode's buffer, which the audio graph
// plays one buffer later (the page's side is output_web.js). Not an
// AudioWorklet: a worklet runs in the audio graph's own realm, which reaches
// the module's memory only as shared memory, and Debian's emscripten (3.1.6)
// has no worklet support, whose threads in turn need a page that its server
// isolates (COOP/COEP headers): no plain static server sends those.
//
// The context starts suspended, as browsers start sound only after a key
// press or a click on the page: the page's side resumes it on the first one.
#include "output.h"

#include <cstdint>

namespace {

// 512 frames at 48 kHz is under 11 ms: a sound started by KitPlaySound is
// mixed at the next callback and leaves the graph one buffer later, well
// inside 25 ms.
constexpr int kCallbackFrames = 512;
constexpr int kChannels = 2;

}  // namespace

struct kit::OutputState {
    // The mixer's buffer for one callback; the page converts it into the
    // node's channels.
    int16_t samples[kCallbackFrames * kChannels];
};

extern "C" {
// Makes the context and the node, pulling through `pull` into `samples`
// (kCallbackFrames frames of `channels`); returns the context's rate, or 0
// when the page has no Web Audio.
int web_audio_open(int frames, int channels, kit::OutputPull pull, int16_t* samples);
}

kit::OutputState* kit::OutputOpen(const OutputFormat&, OutputFormat* granted, OutputPull pull) {
    // Made once per process (KitInit opens the device once) and never freed:
    // the graph may call back until the page closes. The context's own rate
    // is taken, so the browser converts nothing: the mixer resamples.
    auto* state = new OutputState{};
    const int rate = web_audio_open(kCallbackFrames, kChannels, pull, state->samples);
    if (rate <= 0) {
        delete state;
        return nullptr;
    }
    *granted = OutputFormat{rate, kChannels};
    return state;
}
