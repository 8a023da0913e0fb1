// Whole passes through the build's MP3 decoder, timed call by call.
#include "mp3_pass.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "mp3_decoder.h"

using kit::Mp3Close;
using kit::Mp3Decoder;
using kit::Mp3Ended;
using kit::Mp3Open;
using kit::Mp3Read;
using kit::Mp3Rewind;

namespace {

constexpr int kStereo = 2;
constexpr size_t kMaxCallsPerPass = 100000;

}  // namespace

std::vector<uint8_t> ReadFileBytes(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Mp3Pass ReadMp3Pass(Mp3Decoder* decoder, int channels, size_t chunkFrames, size_t maxCalls) {
    using Clock = std::chrono::steady_clock;
    Mp3Pass pass;
    std::vector<int16_t> chunk(chunkFrames * static_cast<size_t>(channels));
    const Clock::time_point start = Clock::now();
    while (pass.calls < maxCalls) {
        const Clock::time_point before = Clock::now();
        const size_t got = Mp3Read(decoder, chunk.data(), chunkFrames);
        const double call = std::chrono::duration<double>(Clock::now() - before).count();
        pass.longestCallSeconds = std::max(pass.longestCallSeconds, call);
        ++pass.calls;
        pass.samples.insert(pass.samples.end(), chunk.begin(), chunk.begin() + got * channels);
        if (got == 0 && Mp3Ended(decoder)) {
            pass.ended = true;
            break;
        }
    }
    pass.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return pass;
}

std::vector<std::vector<int16_t>> DecodeStereoPasses(const std::vector<uint8_t>& mp3) {
    int rate = 0, channels = 0;
    Mp3Decoder* decoder = Mp3Open(mp3.data(), mp3.size(), &rate, &channels);
    if (decoder == nullptr || channels != kStereo) {
        Mp3Close(decoder);
        return {};
    }
    std::vector<std::vector<int16_t>> passes;
    for (size_t chunk : kChunkFramesByPass) {
        const Mp3Pass pass = ReadMp3Pass(decoder, channels, chunk, kMaxCallsPerPass);
        if (!pass.ended) break;
        passes.push_back(pass.samples);
        if (!Mp3Rewind(decoder)) break;
    }
    Mp3Close(decoder);
    return passes;
}
