// The mixer: voices and music summed, resampled and clipped for the device.
#include "mixer.h"

#include <algorithm>
#include <cmath>

#include "kit_state.h"

namespace kit {

namespace {

constexpr int kMixBlockFrames = 1024;

int32_t Round(float value) { return static_cast<int32_t>(std::lrint(value)); }

// Adds one source frame to one device frame: mono is spread to every channel,
// stereo is folded for a mono device, and channels past the second are silent.
void AddFrame(const int32_t* frame, int sourceChannels, int32_t* sum, int deviceChannels) {
    if (sourceChannels == 1) {
        for (int c = 0; c < deviceChannels; ++c) sum[c] += frame[0];
    } else if (deviceChannels == 1) {
        sum[0] += (frame[0] + frame[1]) / 2;
    } else {
        sum[0] += frame[0];
        sum[1] += frame[1];
    }
}

// One converted frame from `taps` consecutive source frames starting at
// `first`. Four partial sums per channel (taps is a multiple of four) keep the
// additions independent, so the processor can overlap them.
void FilterFrames(const int16_t* first, int channels, const float* kernel, int taps, int32_t* frame) {
    constexpr int kLanes = kResampleTapMultiple;
    static_assert(kLanes == 4, "the sums below add four lanes");
    if (channels == 1) {
        float mono[kLanes] = {};
        for (int i = 0; i < taps; i += kLanes)
            for (int lane = 0; lane < kLanes; ++lane) mono[lane] += static_cast<float>(first[i + lane]) * kernel[i + lane];
        frame[0] = Round((mono[0] + mono[1]) + (mono[2] + mono[3]));
        return;
    }
    float left[kLanes] = {}, right[kLanes] = {};
    for (int i = 0; i < taps; i += kLanes) {
        for (int lane = 0; lane < kLanes; ++lane) {
            left[lane] += static_cast<float>(first[2 * (i + lane)]) * kernel[i + lane];
            right[lane] += static_cast<float>(first[2 * (i + lane) + 1]) * kernel[i + lane];
        }
    }
    frame[0] = Round((left[0] + left[1]) + (left[2] + left[3]));
    frame[1] = Round((right[0] + right[1]) + (right[2] + right[3]));
}

// The same where the frames weighed reach past an end of the sound: there it
// is silent, or for a loop it is the sound again.
void FilterSoundEdge(const LoadedSound& sound, long long first, bool loop, const float* kernel, int32_t* frame) {
    const long long count = static_cast<long long>(sound.frames);
    float sums[kMaxMusicChannels] = {0.0f, 0.0f};
    for (int i = 0; i < sound.filter.taps; ++i) {
        long long at = first + i;
        if (loop) {
            at %= count;
            if (at < 0) at += count;
        } else if (at < 0 || at >= count) {
            continue;
        }
        const int16_t* samples = sound.samples.data() + at * sound.channels;
        for (int c = 0; c < sound.channels; ++c) sums[c] += static_cast<float>(samples[c]) * kernel[i];
    }
    for (int c = 0; c < sound.channels; ++c) frame[c] = Round(sums[c]);
}

void MixSound(const LoadedSound& sound, SoundVoice& voice, int32_t* sum, int frames, int deviceChannels) {
    const ResampleFilter& filter = sound.filter;
    const size_t channels = static_cast<size_t>(sound.channels);
    const uint64_t end = static_cast<uint64_t>(sound.frames) << kFractionBits;
    float kernel[kMaxResampleTaps];
    int32_t frame[kMaxMusicChannels];
    for (int i = 0; i < frames; ++i) {
        if (voice.position >= end) {
            if (!voice.loop) {
                voice.active = false;
                return;
            }
            voice.position %= end;
        }
        const size_t index = static_cast<size_t>(voice.position >> kFractionBits);
        if (filter.taps == 0) {
            const int16_t* at = sound.samples.data() + index * channels;
            for (size_t c = 0; c < channels; ++c) frame[c] = at[c];
        } else {
            ResampleKernel(filter, static_cast<uint32_t>(voice.position), kernel);
            const long long first = static_cast<long long>(index) + KernelFirstOffset(filter);
            if (first >= 0 && first + filter.taps <= static_cast<long long>(sound.frames))
                FilterFrames(sound.samples.data() + first * sound.channels, sound.channels, kernel, filter.taps, frame);
            else
                FilterSoundEdge(sound, first, voice.loop, kernel, frame);
        }
        AddFrame(frame, sound.channels, sum + i * deviceChannels, deviceChannels);
        voice.position += filter.step;
    }
}

// Music at the device's own rate: frames go through as they are. When the
// worker is late the last frame is held rather than dropped to zero, which
// would click.
void MixMusicDirect(MusicStream& music, int32_t* sum, int frames, int deviceChannels) {
    int32_t frame[kMaxMusicChannels];
    for (int i = 0; i < frames; ++i) {
        if (!PopMusicFrame(music, music.held) && music.sourceEnded) {
            music.mixEnded = true;
            return;
        }
        for (int c = 0; c < music.channels; ++c) frame[c] = music.held[c];
        AddFrame(frame, music.channels, sum + i * deviceChannels, deviceChannels);
    }
}

// Slides the filter's window on by one source frame.
void PushWindowFrame(MusicStream& music, const int16_t* frame) {
    const size_t channels = static_cast<size_t>(music.channels);
    const size_t taps = static_cast<size_t>(music.filter.taps);
    size_t to = music.windowStart + taps;
    if (to * channels == music.window.size()) {
        std::copy(music.window.begin() + static_cast<long>((music.windowStart + 1) * channels), music.window.end(),
                  music.window.begin());
        music.windowStart = 0;
        to = taps - 1;
    } else {
        ++music.windowStart;
    }
    std::copy(frame, frame + channels, music.window.begin() + static_cast<long>(to * channels));
}

// The next source frame into the window; past the end, silence until the
// filter has played the last frame out. False while the worker is late, and
// once everything has been played.
bool AdvanceMusic(MusicStream& music) {
    int16_t next[kMaxMusicChannels] = {0, 0};
    if (!PopMusicFrame(music, next)) {
        if (!music.sourceEnded) return false;
        if (music.tailFrames == static_cast<size_t>(music.filter.taps / 2)) {
            music.mixEnded = true;
            return false;
        }
        ++music.tailFrames;
    }
    PushWindowFrame(music, next);
    return true;
}

void MixMusicConverted(MusicStream& music, int32_t* sum, int frames, int deviceChannels) {
    const ResampleFilter& filter = music.filter;
    const size_t lookAhead = static_cast<size_t>(filter.taps / 2) + 1;  // frames up to the centre one, inclusive
    if (!music.mixStarted) {
        // The first fill holds far more than this; until the first frames
        // are there the music has not started.
        if (music.filledFrames < lookAhead && !music.sourceEnded) return;
        for (size_t i = 0; i < lookAhead; ++i) AdvanceMusic(music);
        music.mixStarted = true;
    }
    float kernel[kMaxResampleTaps];
    int32_t frame[kMaxMusicChannels];
    for (int i = 0; i < frames && !music.mixEnded; ++i) {
        ResampleKernel(filter, static_cast<uint32_t>(music.mixFraction), kernel);
        FilterFrames(music.window.data() + music.windowStart * static_cast<size_t>(music.channels), music.channels,
                     kernel, filter.taps, frame);
        AddFrame(frame, music.channels, sum + i * deviceChannels, deviceChannels);
        music.mixFraction += filter.step;
        while (music.mixFraction >= kFractionOne) {
            if (!AdvanceMusic(music)) {
                // Late worker: stay just before the next frame, which holds
                // the sound where it is.
                if (!music.mixEnded) music.mixFraction = kFractionOne - 1;
                break;
            }
            music.mixFraction -= kFractionOne;
        }
    }
}

void MixBlock(KitState& kit, int16_t* out, int frames) {
    const int channels = kit.mixer.device.channels;
    int32_t* sum = kit.mixer.sum.data();
    std::fill(sum, sum + frames * channels, 0);
    for (LoadedSound& sound : kit.sounds.sounds)
        for (int v = 0; v < sound.voiceCount; ++v)
            if (sound.voices[v].active) MixSound(sound, sound.voices[v], sum, frames, channels);
    if (MusicStream* music = kit.music.get(); music != nullptr && !music->mixEnded) {
        if (music->filter.taps == 0) MixMusicDirect(*music, sum, frames, channels);
        else MixMusicConverted(*music, sum, frames, channels);
    }
    for (int i = 0; i < frames * channels; ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(sum[i], INT16_MIN, INT16_MAX));
}

}  // namespace

void MixerStart(MixerState& mixer, const OutputFormat& device) {
    mixer.device = device;
    mixer.sum.assign(static_cast<size_t>(kMixBlockFrames) * static_cast<size_t>(device.channels), 0);
}

void MixFrames(KitState& kit, int16_t* out, int frames) {
    const int channels = kit.mixer.device.channels;
    if (channels <= 0) return;
    for (int done = 0; done < frames;) {
        const int block = std::min(kMixBlockFrames, frames - done);
        MixBlock(kit, out + done * channels, block);
        done += block;
    }
}

}  // namespace kit
