// The landing sound: WAVE fields, length, channels, level, and the silence
// around its two bursts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "asset_files.h"

namespace {

constexpr size_t kDataOffset = 44;
constexpr int kFrames = 2712;
constexpr int kSilence = 128;

const Bytes& Wave() {
    static const Bytes wave = ReadGeneratedFile("landing.wav");
    return wave;
}

int Sample(int frame, int channel) { return Wave()[kDataOffset + 2 * frame + channel]; }

TEST(LandingSound, IsARiffWaveOfTwoChunks) {
    const Bytes& wave = Wave();
    ASSERT_EQ(wave.size(), 5468u);
    EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
    EXPECT_EQ(Read32(wave, 4), 5460u);
    EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Read32(wave, 16), 16u);
    EXPECT_EQ(Read16(wave, 20), 1) << "PCM";
    EXPECT_EQ(Read16(wave, 22), 2) << "channels";
    EXPECT_EQ(Read32(wave, 24), 22050u);
    EXPECT_EQ(Read32(wave, 28), 44100u);
    EXPECT_EQ(Read16(wave, 32), 2) << "block alignment";
    EXPECT_EQ(Read16(wave, 34), 8) << "bits per sample";
    EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
    EXPECT_EQ(Read32(wave, 40), 5424u);
    EXPECT_EQ(kDataOffset + 2 * kFrames, wave.size()) << "nothing after the data";
}

TEST(LandingSound, ChannelsAreIdenticalAndWithinTheLevel) {
    int lowest = 255, highest = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        ASSERT_EQ(Sample(frame, 0), Sample(frame, 1)) << "frame " << frame;
        lowest = std::min(lowest, Sample(frame, 0));
        highest = std::max(highest, Sample(frame, 0));
    }
    EXPECT_GE(lowest, 91);
    EXPECT_LE(highest, 153);
    // A sound that barely moves would pass the range check too.
    EXPECT_LE(lowest, 95);
    EXPECT_GE(highest, 149);
}

// Frame ranges, in sample frames, of silence and of sound: before the first
// burst, its tone, its quiet tail, the second burst 1470 frames later, and
// the silence to the end.
struct Stretch {
    int first, last;
    bool silent;
};

const Stretch kStretches[] = {
    {0, 21, true},        // up to 1 ms
    {44, 793, false},     // 2 ms to 36 ms: sounding
    {1102, 1491, true},   // 50 ms to the second burst
    {1514, 2263, false},  // 68 ms to 102 ms: sounding
    {2572, 2711, true},   // silent to the end
};

double PeakDeviation(const Stretch& stretch) {
    double peak = 0;
    for (int frame = stretch.first; frame <= stretch.last; ++frame) {
        peak = std::max(peak, std::abs(Sample(frame, 0) - kSilence) * 1.0);
    }
    return peak;
}

TEST(LandingSound, TwoBurstsBetweenSilence) {
    for (const Stretch& stretch : kStretches) {
        if (stretch.silent) {
            for (int frame = stretch.first; frame <= stretch.last; ++frame) {
                ASSERT_EQ(Sample(frame, 0), kSilence) << "frame " << frame;
            }
        } else {
            EXPECT_GE(PeakDeviation(stretch), 20) << "frames " << stretch.first << " to " << stretch.last;
        }
    }
}

// Strength of one frequency over the first burst's held tone.
double Magnitude(double hz) {
    constexpr double kPi = 3.14159265358979323846;
    double re = 0, im = 0;
    for (int frame = 44; frame < 794; ++frame) {
        const double phase = 2 * kPi * hz * frame / 22050;
        re += (Sample(frame, 0) - kSilence) * std::cos(phase);
        im += (Sample(frame, 0) - kSilence) * std::sin(phase);
    }
    return std::hypot(re, im);
}

TEST(LandingSound, ToneIs880HzWithAStrongSecondHarmonic) {
    const double fundamental = Magnitude(880);
    const double harmonic = Magnitude(1760);
    EXPECT_GT(harmonic, 0.3 * fundamental);
    for (double other : {440.0, 660.0, 1320.0, 2640.0}) EXPECT_LT(Magnitude(other), 0.1 * fundamental) << other << " Hz";
}

}  // namespace
