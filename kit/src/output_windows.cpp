// Sound output on Windows through the multimedia library's waveform audio: a
// short ring of PCM buffers, refilled by a thread of the output's own the
// moment the device hands one back (the device signals an event), so a sound
// started now waits only behind that short ring. The buffers and
// the thread are made at open; nothing is allocated while sound plays.
#include "output.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

// Five buffers of 5 ms: 25 ms queued at most, which is what a sound started
// now waits behind. Under Wine the device hands buffers back every 10 to
// 11 ms, and with less than about 24 ms queued it runs dry between those
// returns (21 ms lost 1.7 s of every minute, 20 ms 0.14 s); over ten minutes
// 25 ms lost no more than the device's count of played frames can resolve.
constexpr int kBufferCount = 5;
constexpr int kBufferMs = 5;
constexpr int kMsPerSecond = 1000;
constexpr int kMaxSampleRate = 48000;
constexpr int kMaxBufferFrames = kMaxSampleRate * kBufferMs / kMsPerSecond;
constexpr int kMaxChannels = 2;
constexpr WORD kBitsPerSample = 16;
// The refill thread also looks at the ring this often without a signal, so a
// lost one costs a few milliseconds of sound, never the stream.
constexpr DWORD kRefillSafetyWakeMs = 20;

// Formats tried in turn when the device refuses the one the kit asks for.
constexpr kit::OutputFormat kFallbackFormats[] = {{44100, 2}, {48000, 2}, {22050, 2}};

// Written by OutputOpen on the kit's start-up, before the refill thread
// starts; from then on used only by that thread.
struct WaveOutput {
    HWAVEOUT device = nullptr;
    HANDLE bufferReturned = nullptr;  // auto-reset; the device sets it per returned buffer
    kit::OutputPull pull = nullptr;
    int bufferFrames = 0;
    int next = 0;  // the buffer to refill next; buffers go out and come back in ring order
    WAVEHDR headers[kBufferCount] = {};
    int16_t samples[kBufferCount][kMaxBufferFrames * kMaxChannels] = {};
};
WaveOutput g_waveOutput;

bool OpenDevice(const kit::OutputFormat& format) {
    if (format.channels < 1 || format.channels > kMaxChannels || format.sampleRate <= 0 ||
        format.sampleRate > kMaxSampleRate)
        return false;
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    wave.wBitsPerSample = kBitsPerSample;
    wave.nBlockAlign = static_cast<WORD>(format.channels * sizeof(int16_t));
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    return waveOutOpen(&g_waveOutput.device, WAVE_MAPPER, &wave, reinterpret_cast<DWORD_PTR>(g_waveOutput.bufferReturned),
                       0, CALLBACK_EVENT) == MMSYSERR_NOERROR;
}

bool BufferFree(const WAVEHDR& header) {
    // The driver sets WHDR_DONE from its own thread when it hands a buffer back.
    const DWORD flags = *static_cast<const volatile DWORD*>(&header.dwFlags);
    return (flags & WHDR_INQUEUE) == 0 || (flags & WHDR_DONE) != 0;
}

// Mixes into every buffer the device has handed back, in ring order, and
// queues each again at once.
void RefillReturnedBuffers() {
    for (int filled = 0; filled < kBufferCount; ++filled) {
        WAVEHDR& header = g_waveOutput.headers[g_waveOutput.next];
        if (!BufferFree(header)) break;
        g_waveOutput.pull(g_waveOutput.samples[g_waveOutput.next], g_waveOutput.bufferFrames);
        header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        waveOutWrite(g_waveOutput.device, &header, sizeof(header));
        g_waveOutput.next = (g_waveOutput.next + 1) % kBufferCount;
    }
}

// The refill thread, for the rest of the process. Its first wake (the device
// signals the open too) fills the whole ring; the pull waits for the kit's
// lock, which KitInit holds until the mixer is ready.
DWORD WINAPI RefillLoop(LPVOID) {
    for (;;) {
        WaitForSingleObject(g_waveOutput.bufferReturned, kRefillSafetyWakeMs);
        RefillReturnedBuffers();
    }
}

void CloseDevice(int preparedHeaders) {
    for (int i = 0; i < preparedHeaders; ++i)
        waveOutUnprepareHeader(g_waveOutput.device, &g_waveOutput.headers[i], sizeof(WAVEHDR));
    waveOutClose(g_waveOutput.device);
    g_waveOutput.device = nullptr;
}

}  // namespace

// Called once by KitInit, with the kit's lock held.
bool kit::OutputOpen(const OutputFormat& wanted, OutputFormat* granted, OutputPull pull) {
    if (!g_waveOutput.bufferReturned) g_waveOutput.bufferReturned = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!g_waveOutput.bufferReturned) return false;

    OutputFormat format = wanted;
    bool opened = OpenDevice(format);
    for (const OutputFormat& fallback : kFallbackFormats) {
        if (opened) break;
        format = fallback;
        opened = OpenDevice(format);
    }
    if (!opened) {
        g_waveOutput.device = nullptr;
        return false;
    }

    g_waveOutput.bufferFrames = format.sampleRate * kBufferMs / kMsPerSecond;
    for (int i = 0; i < kBufferCount; ++i) {
        WAVEHDR& header = g_waveOutput.headers[i];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(g_waveOutput.samples[i]);
        header.dwBufferLength = static_cast<DWORD>(g_waveOutput.bufferFrames * format.channels * sizeof(int16_t));
        if (waveOutPrepareHeader(g_waveOutput.device, &header, sizeof(header)) != MMSYSERR_NOERROR) {
            CloseDevice(i);
            return false;
        }
    }
    g_waveOutput.pull = pull;
    g_waveOutput.next = 0;

    HANDLE thread = CreateThread(nullptr, 0, RefillLoop, nullptr, 0, nullptr);
    if (!thread) {
        CloseDevice(kBufferCount);
        return false;
    }
    // A refill late by more than the ring's slack is heard as a gap.
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    CloseHandle(thread);
    *granted = format;
    return true;
}

// Called by the kit's worker on every wake-up: nothing to do, the refill
// thread keeps the ring full on the device's signal.
void kit::OutputService() {}
