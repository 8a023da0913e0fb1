// WAVE decoding: well-formed files of every supported shape, and malformed
// ones (wrong tags, lying sizes, unsupported formats) that must be refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "wave_bytes.h"
#include "wave_decode.h"

using wave_bytes::Make;
using wave_bytes::PutLe16;
using wave_bytes::PutLe32;

namespace {

struct GoodCase {
    const char* name;
    int channels, rate, bits;
    std::vector<int> samples;
    std::vector<wave_bytes::Chunk> before;
    std::vector<int16_t> expected;  // after widening to 16 bits
};

TEST(WaveDecode, AcceptsEveryShapeAndWidensToSigned16) {
    const GoodCase cases[] = {
        {"8-bit mono", 1, 8000, 8, {128, 255, 0}, {}, {0, 127 * 256, -128 * 256}},
        {"8-bit stereo at 22050", 2, 22050, 8, {128, 129, 127, 128}, {}, {0, 256, -256, 0}},
        {"16-bit mono at 48000", 1, 48000, 16, {-32768, 32767}, {}, {-32768, 32767}},
        {"16-bit stereo at 44100", 2, 44100, 16, {1, -1, 300, -300}, {}, {1, -1, 300, -300}},
        {"odd chunk before data is padded", 1, 11025, 16, {5, 6}, {{"LIST", {1, 2, 3}}}, {5, 6}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Make(c.channels, c.rate, c.bits, c.samples, c.before);
        WaveView wave{};
        ASSERT_TRUE(DecodeWave(bytes.data(), bytes.size(), &wave));
        EXPECT_EQ(wave.channels, c.channels);
        EXPECT_EQ(wave.sampleRate, c.rate);
        EXPECT_EQ(wave.frames, c.samples.size() / static_cast<size_t>(c.channels));
        std::vector<int16_t> widened(c.samples.size());
        ConvertWaveFrames(wave, 0, wave.frames, widened.data());
        EXPECT_EQ(widened, c.expected);
    }
}

TEST(WaveDecode, IgnoresBytesAfterTheFormAndAPartialLastFrame) {
    std::vector<uint8_t> bytes = Make(2, 22050, 16, {1, 2, 3, 4});
    // A stray byte in the data makes the last frame partial.
    PutLe32(bytes, 40, 9);
    bytes.insert(bytes.begin() + 44 + 8, 0x77);
    PutLe32(bytes, wave_bytes::kRiffSizeAt, static_cast<uint32_t>(bytes.size() - 8));
    bytes.push_back(0xEE);  // beyond the RIFF form: not ours to read
    WaveView wave{};
    ASSERT_TRUE(DecodeWave(bytes.data(), bytes.size(), &wave));
    EXPECT_EQ(wave.frames, 2u);
}

struct BadCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
};

TEST(WaveDecode, RefusesMalformedFiles) {
    const std::vector<uint8_t> good = Make(2, 22050, 8, {128, 128, 130, 126});
    const size_t dataSizeAt = 40;
    const BadCase cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"not RIFF", [](auto& b) { b[0] = 'X'; }},
        {"not WAVE", [](auto& b) { b[8] = 'A'; }},
        {"RIFF size beyond the bytes", [](auto& b) { PutLe32(b, wave_bytes::kRiffSizeAt, static_cast<uint32_t>(b.size())); }},
        {"RIFF size too small for fmt", [](auto& b) { PutLe32(b, wave_bytes::kRiffSizeAt, 4); }},
        {"truncated inside data", [](auto& b) { b.resize(b.size() - 2); }},
        {"fmt not directly after the form tag", [](auto& b) { b[12] = 'j'; }},
        {"fmt size beyond the form", [](auto& b) { PutLe32(b, wave_bytes::kFmtSizeAt, 0x7FFFFFF0u); }},
        {"fmt size too small", [](auto& b) { PutLe32(b, wave_bytes::kFmtSizeAt, 14); }},
        {"data size beyond the form", [&](auto& b) { PutLe32(b, dataSizeAt, 5); }},
        {"data size wraps", [&](auto& b) { PutLe32(b, dataSizeAt, 0xFFFFFFFFu); }},
        {"no data chunk", [](auto& b) { b[36] = 'x'; }},
        {"data shorter than a frame", [&](auto& b) { PutLe32(b, dataSizeAt, 1); }},
        {"not PCM", [](auto& b) { PutLe16(b, wave_bytes::kFormatTagAt, 3); }},
        {"three channels", [](auto& b) { PutLe16(b, wave_bytes::kChannelsAt, 3); }},
        {"no channels", [](auto& b) { PutLe16(b, wave_bytes::kChannelsAt, 0); }},
        {"24 bits", [](auto& b) { PutLe16(b, wave_bytes::kBitsAt, 24); }},
        {"block alignment lies", [](auto& b) { PutLe16(b, wave_bytes::kBlockAlignAt, 4); }},
        {"rate zero", [](auto& b) { PutLe32(b, wave_bytes::kRateAt, 0); }},
        {"rate absurd", [](auto& b) { PutLe32(b, wave_bytes::kRateAt, 10000000); }},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        WaveView wave{};
        EXPECT_FALSE(DecodeWave(bytes.data(), bytes.size(), &wave));
    }
}

TEST(WaveDecode, ChunkSizesThatRunPastTheFormAreRefusedEvenBeforeData) {
    std::vector<uint8_t> bytes = Make(1, 8000, 16, {1, 2}, {{"LIST", {9, 9}}});
    PutLe32(bytes, wave_bytes::kFirstChunkAfterFmtAt + 4, 1000);
    WaveView wave{};
    EXPECT_FALSE(DecodeWave(bytes.data(), bytes.size(), &wave));
}

}  // namespace
