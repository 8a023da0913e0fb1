// The mixer's rate conversion: Kaiser-windowed sinc, designed per rate pair.
#include "resampler.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// The table holds 2^8 phases between two source frames; a position between
// two phases blends them linearly, so phase steps add no audible error.
constexpr int kPhaseBits = 8;
constexpr int kPhases = 1 << kPhaseBits;
constexpr int kBlendBits = kFractionBits - kPhaseBits;
constexpr float kBlendScale = 1.0f / static_cast<float>(uint32_t{1} << kBlendBits);

// Band edges as shares of the lower rate, and the stop band's depth: 80 dB by
// design leaves a margin over 70 for the phase blend and float rounding.
constexpr double kPassEdge = 0.40;
constexpr double kStopEdge = 0.50;
constexpr double kStopbandDb = 80.0;
// Kaiser's estimates of the window's shape and the filter's length for a
// given stop band and transition width.
constexpr double kKaiserBetaSlope = 0.1102;
constexpr double kKaiserBetaOffsetDb = 8.7;
constexpr double kKaiserLengthOffsetDb = 7.95;
constexpr double kKaiserLengthSlopeDb = 14.36;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBesselTolerance = 1e-12;
constexpr int kBesselMaxTerms = 100;

// The modified Bessel function of the first kind, order 0, by its series.
double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < kBesselMaxTerms; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
        if (term < kBesselTolerance * sum) break;
    }
    return sum;
}

}  // namespace

ResampleFilter MakeResampleFilter(int sourceRate, int deviceRate) {
    ResampleFilter filter;
    filter.step = (static_cast<uint64_t>(sourceRate) << kFractionBits) / static_cast<uint64_t>(deviceRate);
    if (sourceRate == deviceRate) return filter;

    // Frequencies in cycles per source frame.
    const double lowerShare = std::min(1.0, static_cast<double>(deviceRate) / sourceRate);
    const double cutoff = (kPassEdge + kStopEdge) / 2.0 * lowerShare;
    const double transition = (kStopEdge - kPassEdge) * lowerShare;
    const double beta = kKaiserBetaSlope * (kStopbandDb - kKaiserBetaOffsetDb);
    const int length = static_cast<int>(
        std::ceil((kStopbandDb - kKaiserLengthOffsetDb) / (kKaiserLengthSlopeDb * transition)));
    const int rounded = (length + kResampleTapMultiple - 1) / kResampleTapMultiple * kResampleTapMultiple;
    filter.taps = std::min(kMaxResampleTaps, rounded);
    const int taps = filter.taps;
    const double halfWidth = taps / 2.0;
    const double windowScale = 1.0 / BesselI0(beta);

    filter.table.resize(static_cast<size_t>(kPhases + 1) * static_cast<size_t>(taps));
    for (int phase = 0; phase <= kPhases; ++phase) {
        float* row = filter.table.data() + static_cast<size_t>(phase) * static_cast<size_t>(taps);
        const double fraction = static_cast<double>(phase) / kPhases;
        double sum = 0.0;
        for (int i = 0; i < taps; ++i) {
            const double t = (KernelFirstOffset(filter) + i) - fraction;  // source frames from the position
            const double x = std::clamp(t / halfWidth, -1.0, 1.0);
            const double window = BesselI0(beta * std::sqrt(1.0 - x * x)) * windowScale;
            const double arg = 2.0 * kPi * cutoff * t;
            const double sinc = t == 0.0 ? 1.0 : std::sin(arg) / arg;
            const double weight = 2.0 * cutoff * sinc * window;
            row[i] = static_cast<float>(weight);
            sum += weight;
        }
        // Every phase passes a constant unchanged.
        for (int i = 0; i < taps; ++i) row[i] = static_cast<float>(row[i] / sum);
    }
    return filter;
}

void ResampleKernel(const ResampleFilter& filter, uint32_t fraction, float* kernel) {
    const size_t taps = static_cast<size_t>(filter.taps);
    const float* below = filter.table.data() + static_cast<size_t>(fraction >> kBlendBits) * taps;
    const float* above = below + taps;
    const float blend = static_cast<float>(fraction & ((uint32_t{1} << kBlendBits) - 1)) * kBlendScale;
    for (size_t i = 0; i < taps; ++i) kernel[i] = below[i] + blend * (above[i] - below[i]);
}

}  // namespace kit
