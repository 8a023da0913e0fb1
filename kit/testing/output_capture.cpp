// The capture device for tests: no hardware; it records what the mixer would
// send to a real device, renders only when the test asks, and goes away and
// comes back when the test says.
#include <mutex>

#include "kit_test_controls.h"
#include "output.h"

// The capture device's state: set by the test's controls before the kit
// opens it, so it lives here rather than being made by OutputOpen.
struct kit::OutputState {
    std::mutex mutex;  // guards this state only; never held while pulling
    bool present = true;
    kit::OutputFormat format{44100, 2};
    kit::OutputPull pull = nullptr;
    kit::OutputFormat opened{0, 0};
    bool lost = false;  // pulls give nothing until a reopen
    int reopenTries = 0;
};

namespace {

kit::OutputState& Capture() {
    static auto* state = new kit::OutputState;
    return *state;
}

}  // namespace

void kit_test::SetDevice(bool present, int sampleRate, int channels) {
    kit::OutputState& capture = Capture();
    std::lock_guard<std::mutex> lock(capture.mutex);
    capture.present = present;
    capture.format = kit::OutputFormat{sampleRate, channels};
    capture.pull = nullptr;
    capture.opened = kit::OutputFormat{0, 0};
    capture.lost = false;
    capture.reopenTries = 0;
}

void kit_test::LoseDevice() {
    kit::OutputState& capture = Capture();
    std::lock_guard<std::mutex> lock(capture.mutex);
    capture.lost = true;
    capture.present = false;
}

void kit_test::ReturnDevice() {
    kit::OutputState& capture = Capture();
    std::lock_guard<std::mutex> lock(capture.mutex);
    capture.present = true;
}

int kit_test::ReopenTries() {
    kit::OutputState& capture = Capture();
    std::lock_guard<std::mutex> lock(capture.mutex);
    return capture.reopenTries;
}

kit::OutputState* kit::OutputOpen(const OutputFormat&, OutputFormat* granted, OutputPull pull) {
    kit::OutputState& capture = Capture();
    std::lock_guard<std::mutex> lock(capture.mutex);
    if (!capture.present) return nullptr;
    capture.pull = pull;
    capture.opened = capture.format;
    *granted = capture.format;
    return &capture;
}

bool kit::OutputLost(OutputState* output) {
    std::lock_guard<std::mutex> lock(output->mutex);
    return output->lost;
}

// The format stays the one first granted, as the real outputs keep it.
bool kit::OutputReopen(OutputState* output) {
    std::lock_guard<std::mutex> lock(output->mutex);
    ++output->reopenTries;
    if (!output->present) return false;
    output->lost = false;
    return true;
}

int kit_test::PullDevice(int16_t* out, int frames) {
    kit::OutputPull pull = nullptr;
    {
        kit::OutputState& capture = Capture();
        std::lock_guard<std::mutex> lock(capture.mutex);
        if (!capture.lost) pull = capture.pull;
    }
    if (pull == nullptr || frames <= 0) return 0;
    pull(out, frames);
    return frames;
}
