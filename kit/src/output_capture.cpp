// The capture device for tests: renders on demand and keeps no hardware.
#include "output_capture.h"

#include <mutex>

namespace {

struct CaptureState {
    std::mutex mutex;  // guards this state only; never held while pulling
    bool present = true;
    OutputFormat format{44100, 2};
    OutputPull pull = nullptr;
    OutputFormat opened{0, 0};
};

CaptureState& Capture() {
    static auto* state = new CaptureState;
    return *state;
}

}  // namespace

void CaptureSetDevice(bool present, const OutputFormat& format) {
    CaptureState& capture = Capture();
    std::lock_guard<std::mutex> lock(capture.mutex);
    capture.present = present;
    capture.format = format;
    capture.pull = nullptr;
    capture.opened = OutputFormat{0, 0};
}

bool OutputOpen(const OutputFormat&, OutputFormat* granted, OutputPull pull) {
    CaptureState& capture = Capture();
    std::lock_guard<std::mutex> lock(capture.mutex);
    if (!capture.present) return false;
    capture.pull = pull;
    capture.opened = capture.format;
    *granted = capture.format;
    return true;
}

void OutputService() {}

std::vector<int16_t> CaptureRender(int frames) {
    OutputPull pull = nullptr;
    int channels = 0;
    {
        CaptureState& capture = Capture();
        std::lock_guard<std::mutex> lock(capture.mutex);
        pull = capture.pull;
        channels = capture.opened.channels;
    }
    if (pull == nullptr || frames <= 0) return {};
    std::vector<int16_t> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    pull(samples.data(), frames);
    return samples;
}
