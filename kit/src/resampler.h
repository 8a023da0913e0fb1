// Rate conversion for the mixer: a windowed-sinc low-pass (Kaiser window),
// kept as a table of phases between two source frames. The pass band ends at
// 40% of the lower of the two rates and the stop band starts at its half, so
// images (when the device is faster) and aliases (when it is slower) stay
// below -70 dB. When the two rates are equal samples pass unchanged.
// Ours rather than a library's (SDL's converter, libsamplerate): the Windows
// executable links only system DLLs, and Debian has no mingw build of either.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

// Positions in a source are counted in frames, 32.32 fixed point.
constexpr int kFractionBits = 32;
constexpr uint64_t kFractionOne = uint64_t{1} << kFractionBits;

// The most source frames one device frame weighs (a 192 kHz WAVE on a
// 22.05 kHz device needs about 450).
constexpr int kMaxResampleTaps = 512;
// Every filter's length is a multiple of this, for the mixer's partial sums.
constexpr int kResampleTapMultiple = 4;

struct ResampleFilter {
    uint64_t step = kFractionOne;  // source frames per device frame
    int taps = 0;                  // source frames each device frame weighs; 0 when the rates are equal
    std::vector<float> table;      // (phases + 1) rows of `taps` weights
};

// Designs the filter from `sourceRate` to `deviceRate`. Allocates the table:
// called when a sound is loaded or music is opened, never while mixing.
ResampleFilter MakeResampleFilter(int sourceRate, int deviceRate);

// The weights for a device frame `fraction` (of 2^32) past source frame n:
// kernel[i] weighs source frame n + KernelFirstOffset(filter) + i. Called by
// the mixer for every device frame of a voice or music being converted.
void ResampleKernel(const ResampleFilter& filter, uint32_t fraction, float* kernel);

inline int KernelFirstOffset(const ResampleFilter& filter) { return 1 - filter.taps / 2; }

}  // namespace kit
