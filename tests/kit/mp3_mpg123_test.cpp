// The Linux MP3 decoder over libmpg123: the lame-encoded tone decodes to
// exactly the samples that went in (gapless), every pass after a rewind is
// the first again (also for a file whose rate changes part-way), free format
// decodes, and data without MPEG audio is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit_fixture.h"
#include "mp3_decoder.h"
#include "mpeg_reader.h"
#include "music_format.h"

namespace {

using kit::DetectMusicFormat;
using kit::Mp3Close;
using kit::Mp3Decoder;
using kit::Mp3Open;
using kit::Mp3Read;
using kit::Mp3Rewind;
using kit::MusicFormat;

constexpr size_t kToneFrames = 44100;
constexpr size_t kReadFrames = 1000;

std::vector<int16_t> DecodePass(Mp3Decoder* decoder, int channels) {
    std::vector<int16_t> all;
    std::vector<int16_t> piece(kReadFrames * static_cast<size_t>(channels));
    while (size_t got = Mp3Read(decoder, piece.data(), kReadFrames))
        all.insert(all.end(), piece.begin(), piece.begin() + static_cast<long>(got) * channels);
    return all;
}

TEST(Mp3Mpg123, DecodesTheWholeToneGaplesslyAndRewindsToTheSameSamples) {
    const std::vector<uint8_t> mp3 = ReadFixture(KIT_TONE_MP3);
    ASSERT_EQ(DetectMusicFormat(mp3.data(), mp3.size()), MusicFormat::Mpeg);
    int rate = 0, channels = 0;
    Mp3Decoder* decoder = Mp3Open(mp3.data(), mp3.size(), &rate, &channels);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    const std::vector<int16_t> first = DecodePass(decoder, channels);
    EXPECT_EQ(first.size(), kToneFrames * 2) << "encoder delay and padding are trimmed";
    ASSERT_TRUE(Mp3Rewind(decoder));
    EXPECT_EQ(DecodePass(decoder, channels), first);
    Mp3Close(decoder);

    // Close enough to what lame was given: the same tone, not noise.
    const std::vector<uint8_t> wav = ReadFixture(KIT_TONE_WAV);
    ASSERT_GE(wav.size(), 44u + first.size() * 2);
    const int16_t* source = reinterpret_cast<const int16_t*>(wav.data() + 44);
    double error = 0, energy = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        error += (first[i] - source[i]) * double(first[i] - source[i]);
        energy += source[i] * double(source[i]);
    }
    EXPECT_LT(error, energy / 100) << "better than 20 dB signal to error";
}

// Two files of different MPEG versions end to end: a pass ends where the
// rate changes, and every later pass is the first again, to the sample.
TEST(Mp3Mpg123, EveryPassOfAFileWhoseRateChangesIsTheFirstAgain) {
    const std::vector<uint8_t> mp3 = ReadFixture(KIT_TWO_RATES_MP3);
    int rate = 0, channels = 0;
    Mp3Decoder* decoder = Mp3Open(mp3.data(), mp3.size(), &rate, &channels);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(rate, 44100);
    const std::vector<int16_t> first = DecodePass(decoder, channels);
    EXPECT_EQ(first.size(), kToneFrames / 2 * 2) << "the 44.1 kHz half, trimmed";
    for (int pass = 2; pass <= 3; ++pass) {
        ASSERT_TRUE(Mp3Rewind(decoder));
        EXPECT_EQ(DecodePass(decoder, channels), first) << "pass " << pass;
    }
    Mp3Close(decoder);
}

TEST(Mp3Mpg123, FreeFormatIsRecognisedAndDecodes) {
    const std::vector<uint8_t> mp3 = ReadFixture(KIT_FREE_FORMAT_MP3);
    ASSERT_EQ(DetectMusicFormat(mp3.data(), mp3.size()), MusicFormat::Mpeg);
    int rate = 0, channels = 0;
    Mp3Decoder* decoder = Mp3Open(mp3.data(), mp3.size(), &rate, &channels);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(DecodePass(decoder, channels).size(), kToneFrames * 2);
    Mp3Close(decoder);
}

TEST(Mp3Mpg123, RefusesDataWithoutMpegAudio) {
    const std::vector<std::vector<uint8_t>> cases = {
        {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0},
        std::vector<uint8_t>(4096, 0),
        {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'},
    };
    for (const auto& bytes : cases) {
        int rate = 0, channels = 0;
        Mp3Decoder* decoder = Mp3Open(bytes.data(), bytes.size(), &rate, &channels);
        EXPECT_EQ(decoder, nullptr);
        Mp3Close(decoder);
    }
}

TEST(MusicFormat, RecognisesContentBehindTagsAndRefusesStraySyncs) {
    std::vector<uint8_t> mp3 = ReadFixture(KIT_TONE_MP3);
    std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 4, 1, 2, 3, 4};
    tagged.insert(tagged.end(), 10, 0);  // the footer that flag 0x10 announces
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    EXPECT_EQ(kit::mpeg::SkipId3v2Tags(tagged.data(), tagged.size()), 24u);
    EXPECT_EQ(DetectMusicFormat(tagged.data(), tagged.size()), MusicFormat::Mpeg);

    // One plausible header followed by junk is not MPEG audio.
    std::vector<uint8_t> stray = {0xFF, 0xFB, 0x90, 0x64};
    stray.resize(2000, 0x20);
    EXPECT_EQ(DetectMusicFormat(stray.data(), stray.size()), MusicFormat::Unknown);
    const std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_EQ(DetectMusicFormat(riff.data(), riff.size()), MusicFormat::Wave);
}

}  // namespace
