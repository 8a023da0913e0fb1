// Rate conversion, measured: a pure tone from a source of 8 to 48 kHz comes
// out of the mixer with every image (device faster than the source) and every
// alias (device slower) more than 70 dB below the tone; a tone above the
// device's half rate is gone just as far. Played through the kit as music and
// as a looping sound, on the capture device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "audio_kit.h"
#include "kit_fixture.h"
#include "kit_test_controls.h"
#include "wave_bytes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kToneAmplitude = 16384;  // half of full scale
constexpr size_t kSpectrumFrames = 16384;
constexpr int kSettleFrames = 4096;     // past the start, where the filter meets the silence before
constexpr int kToneBins = 6;            // the window's main lobe and a margin, either side of the tone
constexpr double kLimitDb = -70.0;
constexpr int kSoundId = 1;

enum class Path { Music, Sound };

struct Case {
    int sourceRate;
    int toneHz;
    int deviceRate;
    Path path;
};

// One second of the tones, each at `amplitude`: a whole number of periods,
// so it loops seamlessly.
std::vector<uint8_t> ToneWave(int rate, std::initializer_list<int> hz, double amplitude = kToneAmplitude) {
    std::vector<int> samples(static_cast<size_t>(rate));
    for (size_t i = 0; i < samples.size(); ++i) {
        double sum = 0;
        for (int f : hz) sum += amplitude * std::sin(2 * kPi * f * static_cast<double>(i) / rate);
        samples[i] = static_cast<int>(std::lround(sum));
    }
    return test_bytes::Make(1, rate, 16, samples);
}

void Fft(std::vector<std::complex<double>>& values) {
    const size_t n = values.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(values[i], values[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2 * kPi / static_cast<double>(length));
        for (size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= turn) {
                const std::complex<double> even = values[start + k], odd = values[start + k + length / 2] * w;
                values[start + k] = even + odd;
                values[start + k + length / 2] = even - odd;
            }
        }
    }
}

// Magnitudes over a Blackman-Harris window (side lobes below -92 dB), scaled
// so that a tone of kToneAmplitude at a bin's centre reads 1.
std::vector<double> Spectrum(const std::vector<int16_t>& samples) {
    constexpr double kA[] = {0.35875, 0.48829, 0.14128, 0.01168};
    std::vector<std::complex<double>> values(samples.size());
    const double n = static_cast<double>(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const double x = 2 * kPi * static_cast<double>(i) / n;
        const double window = kA[0] - kA[1] * std::cos(x) + kA[2] * std::cos(2 * x) - kA[3] * std::cos(3 * x);
        values[i] = samples[i] * window;
    }
    Fft(values);
    std::vector<double> magnitudes(samples.size() / 2);
    const double scale = 2.0 / (n * kA[0] * kToneAmplitude);
    for (size_t i = 0; i < magnitudes.size(); ++i) magnitudes[i] = std::abs(values[i]) * scale;
    return magnitudes;
}

double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

class ResamplerTest : public KitTest {
protected:
    // The device's left channel while the tone plays, once settled.
    std::vector<int16_t> PlayTone(const Case& c) { return Play(c, ToneWave(c.sourceRate, {c.toneHz})); }

    std::vector<int16_t> Play(const Case& c, const std::vector<uint8_t>& wave) {
        kit_test::ResetKit();
        device = DeviceFormat{c.deviceRate, 2};
        kit_test::SetDevice(true, device.sampleRate, device.channels);
        EXPECT_EQ(KitInit(), 0);
        if (c.path == Path::Music) {
            WriteFile("bgm.mp3", wave);
            EXPECT_EQ(KitPlayMusic("bgm.mp3", KitPlayLoop), 0);
        } else {
            InstallWaveResource(kSoundId, wave);
            EXPECT_EQ(KitPlaySound(KitLoadSound(MAKEINTRESOURCE(kSoundId), "WAVE", 1), KitPlayLoop, 1), 0);
        }
        const std::vector<int16_t> left = Channel(RenderWithWorker(kSettleFrames + kSpectrumFrames), 2, 0);
        return std::vector<int16_t>(left.begin() + kSettleFrames, left.begin() + kSettleFrames + kSpectrumFrames);
    }
};

TEST_F(ResamplerTest, ImagesAndAliasesStayBelowSeventyDecibels) {
    const Case cases[] = {
        {8000, 1000, 44100, Path::Music},   {8000, 3000, 44100, Path::Music},  {11025, 1000, 44100, Path::Music},
        {16000, 1000, 44100, Path::Music},  {22050, 1000, 44100, Path::Music}, {22050, 8000, 44100, Path::Music},
        {32000, 1000, 44100, Path::Music},  {48000, 1000, 44100, Path::Music}, {48000, 1000, 22050, Path::Music},
        {22050, 1000, 44100, Path::Sound},  {8000, 3000, 22050, Path::Sound},  {48000, 17000, 44100, Path::Sound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toneHz << " Hz from " << c.sourceRate << " Hz to " << c.deviceRate
                                        << (c.path == Path::Music ? " Hz, music" : " Hz, sound"));
        const std::vector<double> spectrum = Spectrum(PlayTone(c));
        const double binHz = static_cast<double>(c.deviceRate) / kSpectrumFrames;
        const int toneBin = static_cast<int>(std::lround(c.toneHz / binHz));
        const double tone = *std::max_element(spectrum.begin() + toneBin - kToneBins, spectrum.begin() + toneBin + kToneBins);
        EXPECT_GT(Db(tone), -1.0) << "the tone itself passes";
        double worst = 0;
        int worstBin = 0;
        for (int bin = 0; bin < static_cast<int>(spectrum.size()); ++bin) {
            if (std::abs(bin - toneBin) <= kToneBins || spectrum[static_cast<size_t>(bin)] <= worst) continue;
            worst = spectrum[static_cast<size_t>(bin)];
            worstBin = bin;
        }
        EXPECT_LT(Db(worst / tone), kLimitDb) << "at " << worstBin * binHz << " Hz";
    }
}

// Each case with a positive control in the same file: a pilot tone well
// below the device's half rate, at the same level, must come through whole,
// so that silence (or a mixer that stopped) cannot pass for removal.
TEST_F(ResamplerTest, AToneAboveTheDevicesHalfRateIsRemoved) {
    constexpr int kPilotHz = 1000;
    const Case cases[] = {
        {48000, 23000, 44100, Path::Music},
        {44100, 15000, 22050, Path::Music},
        {48000, 20000, 22050, Path::Sound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toneHz << " Hz from " << c.sourceRate << " Hz to " << c.deviceRate
                                        << (c.path == Path::Music ? " Hz, music" : " Hz, sound"));
        const std::vector<double> spectrum = Spectrum(Play(c, ToneWave(c.sourceRate, {kPilotHz, c.toneHz}, kToneAmplitude / 2)));
        const double binHz = static_cast<double>(c.deviceRate) / kSpectrumFrames;
        const int pilotBin = static_cast<int>(std::lround(kPilotHz / binHz));
        const double pilot = *std::max_element(spectrum.begin() + pilotBin - kToneBins, spectrum.begin() + pilotBin + kToneBins);
        EXPECT_NEAR(Db(pilot), Db(0.5), 1.0) << "the pilot tone passes at its level";
        double worst = 0;
        int worstBin = 0;
        for (int bin = 0; bin < static_cast<int>(spectrum.size()); ++bin) {
            if (std::abs(bin - pilotBin) <= kToneBins || spectrum[static_cast<size_t>(bin)] <= worst) continue;
            worst = spectrum[static_cast<size_t>(bin)];
            worstBin = bin;
        }
        EXPECT_LT(Db(worst / pilot), kLimitDb) << "at " << worstBin * binHz << " Hz";
    }
}

}  // namespace
