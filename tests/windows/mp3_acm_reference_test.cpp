// The Windows MP3 decoder against libmpg123: every generated file (constant,
// variable and average bit rate; MPEG-1, 2 and 2.5; mono and stereo; with and
// without lame's info tag; behind a large ID3v2 picture) decodes to the same
// number of frames as libmpg123's gapless decode of it, made on Linux at build
// time, each sample within 2 LSB, and every pass after a rewind the same.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "check_harness.h"
#include "mp3_decoder.h"
#include "mp3_pass.h"

using kit::Mp3Close;
using kit::Mp3Decoder;
using kit::Mp3Open;
using kit::Mp3Rewind;

namespace {

// One line per file, written by the build: name, rate, channels.
constexpr const char* kManifest = "reference_files.txt";
constexpr int kSampleTolerance = 2;  // two decoders' rounding
constexpr size_t kMaxCallsPerPass = 100000;

struct ReferenceFile {
    std::string name;
    int sampleRate = 0;
    int channels = 0;
};

std::vector<ReferenceFile> ReadManifest() {
    std::vector<ReferenceFile> files;
    std::ifstream manifest(kManifest);
    ReferenceFile file;
    while (manifest >> file.name >> file.sampleRate >> file.channels) files.push_back(file);
    return files;
}

std::vector<int16_t> ReadPcm(const std::string& name) {
    const std::vector<uint8_t> bytes = ReadFileBytes(name.c_str());
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

// The largest difference between two runs of samples over their common length.
int LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

}  // namespace

CHECK_CASE(EveryFileDecodesAsLibmpg123DoesOnEveryPass) {
    const std::vector<ReferenceFile> files = ReadManifest();
    REQUIRE(!files.empty());
    for (const ReferenceFile& file : files) {
        const std::vector<uint8_t> mp3 = ReadFileBytes((file.name + ".mp3").c_str());
        const std::vector<int16_t> reference = ReadPcm(file.name + ".pcm");
        REQUIRE(!mp3.empty() && !reference.empty());
        const size_t referenceFrames = reference.size() / file.channels;

        int rate = 0, channels = 0;
        Mp3Decoder* decoder = Mp3Open(mp3.data(), mp3.size(), &rate, &channels);
        std::printf("  %s\n", file.name.c_str());
        CHECK(decoder != nullptr);
        if (!decoder) continue;
        CHECK(rate == file.sampleRate);
        CHECK(channels == file.channels);
        if (channels != file.channels) {
            Mp3Close(decoder);
            continue;
        }
        std::vector<int16_t> first;
        for (size_t pass = 0; pass < kPasses; ++pass) {
            const Mp3Pass got = ReadMp3Pass(decoder, channels, kChunkFramesByPass[pass], kMaxCallsPerPass);
            const size_t frames = got.samples.size() / channels;
            const int difference = LargestDifference(got.samples, reference);
            std::printf("    pass %d: %zu frames (libmpg123 %zu), largest difference %d\n", pass + 1, frames,
                        referenceFrames, difference);
            CHECK(got.ended);
            CHECK(frames == referenceFrames);
            CHECK(difference <= kSampleTolerance);
            if (pass == 0) first = got.samples;
            CHECK(got.samples == first);
            CHECK(Mp3Rewind(decoder));
        }
        Mp3Close(decoder);
    }
}
