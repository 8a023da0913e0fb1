// WAVE decoding: well-formed files of every supported shape, and malformed
// ones (wrong tags, lying sizes, unsupported formats) that must be refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "wave_bytes.h"
#include "wave_decode.h"

using kit::ConvertWaveFrames;
using kit::DecodeWave;
using kit::WaveView;

using test_bytes::Make;
using little_endian::Put16;
using little_endian::Put32;

namespace {

struct GoodCase {
    const char* name;
    int channels, rate, bits;
    std::vector<int> samples;
    std::vector<RiffChunk> before;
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

struct EncodedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> expected;
};

// The WAVE files users have: WAVE_FORMAT_EXTENSIBLE, 24 and 32 bits, float.
TEST(WaveDecode, AcceptsWiderAndFloatSamplesAndTheExtensibleFormat) {
    using test_bytes::MakeEncoded;
    std::vector<uint8_t> sixteen;
    for (int16_t sample : {1, -1, 300, -300}) little_endian::Append16(sixteen, static_cast<uint16_t>(sample));
    const std::vector<uint8_t> floats = test_bytes::Float32({0.5f, -1.0f, 2.0f, std::nanf("")});
    const EncodedCase cases[] = {
        {"extensible 16-bit stereo", MakeEncoded(kWaveFormatPcm, true, 2, 44100, 16, sixteen), {1, -1, 300, -300}},
        {"24-bit, rounded to 16", MakeEncoded(kWaveFormatPcm, false, 1, 48000, 24,
                                              test_bytes::Pcm24({0x123456, 0x1234C0, -0x800000, 0x7FFFFF})),
         {0x1234, 0x1235, -32768, 32767}},
        {"extensible 24-bit stereo", MakeEncoded(kWaveFormatPcm, true, 2, 96000, 24, test_bytes::Pcm24({-256, 256})), {-1, 1}},
        {"32-bit", MakeEncoded(kWaveFormatPcm, false, 2, 44100, 32, test_bytes::Pcm32({0x12348000, INT32_MIN})),
         {0x1235, -32768}},
        {"float, clipped, NaN silent", MakeEncoded(kWaveFormatFloat, false, 1, 44100, 32, floats), {16384, -32768, 32767, 0}},
        {"extensible float", MakeEncoded(kWaveFormatFloat, true, 2, 22050, 32, floats), {16384, -32768, 32767, 0}},
    };
    for (const EncodedCase& c : cases) {
        SCOPED_TRACE(c.name);
        WaveView wave{};
        ASSERT_TRUE(DecodeWave(c.bytes.data(), c.bytes.size(), &wave));
        std::vector<int16_t> widened(wave.frames * static_cast<size_t>(wave.channels));
        ConvertWaveFrames(wave, 0, wave.frames, widened.data());
        EXPECT_EQ(widened, c.expected);
    }
}

TEST(WaveDecode, RefusesExtensibleAndFloatFormatsItCannotRead) {
    using test_bytes::MakeEncoded;
    const std::vector<uint8_t> data(16, 0);
    constexpr size_t kExtensionSizeAt = 36, kSubFormatGuidAt = 44;
    std::vector<uint8_t> wrongGuid = MakeEncoded(kWaveFormatPcm, true, 2, 44100, 16, data);
    wrongGuid[kSubFormatGuidAt + 5] ^= 1;
    std::vector<uint8_t> shortExtension = MakeEncoded(kWaveFormatPcm, true, 2, 44100, 16, data);
    little_endian::Put16(shortExtension, kExtensionSizeAt, 10);
    std::vector<uint8_t> noExtension = MakeEncoded(kWaveFormatPcm, false, 2, 44100, 16, data);
    little_endian::Put16(noExtension, test_bytes::kFormatTagAt, 0xFFFE);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"a sub-format that is not PCM or float", wrongGuid},
        {"an extension too short", shortExtension},
        {"extensible with a plain 16-byte format", noExtension},
        {"16-bit float", MakeEncoded(kWaveFormatFloat, false, 1, 44100, 16, data)},
        {"extensible MP3", MakeEncoded(0x55, true, 1, 44100, 16, data)},
        {"20-bit containers", MakeEncoded(kWaveFormatPcm, false, 1, 44100, 20, data)},
    };
    for (const auto& [name, bytes] : cases) {
        WaveView wave{};
        EXPECT_FALSE(DecodeWave(bytes.data(), bytes.size(), &wave)) << name;
    }
}

TEST(WaveDecode, IgnoresBytesAfterTheFormAndAPartialLastFrame) {
    std::vector<uint8_t> bytes = Make(2, 22050, 16, {1, 2, 3, 4});
    // A stray byte in the data makes the last frame partial.
    Put32(bytes, 40, 9);
    bytes.insert(bytes.begin() + 44 + 8, 0x77);
    Put32(bytes, test_bytes::kRiffSizeAt, static_cast<uint32_t>(bytes.size() - 8));
    bytes.push_back(0xEE);  // beyond the RIFF form: not ours to read
    WaveView wave{};
    ASSERT_TRUE(DecodeWave(bytes.data(), bytes.size(), &wave));
    EXPECT_EQ(wave.frames, 2u);
}

struct BadCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
};

// A good file with a chunk between fmt and data.
std::vector<uint8_t> WithListChunk() { return Make(1, 8000, 16, {1, 2}, {{"LIST", {9, 9}}}); }

TEST(WaveDecode, RefusesMalformedFiles) {
    const std::vector<uint8_t> good = Make(2, 22050, 8, {128, 128, 130, 126});
    const size_t dataSizeAt = 40;
    const BadCase cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"not RIFF", [](auto& b) { b[0] = 'X'; }},
        {"not WAVE", [](auto& b) { b[8] = 'A'; }},
        {"RIFF size beyond the bytes", [](auto& b) { Put32(b, test_bytes::kRiffSizeAt, static_cast<uint32_t>(b.size())); }},
        {"RIFF size too small for fmt", [](auto& b) { Put32(b, test_bytes::kRiffSizeAt, 4); }},
        {"truncated inside data", [](auto& b) { b.resize(b.size() - 2); }},
        {"fmt not directly after the form tag", [](auto& b) { b[12] = 'j'; }},
        {"fmt size beyond the form", [](auto& b) { Put32(b, test_bytes::kFmtSizeAt, 0x7FFFFFF0u); }},
        {"fmt size too small", [](auto& b) { Put32(b, test_bytes::kFmtSizeAt, 14); }},
        {"data size beyond the form", [&](auto& b) { Put32(b, dataSizeAt, 5); }},
        {"data size wraps", [&](auto& b) { Put32(b, dataSizeAt, 0xFFFFFFFFu); }},
        {"no data chunk", [](auto& b) { b[36] = 'x'; }},
        {"data shorter than a frame", [&](auto& b) { Put32(b, dataSizeAt, 1); }},
        {"not PCM", [](auto& b) { Put16(b, test_bytes::kFormatTagAt, 3); }},
        {"three channels", [](auto& b) { Put16(b, test_bytes::kChannelsAt, 3); }},
        {"no channels", [](auto& b) { Put16(b, test_bytes::kChannelsAt, 0); }},
        {"24 bits", [](auto& b) { Put16(b, test_bytes::kBitsAt, 24); }},
        {"block alignment lies", [](auto& b) { Put16(b, test_bytes::kBlockAlignAt, 4); }},
        {"rate zero", [](auto& b) { Put32(b, test_bytes::kRateAt, 0); }},
        {"rate absurd", [](auto& b) { Put32(b, test_bytes::kRateAt, 10000000); }},
        {"a chunk before data that runs past the form",
         [](auto& b) {
             b = WithListChunk();
             Put32(b, test_bytes::kFirstChunkAfterFmtAt + 4, 1000);
         }},
    };
    // The files the damage starts from are good ones.
    WaveView undamaged{};
    ASSERT_TRUE(DecodeWave(good.data(), good.size(), &undamaged));
    const std::vector<uint8_t> listed = WithListChunk();
    ASSERT_TRUE(DecodeWave(listed.data(), listed.size(), &undamaged));
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        WaveView wave{};
        EXPECT_FALSE(DecodeWave(bytes.data(), bytes.size(), &wave));
    }
}

}  // namespace
