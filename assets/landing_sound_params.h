// The landing sound's synthesis parameters: two bursts of an 880 Hz tone with
// a strong second harmonic, 8-bit stereo at 22050 Hz. Read by the asset
// generator and by the tests.
#pragma once

constexpr int kLandingSampleRate = 22050;
constexpr int kLandingChannels = 2;
constexpr int kLandingBitsPerSample = 8;
constexpr int kLandingFrameCount = 2712;
constexpr int kLandingSilence = 128;

constexpr double kLandingFundamentalHz = 880.0;
// Relative level and phase of the 1760 Hz harmonic; this phase makes the
// waveform lopsided, its troughs deeper than its crests, which sounds buzzy.
constexpr double kLandingHarmonicLevel = 0.6;
constexpr double kLandingHarmonicPhase = 5.0 * 3.14159265358979323846 / 16.0;
// Peak level in sample steps before the lopsided shape: troughs reach about
// 1.57 times it (down to 91), crests 1.06 times (up to 153).
constexpr double kLandingAmplitude = 23.5;

// One burst, in sample frames from its start: a short rise, a held tone, and
// a slow fade back to silence.
constexpr int kBurstStartFrame = 22;     // 1 ms
constexpr int kBurstAttackFrames = 44;   // 2 ms
constexpr int kBurstReleaseFrame = 794;  // 36 ms: the fade begins
constexpr int kBurstEndFrame = 1102;     // 50 ms: silent from here on

struct LandingBurst {
    int offsetFrames;  // from the start of the sound
    double level;      // relative to kLandingAmplitude
};

// The second burst is a slightly softer copy of the first.
constexpr LandingBurst kLandingBursts[] = {
    {0, 1.0},
    {1470, 0.9},
};
