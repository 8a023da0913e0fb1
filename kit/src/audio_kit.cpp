// The six kit operations: state checks, the lock, and the hand-over to the
// sound bank, the music stream, the mixer and the worker.
#include "audio_kit.h"

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "kit_lock.h"
#include "kit_system.h"
#include "kit_test_hooks.h"
#include "kit_worker.h"
#include "mixer.h"
#include "music_file.h"
#include "music_stream.h"
#include "output.h"
#include "sound_bank.h"
#include "wave_decode.h"

namespace {

// What the kit asks of the device; the backend may grant something else and
// the mixer follows whatever it grants.
constexpr OutputFormat kWantedFormat{44100, 2};

// The first fill of a new music stream, done inside KitPlayMusic so that a
// file that decodes to nothing is refused at once; the worker does the rest.
constexpr size_t kFirstFillMs = 250;
constexpr size_t kMsPerSecond = 1000;

struct KitState {
    HWND window = nullptr;
    bool windowless = false;
    bool started = false;
    bool hasDevice = false;  // false: every sound call returns -1
    bool manualWorker = false;
};

// Written by the six operations under the kit's lock; never freed, like the
// rest of the kit's state.
KitState& Kit() {
    static auto* state = new KitState;
    return *state;
}

bool IsKnownPlayType(int playType) {
    return playType == KitPlayWait || playType == KitPlayOnce || playType == KitPlayLoop;
}

// The device's pull: runs on the device thread (or the worker, for a push
// backend) and mixes straight into the device's buffer.
void PullMixed(int16_t* samples, int frames) {
    std::lock_guard<std::mutex> lock(KitLock());
    MixFrames(samples, frames);
}

// Sleeps on the worker's pass signal (never spins) until `done` holds.
template <typename Done>
void WaitUntil(std::unique_lock<std::mutex>& lock, Done done) {
    while (!done()) KitWorkerPassDone().wait_for(lock, std::chrono::milliseconds(KitWorkerPeriodMs));
}

}  // namespace

int KitSetMainWindow(HWND window) {
    std::lock_guard<std::mutex> lock(KitLock());
    Kit().window = window;
    return 0;
}

int KitSetWindowless(int windowless) {
    std::lock_guard<std::mutex> lock(KitLock());
    Kit().windowless = windowless != 0;
    return 0;
}

int KitInit() {
    bool ownThread = false;
    {
        std::lock_guard<std::mutex> lock(KitLock());
        KitState& kit = Kit();
        if (kit.started) return 0;
        if (!KitSystemStart(kit.window)) return -1;
        OutputFormat granted{0, 0};
        kit.hasDevice = OutputOpen(kWantedFormat, &granted, PullMixed) && granted.sampleRate > 0 &&
                        granted.channels > 0;
        if (kit.hasDevice) MixerStart(granted);
        kit.started = true;
        ownThread = !kit.manualWorker;
    }
    StartKitWorker(ownThread);
    return 0;
}

int KitLoadSound(LPCSTR name, LPCSTR type, int buffers) {
    if (buffers < 1 || buffers > KitMaxBuffersPerSound) return -1;
    std::lock_guard<std::mutex> lock(KitLock());
    if (!Kit().hasDevice) return -1;
    HRSRC resource = FindResource(nullptr, name, type);
    if (resource == nullptr) return -1;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(nullptr, resource);
    WaveView wave{};
    if (bytes == nullptr || !DecodeWave(static_cast<const uint8_t*>(bytes), size, &wave)) return -1;
    return SoundBankAdd(wave, buffers);
}

int KitPlaySound(int sound, int playType, int fromStart) {
    if (!IsKnownPlayType(playType)) return -1;
    std::unique_lock<std::mutex> lock(KitLock());
    if (!Kit().hasDevice) return -1;
    LoadedSound* loaded = SoundBankFind(sound);
    if (loaded == nullptr) return -1;
    const uint64_t play = SoundBankStart(*loaded, playType == KitPlayLoop, fromStart != 0);
    if (playType == KitPlayWait) WaitUntil(lock, [&] { return !SoundBankIsSounding(*loaded, play); });
    return 0;
}

int KitPlayMusic(const char* fileName, int playType) {
    if (!IsKnownPlayType(playType)) return -1;
    {
        std::lock_guard<std::mutex> lock(KitLock());
        if (!Kit().hasDevice) return -1;
        ReplaceMusic(nullptr);
    }
    // Read without the lock: the device keeps pulling sound effects meanwhile.
    std::vector<uint8_t> file;
    if (!ReadMusicFile(fileName, &file)) return -1;

    std::unique_lock<std::mutex> lock(KitLock());
    std::unique_ptr<MusicStream> stream = OpenMusicStream(std::move(file), playType == KitPlayLoop);
    if (!stream) return -1;
    FeedMusicStream(*stream, static_cast<size_t>(stream->sampleRate) * kFirstFillMs / kMsPerSecond);
    if (stream->filledFrames == 0) return -1;
    MusicStream* playing = stream.get();
    ReplaceMusic(std::move(stream));
    if (playType == KitPlayWait)
        WaitUntil(lock, [&] { return CurrentMusic() != playing || (MusicStreamFinished(*playing) && !playing->mixPrimed); });
    return 0;
}

void KitTestSetManualWorker(bool manual) {
    std::lock_guard<std::mutex> lock(KitLock());
    Kit().manualWorker = manual;
}

void KitTestRunWorkerPass() { RunKitWorkerPass(); }

void KitTestShutdown() {
    StopKitWorker();
    std::lock_guard<std::mutex> lock(KitLock());
    ReplaceMusic(nullptr);
    SoundBankClear();
    MixerStart(OutputFormat{0, 0});
    Kit() = KitState{};
}
