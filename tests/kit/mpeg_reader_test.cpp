// The MPEG reader on frames built byte by byte and on lame's files: headers
// of every version and layer (free format included), ID3 tags, finding the
// first frame and finding one again after damage, walking frame by frame, the
// Xing/Info tag with its CRC, and the frame of silence that carries the bit
// reservoir.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "kit_fixture.h"
#include "mpeg_bytes.h"
#include "mpeg_reader.h"
#include "music_format.h"

namespace {

using kit::mpeg::FindFrame;
using kit::mpeg::FindStreamFrame;
using kit::mpeg::Frame;
using kit::mpeg::FrameHeader;
using kit::mpeg::ParseHeader;
using kit::mpeg::ReadFrameAt;
using kit::mpeg::Version;
using test_bytes::MpegFrames;

using Header = std::array<uint8_t, 4>;

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz, joint stereo: 417 bytes a frame.
constexpr Header kMpeg1Layer3 = {0xFF, 0xFB, 0x90, 0x64};
constexpr size_t kMpeg1Layer3Bytes = 417;
// The same in free format (bitrate index 0), unpadded and padded.
constexpr Header kFreeFormat = {0xFF, 0xFB, 0x00, 0x64};
constexpr Header kFreeFormatPadded = {0xFF, 0xFB, 0x02, 0x64};

struct HeaderCase {
    const char* name;
    Header bytes;
    Version version;
    int layer, sampleRate, channels, bitrateKbps, samplesPerFrame;
    size_t frameBytes;
};

TEST(MpegReader, ParsesHeadersOfEveryVersionAndLayer) {
    const HeaderCase cases[] = {
        {"MPEG-1 layer III", kMpeg1Layer3, Version::Mpeg1, 3, 44100, 2, 128, 1152, kMpeg1Layer3Bytes},
        {"padded", {0xFF, 0xFB, 0x92, 0x64}, Version::Mpeg1, 3, 44100, 2, 128, 1152, kMpeg1Layer3Bytes + 1},
        {"MPEG-2 layer III mono", {0xFF, 0xF3, 0x84, 0xC4}, Version::Mpeg2, 3, 24000, 1, 64, 576, 192},
        {"MPEG-2.5 layer III", {0xFF, 0xE3, 0x10, 0x44}, Version::Mpeg25, 3, 11025, 2, 8, 576, 52},
        {"MPEG-1 layer II", {0xFF, 0xFD, 0xC4, 0x04}, Version::Mpeg1, 2, 48000, 2, 256, 1152, 768},
        {"MPEG-1 layer I", {0xFF, 0xFF, 0xA0, 0x04}, Version::Mpeg1, 1, 44100, 2, 320, 384, 348},
        {"MPEG-2 layer I padded", {0xFF, 0xF7, 0x12, 0xC4}, Version::Mpeg2, 1, 22050, 1, 32, 384, 68 + 4},
        {"free format", kFreeFormat, Version::Mpeg1, 3, 44100, 2, 0, 1152, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHeader header;
        ASSERT_TRUE(ParseHeader(c.bytes.data(), &header));
        EXPECT_EQ(header.version, c.version);
        EXPECT_EQ(header.layer, c.layer);
        EXPECT_EQ(header.sampleRate, c.sampleRate);
        EXPECT_EQ(header.channels, c.channels);
        EXPECT_EQ(header.bitrateKbps, c.bitrateKbps);
        EXPECT_EQ(header.samplesPerFrame, c.samplesPerFrame);
        EXPECT_EQ(header.bytes, c.frameBytes);
    }
    const std::pair<const char*, Header> refused[] = {
        {"no sync", {0xFF, 0x1B, 0x90, 0x64}},      {"reserved version", {0xFF, 0xEB, 0x90, 0x64}},
        {"reserved layer", {0xFF, 0xF9, 0x90, 0x64}}, {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x64}},
        {"reserved rate", {0xFF, 0xFB, 0x9C, 0x64}},  {"reserved emphasis", {0xFF, 0xFB, 0x90, 0x66}},
    };
    for (const auto& [name, bytes] : refused) {
        FrameHeader header;
        EXPECT_FALSE(ParseHeader(bytes.data(), &header)) << name;
    }
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct FindCase {
    const char* name;
    std::vector<uint8_t> data;
    size_t from;
    bool found;
    size_t offset, frameBytes;  // when found
};

TEST(MpegReader, FindsTheFirstPlausibleFrameIncludingFreeFormat) {
    const std::vector<uint8_t> junk(100, 0x20);
    std::vector<uint8_t> freePadded = Concat({MpegFrames(kFreeFormatPadded, 601, 1), MpegFrames(kFreeFormat, 600, 2)});
    std::vector<uint8_t> damaged = MpegFrames(kMpeg1Layer3, kMpeg1Layer3Bytes, 6);
    std::fill(damaged.begin() + 500, damaged.begin() + 1000, 0xFF);  // into frames 1 and 2
    const FindCase cases[] = {
        {"two frames behind junk", Concat({junk, MpegFrames(kMpeg1Layer3, kMpeg1Layer3Bytes, 2)}), 0, true, 100,
         kMpeg1Layer3Bytes},
        {"one frame that ends the data", MpegFrames(kMpeg1Layer3, kMpeg1Layer3Bytes, 1), 0, true, 0, kMpeg1Layer3Bytes},
        {"a header followed by junk", Concat({MpegFrames(kMpeg1Layer3, kMpeg1Layer3Bytes, 1), junk}), 0, false, 0, 0},
        {"a header whose frame runs past the end", MpegFrames(kMpeg1Layer3, 200, 1), 0, false, 0, 0},
        {"free format behind junk", Concat({junk, MpegFrames(kFreeFormat, 600, 3)}), 0, true, 100, 600},
        {"free format, the first frame padded", freePadded, 0, true, 0, 601},
        {"free format with no second header", Concat({MpegFrames(kFreeFormat, 600, 1), std::vector<uint8_t>(5000)}), 0,
         false, 0, 0},
        {"free format longer than any frame", MpegFrames(kFreeFormat, 5000, 3), 0, false, 0, 0},
        {"resynchronising after damage", damaged, 500, true, 3 * kMpeg1Layer3Bytes, kMpeg1Layer3Bytes},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame{};
        ASSERT_EQ(FindFrame(c.data.data(), c.data.size(), c.from, c.data.size(), &frame), c.found);
        if (!c.found) continue;
        EXPECT_EQ(frame.offset, c.offset);
        EXPECT_EQ(frame.header.bytes, c.frameBytes);
    }
}

// Finding the way back into one stream: frames of another stream (here
// MPEG-2 mono, which a decoder opened on MPEG-1 stereo cannot take) and lone
// headers are passed over.
TEST(MpegReader, FindsTheNextFrameOfItsOwnStreamAfterDamage) {
    const Header otherStream = {0xFF, 0xF3, 0x84, 0xC4};  // MPEG-2 layer III mono, 192 bytes
    const std::vector<uint8_t> junk(100, 0x20);
    FrameHeader stream;
    ASSERT_TRUE(ParseHeader(kMpeg1Layer3.data(), &stream));
    std::vector<uint8_t> freeFormat = MpegFrames(kFreeFormat, 600, 3);
    Frame first{};
    ASSERT_TRUE(FindFrame(freeFormat.data(), freeFormat.size(), 0, freeFormat.size(), &first));
    const FrameHeader freeStream = first.header;
    const std::vector<uint8_t> lone = MpegFrames(kMpeg1Layer3, kMpeg1Layer3Bytes, 1);
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        FrameHeader stream;
        bool found;
        size_t offset;
    } cases[] = {
        {"frames of another stream, then its own", Concat({junk, MpegFrames(otherStream, 192, 3),
                                                           MpegFrames(kMpeg1Layer3, kMpeg1Layer3Bytes, 2)}),
         stream, true, 100 + 3 * 192},
        {"a lone header in junk, then frames", Concat({junk, {lone.begin(), lone.begin() + 4}, junk,
                                                       MpegFrames(kMpeg1Layer3, kMpeg1Layer3Bytes, 2)}),
         stream, true, 100 + 4 + 100},
        {"the last frame, which ends the data", Concat({junk, lone}), stream, true, 100},
        {"only another stream", Concat({junk, MpegFrames(otherStream, 192, 4)}), stream, false, 0},
        {"free format, its length known from the stream", Concat({junk, freeFormat}), freeStream, true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame{};
        ASSERT_EQ(FindStreamFrame(c.data.data(), c.data.size(), 0, c.data.size(), c.stream, &frame), c.found);
        if (c.found) {
            EXPECT_EQ(frame.offset, c.offset);
        }
    }
}

// The stream's free-format length comes from the first frame found: when
// that frame is padded, the unpadded length is one slot less, and every frame
// after it is that length or, padded, one byte more.
TEST(MpegReader, WalksAFreeFormatStreamFrameByFrame) {
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<size_t> offsets;
    } cases[] = {
        {"from an unpadded frame",
         Concat({MpegFrames(kFreeFormat, 600, 2), MpegFrames(kFreeFormatPadded, 601, 1), MpegFrames(kFreeFormat, 600, 2)}),
         {0, 600, 1200, 1801, 2401}},
        {"from a padded frame",
         Concat({MpegFrames(kFreeFormatPadded, 601, 1), MpegFrames(kFreeFormat, 600, 2), MpegFrames(kFreeFormatPadded, 601, 2),
                 MpegFrames(kFreeFormat, 600, 1)}),
         {0, 601, 1201, 1801, 2402, 3003}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame{};
        ASSERT_TRUE(FindFrame(c.data.data(), c.data.size(), 0, c.data.size(), &frame));
        const FrameHeader stream = frame.header;
        EXPECT_EQ(stream.freeFormatBytes, 600u);
        std::vector<size_t> offsets = {frame.offset};
        while (ReadFrameAt(c.data.data(), c.data.size(), frame.offset + frame.header.bytes, stream, &frame))
            offsets.push_back(frame.offset);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(frame.offset + frame.header.bytes, c.data.size());
    }
}

TEST(MpegReader, SkipsEveryId3v2TagInFront) {
    const std::vector<uint8_t> frames = MpegFrames(kMpeg1Layer3, kMpeg1Layer3Bytes, 2);
    // Bodies full of sync bytes: read as audio, they would look like frames.
    const std::vector<uint8_t> first = test_bytes::Id3v2Tag(300, false, 0xFF);
    const std::vector<uint8_t> second = test_bytes::Id3v2Tag(50, true, 0xFF);
    const std::vector<uint8_t> tagged = Concat({first, second, frames});
    EXPECT_EQ(kit::mpeg::SkipId3v2Tags(tagged.data(), tagged.size()), first.size() + second.size());
    EXPECT_EQ(kit::DetectMusicFormat(tagged.data(), tagged.size()), kit::MusicFormat::Mpeg);

    std::vector<uint8_t> unreadable = Concat({first, test_bytes::Id3v2Tag(10), frames});
    unreadable[first.size() + 9] = 0x80;  // not a synchsafe size: not a tag, so audio is looked for from here
    EXPECT_EQ(kit::mpeg::SkipId3v2Tags(unreadable.data(), unreadable.size()), first.size());
    std::vector<uint8_t> overlong = test_bytes::Id3v2Tag(10);
    overlong[8] = 0x7F;  // claims about 16 kB
    EXPECT_EQ(kit::mpeg::SkipId3v2Tags(overlong.data(), overlong.size()), overlong.size());
}

// lame's Info frame: the frame count, and the encoder's delay and padding
// behind a CRC that must hold.
TEST(MpegReader, ReadsLamesInfoTagAndDistrustsItWhenItsCrcFails) {
    std::vector<uint8_t> mp3 = ReadFixture(KIT_TONE_MP3);
    Frame first{};
    ASSERT_TRUE(FindFrame(mp3.data(), mp3.size(), 0, mp3.size(), &first));
    kit::mpeg::InfoTag tag;
    ASSERT_TRUE(kit::mpeg::ReadInfoTag(mp3.data() + first.offset, mp3.size() - first.offset, first.header, &tag));
    EXPECT_TRUE(tag.hasEncoderGap);
    // lame's delay is 576 samples; the one second of audio plus delay and
    // padding fill whole frames of 1152.
    EXPECT_EQ(tag.encoderDelay, 576);
    ASSERT_TRUE(tag.hasFrameCount);
    EXPECT_EQ(static_cast<int>(tag.frames) * 1152, 44100 + tag.encoderDelay + tag.encoderPadding);

    // The frames after the tag walk to the end of the file.
    Frame frame = first;
    uint32_t walked = 0;
    while (ReadFrameAt(mp3.data(), mp3.size(), frame.offset + frame.header.bytes, first.header, &frame)) ++walked;
    EXPECT_EQ(walked, tag.frames);
    EXPECT_EQ(frame.offset + frame.header.bytes, mp3.size());

    const auto info = std::search(mp3.begin(), mp3.end(), std::begin("Info"), std::end("Info") - 1);
    ASSERT_NE(info, mp3.end());
    constexpr size_t kDelayFromInfo = 120 + 21;  // past every Xing field, then into LAME's extension
    mp3[static_cast<size_t>(info - mp3.begin()) + kDelayFromInfo] ^= 0x20;
    ASSERT_TRUE(kit::mpeg::ReadInfoTag(mp3.data() + first.offset, mp3.size() - first.offset, first.header, &tag));
    EXPECT_FALSE(tag.hasEncoderGap);
    EXPECT_TRUE(tag.hasFrameCount);
}

// A frame of silence that carries what later frames reach back into: at the
// end of its main data, no more than its version lets a frame reach back,
// its side information zeros (so it decodes to silence whatever it carries).
TEST(MpegReader, ASilentFrameCarriesTheReservoirAtTheEndOfItsMainData) {
    struct Case {
        const char* name;
        Header header;
        int channels;
        size_t reservoirBytes, carried;
    };
    const Case cases[] = {
        {"MPEG-1 stereo, more than a frame reaches back", kMpeg1Layer3, 2, 600, 511},
        {"MPEG-1 mono, a little", kMpeg1Layer3, 1, 100, 100},
        {"MPEG-2 mono, more than a frame reaches back", {0xFF, 0xF3, 0x84, 0xC4}, 1, 600, 255},
        {"nothing to carry", kMpeg1Layer3, 2, 0, 0},
    };
    std::vector<uint8_t> reservoir(600);
    for (size_t i = 0; i < reservoir.size(); ++i) reservoir[i] = static_cast<uint8_t>(1 + i % 251);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> frame(4096, 0xEE);
        const size_t bytes = kit::mpeg::SilentFrameCarrying(c.header.data(), c.channels, reservoir.data(),
                                                            c.reservoirBytes, frame.data(), frame.size());
        FrameHeader header;
        ASSERT_TRUE(ParseHeader(frame.data(), &header));
        ASSERT_EQ(bytes, header.bytes);
        EXPECT_EQ(header.channels, c.channels);
        const size_t mainData = kit::mpeg::MainDataOffset(header);
        const auto carriedFrom = frame.begin() + static_cast<long>(bytes - c.carried);
        EXPECT_TRUE(std::all_of(frame.begin() + 4, carriedFrom, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::equal(carriedFrom, frame.begin() + static_cast<long>(bytes),
                               reservoir.begin() + static_cast<long>(c.reservoirBytes - c.carried)));
        EXPECT_GE(bytes - mainData, c.carried);
    }
}

}  // namespace
