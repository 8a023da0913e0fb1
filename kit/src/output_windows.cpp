// Sound output on Windows through the multimedia library's waveform audio:
// a short ring of PCM buffers that the kit's worker tops up on every wake-up.
// Pushing from the worker keeps all mixing on one thread of the kit's own and
// needs no callback thread; every buffer is made at open, so nothing is
// allocated while sound plays.
#include "output.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

// Six buffers of 512 frames hold about 70 ms at 44.1 kHz: enough to ride out
// a late wake-up of the 17 ms worker, short enough that a sound starts at
// once.
constexpr int kBufferCount = 6;
constexpr int kBufferFrames = 512;
constexpr int kMaxChannels = 2;
constexpr WORD kBitsPerSample = 16;

// Formats tried in turn when the device refuses the one the kit asks for.
constexpr kit::OutputFormat kFallbackFormats[] = {{44100, 2}, {48000, 2}, {22050, 2}};

// Written by OutputOpen on the kit's start-up, then used only by the worker
// in OutputService.
struct WaveOutput {
    HWAVEOUT device = nullptr;
    kit::OutputPull pull = nullptr;
    int channels = 0;
    int next = 0;  // the buffer to refill next; buffers go out in ring order
    WAVEHDR headers[kBufferCount] = {};
    int16_t samples[kBufferCount][kBufferFrames * kMaxChannels] = {};
};
WaveOutput g_waveOutput;

bool OpenDevice(const kit::OutputFormat& format) {
    if (format.channels < 1 || format.channels > kMaxChannels || format.sampleRate <= 0) return false;
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    wave.wBitsPerSample = kBitsPerSample;
    wave.nBlockAlign = static_cast<WORD>(format.channels * sizeof(int16_t));
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    return waveOutOpen(&g_waveOutput.device, WAVE_MAPPER, &wave, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
}

bool BufferFree(const WAVEHDR& header) {
    // The driver sets WHDR_DONE from its own thread when it hands a buffer back.
    const DWORD flags = *static_cast<const volatile DWORD*>(&header.dwFlags);
    return (flags & WHDR_INQUEUE) == 0 || (flags & WHDR_DONE) != 0;
}

}  // namespace

// Called once by KitInit, with the kit's lock held.
bool kit::OutputOpen(const OutputFormat& wanted, OutputFormat* granted, OutputPull pull) {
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

    for (int i = 0; i < kBufferCount; ++i) {
        WAVEHDR& header = g_waveOutput.headers[i];
        header.lpData = reinterpret_cast<LPSTR>(g_waveOutput.samples[i]);
        header.dwBufferLength = static_cast<DWORD>(kBufferFrames * format.channels * sizeof(int16_t));
        if (waveOutPrepareHeader(g_waveOutput.device, &header, sizeof(header)) != MMSYSERR_NOERROR) {
            for (int j = 0; j < i; ++j) {
                waveOutUnprepareHeader(g_waveOutput.device, &g_waveOutput.headers[j], sizeof(WAVEHDR));
            }
            waveOutClose(g_waveOutput.device);
            g_waveOutput.device = nullptr;
            return false;
        }
    }
    g_waveOutput.pull = pull;
    g_waveOutput.channels = format.channels;
    g_waveOutput.next = 0;
    *granted = format;
    return true;
}

// Called by the kit's worker on every wake-up, without the lock: refills, in
// ring order, every buffer the device has finished with.
void kit::OutputService() {
    if (!g_waveOutput.device) return;
    for (int filled = 0; filled < kBufferCount; ++filled) {
        WAVEHDR& header = g_waveOutput.headers[g_waveOutput.next];
        if (!BufferFree(header)) break;
        g_waveOutput.pull(g_waveOutput.samples[g_waveOutput.next], kBufferFrames);
        header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        waveOutWrite(g_waveOutput.device, &header, sizeof(header));
        g_waveOutput.next = (g_waveOutput.next + 1) % kBufferCount;
    }
}
