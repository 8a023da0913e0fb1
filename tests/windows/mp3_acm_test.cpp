// The MP3 path through the system's codec: format found from the frame
// headers (behind ID3 tags and junk), the tone decoded at its true pitch and,
// from lame's info tag, at exactly its encoded length, rewinding for a loop
// that joins without a pause, and data that must be refused or must not stall
// the reader. Runs under Wine with tones that lame encodes at build time.
#include "check_harness.h"
#include "mp3_decoder.h"
#include "mpeg_bytes.h"
#include "random_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using kit::Mp3Close;
using kit::Mp3Decoder;
using kit::Mp3Open;
using kit::Mp3Read;
using kit::Mp3Rewind;
using test_bytes::RandomBytes;

struct ToneFixture {
    const char* file;
    int sampleRate;
    int channels;
    int periodFrames;     // the square wave's period, as make_tone_mp3.sh wrote it
    int framesPerMpegFrame;  // 1152 for MPEG-1, 576 for MPEG-2 and 2.5
    bool tagged;          // lame wrote its info tag, with the encoder delay and padding
};

// One second each; MPEG-1, MPEG-2 and MPEG-2.5 headers respectively, and the
// first again without lame's info tag.
constexpr ToneFixture kTones[] = {
    {"tone_44100_1.mp3", 44100, 1, 100, 1152, true},
    {"tone_22050_2.mp3", 22050, 2, 50, 576, true},
    {"tone_8000_1.mp3", 8000, 1, 20, 576, true},
    {"tone_44100_1_untagged.mp3", 44100, 1, 100, 1152, false},
};
constexpr double kToneSeconds = 1.0;
// With the info tag the encoded samples come out exactly; a frame or two of
// leeway is for a codec that rounds its delay differently.
constexpr long kTaggedFramesTolerance = 2;
// Without it, the encoder's and decoder's delay and the padding to whole MPEG
// frames add a few MPEG frames; the codec may hold back about one at the end.
constexpr int kExtraMpegFramesAllowed = 4;
constexpr int kMissingMpegFramesAllowed = 1;
// A square wave jumps across the quiet band in a sample, so the tone has no
// quiet run of its own; a loop that keeps any delay or padding shows one of
// hundreds of frames. The leeway is for the codec's ringing at the join.
constexpr int kQuietSample = 1000;
constexpr size_t kJoinQuietFramesAllowed = 4;
constexpr double kPitchTolerance = 0.03;
constexpr int kReadChunkFrames = 1000;
constexpr unsigned kJunkSeed = 12345;

std::vector<uint8_t> ReadFixture(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An ID3v2 tag whose body is full of valid MPEG-1 frame headers (128 kbit/s,
// 44.1 kHz): a decoder that reads the tag as audio finds "frames" there.
std::vector<uint8_t> Id3v2Tag(size_t bodyBytes, bool footer) {
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    std::vector<uint8_t> body(bodyBytes);
    for (size_t i = 0; i < bodyBytes; ++i) body[i] = header[i % sizeof(header)];
    return test_bytes::Id3v2Tag(body, footer);
}

struct Decoded {
    bool opened = false;
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

Decoded DecodeAll(const std::vector<uint8_t>& data, int chunkFrames = kReadChunkFrames) {
    Decoded out;
    Mp3Decoder* decoder = Mp3Open(data.data(), data.size(), &out.sampleRate, &out.channels);
    if (!decoder) return out;
    out.opened = true;
    std::vector<int16_t> chunk(static_cast<size_t>(chunkFrames) * out.channels);
    for (;;) {
        const size_t got = Mp3Read(decoder, chunk.data(), chunkFrames);
        if (got == 0 && Mp3Ended(decoder)) break;
        out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + got * out.channels);
    }
    Mp3Close(decoder);
    return out;
}

// Sign changes of the first channel, ignoring the near-silent edges.
double MeasuredPitch(const Decoded& d) {
    int crossings = 0;
    bool positive = false;
    bool started = false;
    size_t first = 0, last = 0;
    for (size_t f = 0; f < d.Frames(); ++f) {
        const int16_t s = d.samples[f * d.channels];
        if (s > kQuietSample || s < -kQuietSample) {
            const bool now = s > 0;
            if (started && now != positive) {
                ++crossings;
                if (crossings == 1) first = f;
                last = f;
            }
            started = true;
            positive = now;
        }
    }
    if (crossings < 3) return 0.0;
    return (crossings - 1) / 2.0 * d.sampleRate / static_cast<double>(last - first);
}

// The longest run of quiet frames on the first channel.
size_t LongestQuietRun(const std::vector<int16_t>& samples, int channels) {
    size_t longest = 0, run = 0;
    for (size_t i = 0; i < samples.size(); i += channels) {
        run = std::abs(samples[i]) <= kQuietSample ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

bool NearlyEqual(double value, double expected, double tolerance) {
    return value > expected * (1.0 - tolerance) && value < expected * (1.0 + tolerance);
}

}  // namespace

CHECK_CASE(TonesDecodeWithTheirFormatPitchAndLength) {
    for (const ToneFixture& tone : kTones) {
        std::printf("  %s\n", tone.file);
        const std::vector<uint8_t> mp3 = ReadFixture(tone.file);
        REQUIRE(!mp3.empty());
        const Decoded d = DecodeAll(mp3);
        REQUIRE(d.opened);
        CHECK(d.sampleRate == tone.sampleRate);
        CHECK(d.channels == tone.channels);
        const long expected = static_cast<long>(kToneSeconds * tone.sampleRate);
        const long frames = static_cast<long>(d.Frames());
        std::printf("    %ld frames decoded for %ld encoded\n", frames, expected);
        if (tone.tagged) {
            CHECK(std::labs(frames - expected) <= kTaggedFramesTolerance);
        } else {
            CHECK(frames >= expected - kMissingMpegFramesAllowed * tone.framesPerMpegFrame);
            CHECK(frames <= expected + kExtraMpegFramesAllowed * tone.framesPerMpegFrame);
        }
        CHECK(NearlyEqual(MeasuredPitch(d), static_cast<double>(tone.sampleRate) / tone.periodFrames, kPitchTolerance));
        if (tone.channels == 2) {
            bool channelsAlike = true;
            for (size_t f = 0; f < d.Frames(); ++f) {
                if (std::abs(d.samples[2 * f] - d.samples[2 * f + 1]) > 64) channelsAlike = false;
            }
            CHECK(channelsAlike);
        }
    }
}

CHECK_CASE(ReadingInSmallPiecesGivesTheSameSamples) {
    const std::vector<uint8_t> mp3 = ReadFixture(kTones[1].file);
    const Decoded bulk = DecodeAll(mp3);
    const Decoded pieces = DecodeAll(mp3, 7);
    REQUIRE(bulk.opened && pieces.opened);
    CHECK(bulk.samples == pieces.samples);
}

// Every pass after a rewind is the first again, trimming and all; for a
// tagged tone, the end of one pass and the start of the next play on as one.
CHECK_CASE(RewindStartsTheToneAgainAndTheLoopJoinsWithoutAPause) {
    constexpr int kPasses = 3;
    for (const ToneFixture& tone : kTones) {
        std::printf("  %s\n", tone.file);
        const std::vector<uint8_t> mp3 = ReadFixture(tone.file);
        const Decoded whole = DecodeAll(mp3);
        REQUIRE(whole.opened);
        int rate = 0, channels = 0;
        Mp3Decoder* decoder = Mp3Open(mp3.data(), mp3.size(), &rate, &channels);
        REQUIRE(decoder);
        std::vector<int16_t> looped;
        std::vector<int16_t> chunk(static_cast<size_t>(kReadChunkFrames) * channels);
        for (int loop = 0; loop < kPasses; ++loop) {
            const size_t passStart = looped.size();
            // Bounded: a pass that ran on past the tone would fail below.
            while (looped.size() - passStart <= whole.samples.size()) {
                const size_t got = Mp3Read(decoder, chunk.data(), kReadChunkFrames);
                if (got == 0 && Mp3Ended(decoder)) break;
                looped.insert(looped.end(), chunk.begin(), chunk.begin() + got * channels);
            }
            CHECK(std::equal(looped.begin() + passStart, looped.end(), whole.samples.begin(), whole.samples.end()));
            CHECK(Mp3Rewind(decoder));
        }
        Mp3Close(decoder);
        if (tone.tagged) {
            const size_t quiet = LongestQuietRun(looped, channels);
            std::printf("    longest quiet run over %d passes: %zu frames\n", kPasses, quiet);
            CHECK(quiet <= kJoinQuietFramesAllowed);
        }
    }
}

CHECK_CASE(TagsAndLeadingJunkAreSkipped) {
    const std::vector<uint8_t> tone = ReadFixture(kTones[0].file);
    const Decoded plain = DecodeAll(tone);
    REQUIRE(plain.opened);

    struct Wrapped {
        const char* what;
        std::vector<uint8_t> before;
        std::vector<uint8_t> after;
    };
    std::vector<uint8_t> id3v1(128, 0);
    std::memcpy(id3v1.data(), "TAG", 3);
    const Wrapped cases[] = {
        {"ID3v2 tag of sync patterns", Id3v2Tag(3000, false), {}},
        {"ID3v2 tag with footer", Id3v2Tag(200, true), {}},
        {"junk before the first frame", RandomBytes(777, kJunkSeed), {}},
        {"ID3v1 tag at the end", {}, id3v1},
    };
    for (const Wrapped& c : cases) {
        std::printf("  %s\n", c.what);
        std::vector<uint8_t> data = c.before;
        data.insert(data.end(), tone.begin(), tone.end());
        data.insert(data.end(), c.after.begin(), c.after.end());
        const Decoded d = DecodeAll(data);
        REQUIRE(d.opened);
        CHECK(d.sampleRate == plain.sampleRate);
        CHECK(d.channels == plain.channels);
        // The same samples: the info tag is still found, and trimmed, behind them.
        CHECK(d.samples == plain.samples);
    }
}

// A damaged tag must not cut the music short: its delay and padding are
// only believed when the tag's CRC holds, and otherwise the whole decoded
// stream plays, as for a file without the tag.
CHECK_CASE(AnInfoTagFailingItsCrcTrimsNothing) {
    // lame writes every Xing field (120 bytes from "Info"); the LAME
    // extension's delay and padding follow 21 bytes after them.
    constexpr size_t kLameExtensionFromInfo = 120;
    constexpr size_t kDelayFromLameExtension = 21;
    std::vector<uint8_t> mp3 = ReadFixture(kTones[0].file);
    const auto info = std::search(mp3.begin(), mp3.end(), std::begin("Info"), std::end("Info") - 1);
    REQUIRE(info != mp3.end());
    const size_t delayByte = static_cast<size_t>(info - mp3.begin()) + kLameExtensionFromInfo + kDelayFromLameExtension;
    REQUIRE(delayByte < mp3.size());
    mp3[delayByte] ^= 0x20;  // a different delay, which the CRC no longer covers

    // The same tone without the tag: lame wrote the same audio frames.
    const Decoded untagged = DecodeAll(ReadFixture(kTones[3].file));
    const Decoded d = DecodeAll(mp3);
    REQUIRE(d.opened && untagged.opened);
    std::printf("  %zu frames decoded, %zu without the tag\n", d.Frames(), untagged.Frames());
    CHECK(d.samples == untagged.samples);
}

CHECK_CASE(DataWithoutMpegFramesIsRefused) {
    const std::vector<uint8_t> tone = ReadFixture(kTones[0].file);
    REQUIRE(tone.size() > 4);
    const std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // A single valid frame header whose frame runs past the end of the data.
    const std::vector<uint8_t> loneHeader(tone.begin(), tone.begin() + 4);
    struct Refused {
        const char* what;
        std::vector<uint8_t> data;
    };
    const Refused cases[] = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"random bytes", RandomBytes(64 * 1024, kJunkSeed)},
        {"a WAVE header", wave},
        {"an ID3v2 tag and nothing else", Id3v2Tag(100, false)},
        {"an ID3v2 tag claiming more than the file", std::vector<uint8_t>{'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}},
        {"a lone frame header", loneHeader},
    };
    for (const Refused& c : cases) {
        std::printf("  %s\n", c.what);
        int rate = -1, channels = -1;
        Mp3Decoder* decoder = Mp3Open(c.data.data(), c.data.size(), &rate, &channels);
        CHECK(decoder == nullptr);
        Mp3Close(decoder);
    }
}

CHECK_CASE(DamagedStreamsEndWithoutStalling) {
    const std::vector<uint8_t> tone = ReadFixture(kTones[0].file);
    REQUIRE(tone.size() > 2000);
    const size_t middle = tone.size() / 2;
    const std::vector<uint8_t> noise = RandomBytes(600, kJunkSeed);

    std::vector<uint8_t> zeroed = tone;
    std::fill(zeroed.begin() + middle, zeroed.begin() + middle + 600, 0);
    std::vector<uint8_t> noisy = tone;
    std::copy(noise.begin(), noise.end(), noisy.begin() + middle);
    const std::vector<uint8_t> truncated(tone.begin(), tone.begin() + middle + 77);
    std::vector<uint8_t> junkTail = tone;
    junkTail.insert(junkTail.end(), noise.begin(), noise.end());

    struct Damaged {
        const char* what;
        std::vector<uint8_t> data;
    };
    const Damaged cases[] = {
        {"zeros in the middle", zeroed},
        {"noise in the middle", noisy},
        {"cut off inside a frame", truncated},
        {"junk after the last frame", junkTail},
    };
    const Decoded plain = DecodeAll(tone);
    for (const Damaged& c : cases) {
        std::printf("  %s\n", c.what);
        const Decoded d = DecodeAll(c.data);
        REQUIRE(d.opened);
        CHECK(d.Frames() > plain.Frames() / 3);
        CHECK(d.Frames() < plain.Frames() + plain.Frames() / 4);
    }
}
