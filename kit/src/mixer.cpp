// The mixer: voices and music summed, resampled and clipped for the device.
#include "mixer.h"

#include <algorithm>
#include <vector>

#include "music_stream.h"
#include "sound_bank.h"

namespace {

constexpr int kMixBlockFrames = 1024;
constexpr int kFractionBits = 32;
constexpr uint64_t kFractionOne = uint64_t{1} << kFractionBits;
constexpr int kInterpolationBits = 16;  // of the fraction used for interpolation
constexpr int kMaxSourceChannels = 2;

struct MixerState {
    OutputFormat device{0, 0};
    std::vector<int32_t> sum;  // kMixBlockFrames * device channels
};

MixerState& Mixer() {
    static auto* state = new MixerState;  // never freed: pulled from device threads
    return *state;
}

uint64_t StepFor(int sourceRate, int deviceRate) {
    return (static_cast<uint64_t>(sourceRate) << kFractionBits) / static_cast<uint64_t>(deviceRate);
}

int32_t Interpolate(int32_t from, int32_t to, uint64_t fraction) {
    const int64_t weight = static_cast<int64_t>(fraction >> (kFractionBits - kInterpolationBits));
    return static_cast<int32_t>(from + (((to - from) * weight) >> kInterpolationBits));
}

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

void MixSound(LoadedSound& sound, SoundVoice& voice, int32_t* sum, int frames, int deviceChannels,
              int deviceRate) {
    const uint64_t step = StepFor(sound.sampleRate, deviceRate);
    const size_t channels = static_cast<size_t>(sound.channels);
    int32_t frame[kMaxSourceChannels];
    for (int i = 0; i < frames; ++i) {
        size_t index = static_cast<size_t>(voice.position >> kFractionBits);
        if (index >= sound.frames) {
            if (!voice.loop) {
                voice.active = false;
                return;
            }
            voice.position -= static_cast<uint64_t>(sound.frames) << kFractionBits;
            index = static_cast<size_t>(voice.position >> kFractionBits);
        }
        size_t nextIndex = index + 1;
        if (nextIndex >= sound.frames) nextIndex = voice.loop ? 0 : index;
        const int16_t* at = sound.samples.data() + index * channels;
        const int16_t* next = sound.samples.data() + nextIndex * channels;
        const uint64_t fraction = voice.position & (kFractionOne - 1);
        for (size_t c = 0; c < channels; ++c) frame[c] = Interpolate(at[c], next[c], fraction);
        AddFrame(frame, sound.channels, sum + i * deviceChannels, deviceChannels);
        voice.position += step;
    }
}

void MixMusic(MusicStream& music, int32_t* sum, int frames, int deviceChannels, int deviceRate) {
    const size_t channels = static_cast<size_t>(music.channels);
    if (!music.mixPrimed) {
        if (!PopMusicFrame(music, music.mixCurrent)) return;
        music.mixHaveNext = PopMusicFrame(music, music.mixNext);
        if (!music.mixHaveNext) std::copy(music.mixCurrent, music.mixCurrent + channels, music.mixNext);
        music.mixPrimed = true;
        music.mixFraction = 0;
    }
    const uint64_t step = StepFor(music.sampleRate, deviceRate);
    int32_t frame[kMaxSourceChannels];
    for (int i = 0; i < frames; ++i) {
        for (size_t c = 0; c < channels; ++c)
            frame[c] = Interpolate(music.mixCurrent[c], music.mixNext[c], music.mixFraction);
        AddFrame(frame, music.channels, sum + i * deviceChannels, deviceChannels);
        music.mixFraction += step;
        while (music.mixFraction >= kFractionOne) {
            music.mixFraction -= kFractionOne;
            if (music.mixHaveNext) {
                std::copy(music.mixNext, music.mixNext + channels, music.mixCurrent);
            } else if (MusicStreamFinished(music)) {
                music.mixPrimed = false;
                return;
            }
            // When the worker is late the last frame is held rather than
            // dropped to zero, which would click.
            music.mixHaveNext = PopMusicFrame(music, music.mixNext);
            if (!music.mixHaveNext) std::copy(music.mixCurrent, music.mixCurrent + channels, music.mixNext);
        }
    }
}

void MixBlock(int16_t* out, int frames) {
    MixerState& mixer = Mixer();
    const int channels = mixer.device.channels;
    int32_t* sum = mixer.sum.data();
    std::fill(sum, sum + frames * channels, 0);
    for (LoadedSound& sound : SoundBankAll())
        for (int v = 0; v < sound.voiceCount; ++v)
            if (sound.voices[v].active)
                MixSound(sound, sound.voices[v], sum, frames, channels, mixer.device.sampleRate);
    if (MusicStream* music = CurrentMusic()) MixMusic(*music, sum, frames, channels, mixer.device.sampleRate);
    for (int i = 0; i < frames * channels; ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(sum[i], INT16_MIN, INT16_MAX));
}

}  // namespace

void MixerStart(const OutputFormat& device) {
    MixerState& mixer = Mixer();
    mixer.device = device;
    mixer.sum.assign(static_cast<size_t>(kMixBlockFrames) * static_cast<size_t>(device.channels), 0);
}

void MixFrames(int16_t* out, int frames) {
    MixerState& mixer = Mixer();
    if (mixer.device.channels <= 0) {
        std::fill(out, out + frames * std::max(mixer.device.channels, 0), 0);
        return;
    }
    for (int done = 0; done < frames;) {
        const int block = std::min(kMixBlockFrames, frames - done);
        MixBlock(out + done * mixer.device.channels, block);
        done += block;
    }
}
