// Loaded sounds: storage, handles and the restart rule.
#include "sound_bank.h"

namespace kit {

int SoundBankAdd(SoundBank& bank, const WaveView& wave, int buffers, int deviceRate) {
    if (bank.sounds.size() >= static_cast<size_t>(kMaxSounds)) return -1;
    LoadedSound sound{};
    sound.samples.resize(wave.frames * static_cast<size_t>(wave.channels));
    ConvertWaveFrames(wave, 0, wave.frames, sound.samples.data());
    sound.sampleRate = wave.sampleRate;
    sound.channels = wave.channels;
    sound.frames = wave.frames;
    sound.filter = MakeResampleFilter(wave.sampleRate, deviceRate);
    sound.voiceCount = buffers;
    bank.sounds.push_back(std::move(sound));
    return static_cast<int>(bank.sounds.size() - 1);
}

LoadedSound* SoundBankFind(SoundBank& bank, int handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= bank.sounds.size()) return nullptr;
    return &bank.sounds[static_cast<size_t>(handle)];
}

uint64_t SoundBankStart(SoundBank& bank, LoadedSound& sound, bool loop, bool fromStart) {
    SoundVoice* chosen = nullptr;
    for (int i = 0; i < sound.voiceCount; ++i) {
        SoundVoice& voice = sound.voices[i];
        if (!voice.active) {
            if (chosen == nullptr || chosen->active) chosen = &voice;
        } else if (!fromStart) {
            return voice.serial;  // already sounding and asked not to restart
        } else if (chosen == nullptr || (chosen->active && voice.serial < chosen->serial)) {
            chosen = &voice;
        }
    }
    chosen->active = true;
    chosen->loop = loop;
    chosen->position = 0;
    chosen->serial = bank.nextPlaySerial++;
    return chosen->serial;
}

bool SoundBankIsSounding(const LoadedSound& sound, uint64_t serial) {
    for (int i = 0; i < sound.voiceCount; ++i)
        if (sound.voices[i].active && sound.voices[i].serial == serial) return true;
    return false;
}

void SoundBankSilence(SoundBank& bank) {
    for (LoadedSound& sound : bank.sounds)
        for (int i = 0; i < sound.voiceCount; ++i) sound.voices[i].active = false;
}

}  // namespace kit
