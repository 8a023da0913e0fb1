// Loaded sounds: storage, handles and the restart rule.
#include "sound_bank.h"

namespace {

// Reserved once, so handing out a handle never moves a sound the mixer is
// reading; never freed, so a device thread pulling at process exit is safe.
std::vector<LoadedSound>& Bank() {
    static std::vector<LoadedSound>* bank = [] {
        auto* sounds = new std::vector<LoadedSound>;
        sounds->reserve(KitMaxSounds);
        return sounds;
    }();
    return *bank;
}

uint64_t g_nextPlaySerial = 1;  // written by SoundBankStart under the kit's lock

}  // namespace

int SoundBankAdd(const WaveView& wave, int buffers) {
    std::vector<LoadedSound>& bank = Bank();
    if (bank.size() >= static_cast<size_t>(KitMaxSounds)) return -1;
    LoadedSound sound{};
    sound.samples.resize(wave.frames * static_cast<size_t>(wave.channels));
    ConvertWaveFrames(wave, 0, wave.frames, sound.samples.data());
    sound.sampleRate = wave.sampleRate;
    sound.channels = wave.channels;
    sound.frames = wave.frames;
    sound.voiceCount = buffers;
    bank.push_back(std::move(sound));
    return static_cast<int>(bank.size() - 1);
}

LoadedSound* SoundBankFind(int handle) {
    std::vector<LoadedSound>& bank = Bank();
    if (handle < 0 || static_cast<size_t>(handle) >= bank.size()) return nullptr;
    return &bank[static_cast<size_t>(handle)];
}

uint64_t SoundBankStart(LoadedSound& sound, bool loop, bool fromStart) {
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
    chosen->serial = g_nextPlaySerial++;
    return chosen->serial;
}

bool SoundBankIsSounding(const LoadedSound& sound, uint64_t serial) {
    for (int i = 0; i < sound.voiceCount; ++i)
        if (sound.voices[i].active && sound.voices[i].serial == serial) return true;
    return false;
}

std::vector<LoadedSound>& SoundBankAll() { return Bank(); }

void SoundBankClear() { Bank().clear(); }
