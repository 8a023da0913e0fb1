// The Windows MP3 decoder on damaged files: junk runs of growing size after a
// valid frame, junk made of sync bytes, headers or plausible frames, damaged
// headers, a cut, and tag fields that lie. Every pass ends, in time linear in
// the file's size with no long single read, and the valid audio before and
// after the damage is heard as libmpg123 decodes it from the intact file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check_harness.h"
#include "mp3_damaged_files.h"
#include "mp3_decoder.h"
#include "mp3_pass.h"
#include "mpeg_bytes.h"
#include "music_stream.h"
#include "random_bytes.h"

using kit::FeedMusicStream;
using kit::Mp3Close;
using kit::Mp3Decoder;
using kit::Mp3Open;
using kit::MusicStream;
using kit::OpenMusicStream;
using kit::PopMusicFrame;
using mp3_files::FrameOffsets;
using mp3_files::Inserted;
using mp3_files::WithInfoTagFrameCount;

namespace {

using test_bytes::Id3v2TagClaiming;
using test_bytes::RandomBytes;

// A variable-rate MPEG-1 stereo file of the reference set (no ID3 tags: its
// first frame is lame's info frame) and libmpg123's decode of it.
constexpr const char* kBaseFile = "vbr2_44100_2";
constexpr int kChannels = 2;
constexpr int kSampleRate = 44100;
constexpr size_t kSamplesPerFrame = 1152;
constexpr int kSampleTolerance = 2;
constexpr size_t kChunkFrames = 4096;  // as the kit's worker reads
constexpr size_t kMaxCalls = 1000000;
// Damage goes in after this frame; the audio of the frames before it and of
// the last part of the file must come out as in the reference.
constexpr size_t kDamagedFrame = 20;
constexpr size_t kHeadFrames = 8000;  // well inside the first 20 frames, after the trimmed delay
constexpr size_t kTailFrames = 8000;  // ends 8000 frames before the end
// Hang detectors, far above what the decoder takes (milliseconds per megabyte):
// decoding that grew with the junk's size times anything would pass them.
constexpr double kPassSecondsAllowed = 5.0;
constexpr double kSecondsPerMegabyteAllowed = 1.0;
constexpr double kLongestReadSecondsAllowed = 2.0;
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
constexpr size_t kKilobyte = 1024;
constexpr size_t kPatternJunkBytes = 256 * kKilobyte;  // sync bytes, repeated headers
constexpr int kNoiseFrames = 2000;
constexpr size_t kZeroedBytes = 4 * kKilobyte;
constexpr size_t kHeaderBytes = 4;

bool Near(const int16_t* a, const int16_t* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (std::abs(a[i] - b[i]) > kSampleTolerance) return false;
    return true;
}

// True when `part` appears in `samples` at some frame offset.
bool Contains(const std::vector<int16_t>& samples, const int16_t* part, size_t frames) {
    const size_t values = frames * kChannels;
    for (size_t at = 0; at + values <= samples.size(); at += kChannels)
        if (Near(samples.data() + at, part, values)) return true;
    return false;
}

enum class Heard {
    Around,      // the head and the tail of the reference
    Head,        // the head: the data ends early, or decodable noise takes the tail's place
    Whole,       // exactly the reference
    AtLeastAll,  // the whole reference first, perhaps more after it
};

struct Damaged {
    std::string what;
    std::vector<uint8_t> data;
    Heard heard;
};

std::vector<int16_t> ReadReference() {
    const std::vector<uint8_t> bytes = ReadFileBytes((std::string(kBaseFile) + ".pcm").c_str());
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

}  // namespace

CHECK_CASE(DamagedFilesEndSoonAndTheAudioAroundTheDamageIsHeard) {
    const std::vector<uint8_t> mp3 = ReadFileBytes((std::string(kBaseFile) + ".mp3").c_str());
    const std::vector<int16_t> reference = ReadReference();
    const std::vector<size_t> frames = FrameOffsets(mp3);
    const size_t referenceFrames = reference.size() / kChannels;
    REQUIRE(frames.size() > kDamagedFrame * 2);
    REQUIRE(referenceFrames > kHeadFrames + 2 * kTailFrames + kDamagedFrame * kSamplesPerFrame);
    const size_t after = frames[kDamagedFrame + 1];  // the end of the damaged frame

    std::vector<Damaged> cases;
    for (size_t kilobytes : {1, 64, 1024, 8192})
        cases.push_back({std::to_string(kilobytes) + " kB of random bytes after a frame",
                         Inserted(mp3, after, RandomBytes(kilobytes * kKilobyte, 7)), Heard::Around});
    cases.push_back({"256 kB of sync bytes after a frame",
                     Inserted(mp3, after, std::vector<uint8_t>(kPatternJunkBytes, 0xFF)), Heard::Around});
    const uint8_t* header = &mp3[frames[kDamagedFrame]];
    std::vector<uint8_t> headers;
    while (headers.size() < kPatternJunkBytes) headers.insert(headers.end(), header, header + kHeaderBytes);
    cases.push_back({"256 kB of the stream's frame header over and over", Inserted(mp3, after, headers),
                     Heard::Around});
    // Frames the decoder cannot tell from audio; what the codec makes of them
    // counts against the info tag's length, which then ends the pass early.
    std::vector<uint8_t> noiseFrames;
    const size_t frameBytes = frames[kDamagedFrame + 1] - frames[kDamagedFrame];
    for (int i = 0; i < kNoiseFrames; ++i) {
        std::vector<uint8_t> frame = RandomBytes(frameBytes, 1000 + i);
        std::copy(header, header + kHeaderBytes, frame.begin());
        noiseFrames.insert(noiseFrames.end(), frame.begin(), frame.end());
    }
    cases.push_back({"2000 frames of noise behind good headers", Inserted(mp3, after, noiseFrames), Heard::Head});

    std::vector<uint8_t> headersDamaged = mp3;
    headersDamaged[frames[kDamagedFrame - 3]] = 0;          // no sync
    headersDamaged[frames[kDamagedFrame - 2] + 1] ^= 0x06;  // layer I
    headersDamaged[frames[kDamagedFrame - 1] + 2] ^= 0x04;  // another rate
    headersDamaged[frames[kDamagedFrame] + 2] |= 0xF0;      // bad bit rate
    cases.push_back({"four damaged headers in a row", headersDamaged, Heard::Around});
    std::vector<uint8_t> zeroed = mp3;
    std::fill(zeroed.begin() + after, zeroed.begin() + after + kZeroedBytes, 0);
    cases.push_back({"4 kB zeroed", zeroed, Heard::Around});
    cases.push_back({"cut off inside a frame",
                     std::vector<uint8_t>(mp3.begin(), mp3.begin() + frames[kDamagedFrame * 2] + 100), Heard::Head});
    cases.push_back({"info tag claiming a million frames", WithInfoTagFrameCount(mp3, 1000000), Heard::AtLeastAll});
    cases.push_back({"info tag claiming no frames", WithInfoTagFrameCount(mp3, 0), Heard::AtLeastAll});
    const std::vector<uint8_t> picture = Id3v2TagClaiming(RandomBytes(100 * kKilobyte, 99), 40 * kKilobyte);
    std::vector<uint8_t> shortTag = picture;
    shortTag.insert(shortTag.end(), mp3.begin(), mp3.end());
    cases.push_back({"ID3v2 tag whose size stops inside it", shortTag, Heard::Whole});

    for (const Damaged& c : cases) {
        std::printf("  %s\n", c.what.c_str());
        REQUIRE(!c.data.empty());
        int rate = 0, channels = 0;
        Mp3Decoder* decoder = Mp3Open(c.data.data(), c.data.size(), &rate, &channels);
        CHECK(decoder != nullptr);
        if (!decoder) continue;
        CHECK(rate == kSampleRate && channels == kChannels);
        const Mp3Pass pass = ReadMp3Pass(decoder, kChannels, kChunkFrames, kMaxCalls);
        Mp3Close(decoder);

        const double megabytes = c.data.size() / kBytesPerMegabyte;
        const size_t got = pass.samples.size() / kChannels;
        std::printf("    %.2f MB: %zu frames (intact %zu) in %zu reads, %.1f ms, %.1f ms per MB, "
                    "longest read %.2f ms\n",
                    megabytes, got, referenceFrames, pass.calls, pass.seconds * 1e3, pass.seconds * 1e3 / megabytes,
                    pass.longestCallSeconds * 1e3);
        CHECK(pass.ended);
        CHECK(pass.seconds <= kPassSecondsAllowed + kSecondsPerMegabyteAllowed * megabytes);
        CHECK(pass.longestCallSeconds <= kLongestReadSecondsAllowed);
        CHECK(got >= kHeadFrames && Near(pass.samples.data(), reference.data(), kHeadFrames * kChannels));
        switch (c.heard) {
        case Heard::Around: {
            const int16_t* tail = reference.data() + (referenceFrames - 2 * kTailFrames) * kChannels;
            CHECK(Contains(pass.samples, tail, kTailFrames));
            break;
        }
        case Heard::Head:
            break;
        case Heard::Whole:
            CHECK(got == referenceFrames && Near(pass.samples.data(), reference.data(), reference.size()));
            break;
        case Heard::AtLeastAll:
            CHECK(got >= referenceFrames && Near(pass.samples.data(), reference.data(), reference.size()));
            break;
        }
    }
}

// The music stream as the kit's worker feeds it: a read that spent its share
// of work on junk and gave nothing is not the end of the data, so the stream
// goes on past a long junk run instead of looping back before the rest of
// the track, and no feed (one hold of the kit's lock) is long.
CHECK_CASE(TheStreamOfADamagedFilePlaysOnPastALongJunkRun) {
    constexpr size_t kJunkBytes = 4096 * kKilobyte;
    constexpr size_t kMaxFeeds = 100000;
    // The stream hands out source frames; the device rate only shapes its mixing.
    constexpr int kDeviceRate = 44100;
    const std::vector<uint8_t> mp3 = ReadFileBytes((std::string(kBaseFile) + ".mp3").c_str());
    const std::vector<int16_t> reference = ReadReference();
    const std::vector<size_t> frames = FrameOffsets(mp3);
    REQUIRE(frames.size() > kDamagedFrame + 1 && !reference.empty());
    std::unique_ptr<MusicStream> stream =
        OpenMusicStream(Inserted(mp3, frames[kDamagedFrame + 1], RandomBytes(kJunkBytes, 11)), true, kDeviceRate);
    REQUIRE(stream != nullptr);

    using Clock = std::chrono::steady_clock;
    std::vector<int16_t> played;
    double longestFeed = 0.0;
    size_t feeds = 0;
    while (played.size() < reference.size() && feeds < kMaxFeeds && !stream->sourceEnded) {
        const Clock::time_point before = Clock::now();
        FeedMusicStream(*stream, kChunkFrames);
        longestFeed = std::max(longestFeed, std::chrono::duration<double>(Clock::now() - before).count());
        ++feeds;
        int16_t frame[kChannels];
        while (PopMusicFrame(*stream, frame)) played.insert(played.end(), frame, frame + kChannels);
    }
    std::printf("  %zu feeds for one pass, longest %.2f ms\n", feeds, longestFeed * 1e3);
    CHECK(played.size() >= reference.size());
    CHECK(Near(played.data(), reference.data(), std::min(played.size(), reference.size())));
    CHECK(longestFeed <= kLongestReadSecondsAllowed);
}
