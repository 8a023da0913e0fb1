// The kit's entry points: the six operations, the device's pull and the
// worker's pass. Each takes the kit's lock and hands over to the sound bank,
// the music stream and the mixer.
#include "audio_kit.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "kit_state.h"
#include "kit_system.h"
#include "kit_worker.h"
#include "mix_observer.h"
#include "music_file.h"
#include "output.h"
#include "output_reopen.h"

namespace {

using kit::KitAccess;

// What the kit asks of the device; the backend may grant something else and
// the mixer follows whatever it grants.
constexpr kit::OutputFormat kWantedFormat{44100, 2};

// The first fill of a new music stream, done inside KitPlayMusic so that a
// file that decodes to nothing is refused at once; the worker does the rest.
constexpr size_t kFirstFillMs = 250;
constexpr size_t kMsPerSecond = 1000;

// How much music one worker pass may decode, in milliseconds of audio: far
// more than a pass plays, so a started stream fills its buffer within a
// fraction of a second, while each piece holds the lock only briefly.
constexpr size_t kFeedMsPerPass = 500;
constexpr size_t kFeedPieceFrames = 4096;

// Play type 0 only where a call can wait for the worker and the device: on a
// page's one thread it would wait for itself for ever.
bool IsKnownPlayType(int playType) {
    return (playType == KitPlayWait && kit::CallersMayWait()) || playType == KitPlayOnce || playType == KitPlayLoop;
}

// The device's pull: runs on the output's own thread (SDL's callback, the
// Windows refill thread, or a test pulling the capture device) and mixes
// straight into the device's buffer.
void PullMixed(int16_t* samples, int frames) {
    KitAccess kit;
    kit::MixFrames(*kit, samples, frames);
    kit::ObserveMixed(samples, frames, kit->mixer.device.channels);
}

// Sleeps on the worker's passes (never spins) until `done` holds, or the
// device has gone away: nothing would end the play before it comes back.
template <typename Done>
void WaitUntil(KitAccess& kit, Done done) {
    while (!done() && !kit->outputLost) kit.WaitForWorkerPass();
}

}  // namespace

int KitSetMainWindow(HWND window) {
    KitAccess kit;
    kit->window = window;
    return 0;
}

// The kit has no other mode: it never makes a window or a graphics device.
int KitSetWindowless(int) { return 0; }

int KitInit() {
    {
        KitAccess kit;
        if (kit->started) return 0;
        if (!kit::KitSystemStart(kit->window, &kit->system)) return -1;
        kit::OutputFormat granted{0, 0};
        kit->output = kit::OutputOpen(kWantedFormat, &granted, PullMixed);
        kit->hasDevice = kit->output != nullptr && granted.sampleRate > 0 && granted.channels > 0;
        if (kit->hasDevice) kit::MixerStart(kit->mixer, granted);
        kit->started = true;
    }
    kit::StartWorker();
    return 0;
}

int KitLoadSound(LPCSTR name, LPCSTR type, int buffers) {
    if (buffers < 1 || buffers > kit::kMaxBuffersPerSound) return -1;
    KitAccess kit;
    if (!kit->hasDevice) return -1;
    HRSRC resource = FindResource(nullptr, name, type);
    if (resource == nullptr) return -1;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(nullptr, resource);
    kit::WaveView wave{};
    if (bytes == nullptr || !kit::DecodeWave(static_cast<const uint8_t*>(bytes), size, &wave)) return -1;
    return kit::SoundBankAdd(kit->sounds, wave, buffers, kit->mixer.device.sampleRate);
}

int KitPlaySound(int sound, int playType, int fromStart) {
    if (!IsKnownPlayType(playType)) return -1;
    KitAccess kit;
    if (!kit->hasDevice || kit->outputLost) return -1;
    kit::LoadedSound* loaded = kit::SoundBankFind(kit->sounds, sound);
    if (loaded == nullptr) return -1;
    const uint64_t play = kit::SoundBankStart(kit->sounds, *loaded, playType == KitPlayLoop, fromStart != 0);
    if (playType == KitPlayWait) WaitUntil(kit, [&] { return !kit::SoundBankIsSounding(*loaded, play); });
    return 0;
}

int KitPlayMusic(const char* fileName, int playType) {
    if (!IsKnownPlayType(playType)) return -1;
    int deviceRate = 0;
    {
        KitAccess kit;
        if (!kit->hasDevice) return -1;
        kit->music.reset();
        deviceRate = kit->mixer.device.sampleRate;
    }
    // Read without the lock: the device keeps pulling sound effects meanwhile.
    std::vector<uint8_t> file;
    if (!kit::ReadMusicFile(fileName, &file)) return -1;

    KitAccess kit;
    std::unique_ptr<kit::MusicStream> stream = kit::OpenMusicStream(std::move(file), playType == KitPlayLoop, deviceRate);
    if (!stream) return -1;
    kit::FeedMusicStream(*stream, static_cast<size_t>(stream->sampleRate) * kFirstFillMs / kMsPerSecond);
    if (stream->filledFrames == 0) return -1;
    const kit::MusicStream* playing = stream.get();
    kit->music = std::move(stream);
    if (playType == KitPlayWait) WaitUntil(kit, [&] { return kit->music.get() != playing || playing->mixEnded; });
    return 0;
}

void kit::RunWorkerPass() {
    size_t budget = 0;
    bool reopenDue = false;
    {
        KitAccess kit;
        reopenDue = NoticeLostOutput(*kit);
        if (kit->music) budget = static_cast<size_t>(kit->music->sampleRate) * kFeedMsPerPass / kMsPerSecond;
    }
    if (reopenDue) AskReopen();
    for (size_t fed = 0; fed < budget;) {
        KitAccess kit;
        if (!kit->music) break;
        const size_t added = FeedMusicStream(*kit->music, std::min(kFeedPieceFrames, budget - fed));
        if (added == 0) break;
        fed += added;
    }
    NotifyWorkerPassDone();
}
