// The landing sound, synthesised from assets/landing_sound_params.h into a
// RIFF WAVE file.
#include "landing_sound.h"

#include <cmath>

#include "landing_sound_params.h"
#include "wave_encoder.h"

namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

// Burst level at `t` frames from the burst's own start: 0 outside it.
double BurstEnvelope(int t) {
    if (t < kBurstStartFrame || t >= kBurstEndFrame) return 0.0;
    const int sinceStart = t - kBurstStartFrame;
    if (sinceStart < kBurstAttackFrames) return static_cast<double>(sinceStart) / kBurstAttackFrames;
    if (t < kBurstReleaseFrame) return 1.0;
    return static_cast<double>(kBurstEndFrame - t) / (kBurstEndFrame - kBurstReleaseFrame);
}

double Tone(int t) {
    const double phase = kTwoPi * kLandingFundamentalHz * (t - kBurstStartFrame) / kLandingSampleRate;
    return std::sin(phase) + kLandingHarmonicLevel * std::sin(2.0 * phase + kLandingHarmonicPhase);
}

uint8_t Sample(int frame) {
    double value = 0.0;
    for (const LandingBurst& burst : kLandingBursts) {
        const int t = frame - burst.offsetFrames;
        value += burst.level * BurstEnvelope(t) * Tone(t);
    }
    return static_cast<uint8_t>(kLandingSilence + std::lround(kLandingAmplitude * value));
}

}  // namespace

Bytes MakeLandingWave() {
    Bytes samples;
    samples.reserve(static_cast<size_t>(kLandingFrameCount) * kLandingChannels);
    for (int frame = 0; frame < kLandingFrameCount; ++frame) {
        const uint8_t sample = Sample(frame);
        for (int channel = 0; channel < kLandingChannels; ++channel) samples.push_back(sample);
    }
    return EncodeWave(WaveFormatChunk(kWaveFormatPcm, kLandingChannels, kLandingSampleRate, kLandingBitsPerSample), {},
                      samples);
}
