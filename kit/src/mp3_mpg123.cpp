// MP3 decoding on Linux through libmpg123, reading from the bytes in memory.
// Gapless mode trims the encoder's delay and padding (from the LAME/Info
// header), so a looped track joins without a gap.
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "mp3_decoder.h"

namespace kit {

struct Mp3Decoder {
    mpg123_handle* handle;
    const uint8_t* data;
    size_t size;
    size_t position;
    long rate;
    int channels;
    bool shapeChanged;  // the stream changed rate or channels: no more until a rewind
};

namespace {

constexpr size_t kBytesPerFrameSample = sizeof(int16_t);

mpg123_ssize_t ReadMemory(void* io, void* buffer, size_t bytes) {
    auto* decoder = static_cast<Mp3Decoder*>(io);
    const size_t left = decoder->size - decoder->position;
    const size_t count = bytes < left ? bytes : left;
    std::copy(decoder->data + decoder->position, decoder->data + decoder->position + count,
              static_cast<uint8_t*>(buffer));
    decoder->position += count;
    return static_cast<mpg123_ssize_t>(count);
}

off_t SeekMemory(void* io, off_t offset, int whence) {
    auto* decoder = static_cast<Mp3Decoder*>(io);
    off_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<off_t>(decoder->position);
    else if (whence == SEEK_END) base = static_cast<off_t>(decoder->size);
    else if (whence != SEEK_SET) return -1;
    const off_t target = base + offset;
    if (target < 0 || static_cast<size_t>(target) > decoder->size) return -1;
    decoder->position = static_cast<size_t>(target);
    return target;
}

bool InitLibrary() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

// Decoded samples are always signed 16-bit at the stream's own rate and
// channel count; the kit's mixer converts to the device.
bool AllowOnlySigned16(mpg123_handle* handle) {
    if (mpg123_format_none(handle) != MPG123_OK) return false;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
            return false;
    return true;
}

}  // namespace

Mp3Decoder* Mp3Open(const uint8_t* data, size_t size, int* sampleRate, int* channels) {
    if (data == nullptr || size == 0 || !InitLibrary()) return nullptr;
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr) return nullptr;
    auto* decoder = new Mp3Decoder{handle, data, size, 0, 0, 0, false};
    int encoding = 0;
    const bool opened = mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0) == MPG123_OK &&
                        AllowOnlySigned16(handle) &&
                        mpg123_replace_reader_handle(handle, ReadMemory, SeekMemory, nullptr) == MPG123_OK &&
                        mpg123_open_handle(handle, decoder) == MPG123_OK &&
                        mpg123_getformat(handle, &decoder->rate, &decoder->channels, &encoding) == MPG123_OK &&
                        encoding == MPG123_ENC_SIGNED_16 && (decoder->channels == 1 || decoder->channels == 2);
    if (!opened) {
        Mp3Close(decoder);
        return nullptr;
    }
    *sampleRate = static_cast<int>(decoder->rate);
    *channels = decoder->channels;
    return decoder;
}

size_t Mp3Read(Mp3Decoder* decoder, int16_t* samples, size_t frames) {
    const size_t frameBytes = kBytesPerFrameSample * static_cast<size_t>(decoder->channels);
    auto* out = reinterpret_cast<unsigned char*>(samples);
    const size_t wanted = frames * frameBytes;
    size_t total = 0;
    if (decoder->shapeChanged) return 0;
    while (total < wanted) {
        size_t done = 0;
        const int result = mpg123_read(decoder->handle, out + total, wanted - total, &done);
        total += done;
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(decoder->handle, &rate, &channels, &encoding);
            // A stream that changes shape midway ends where it changes.
            if (rate != decoder->rate || channels != decoder->channels) {
                decoder->shapeChanged = true;
                break;
            }
            continue;
        }
        if (result != MPG123_OK) break;  // MPG123_DONE, or data that no longer decodes
        if (done == 0) break;
    }
    return total / frameBytes;
}

// libmpg123 gives up on its own after a bounded run of junk, so a read
// returns less than asked only when nothing more decodes in this pass.
bool Mp3Ended(const Mp3Decoder*) { return true; }

// A pass that ended where the stream changed shape (two files of different
// MPEG versions put end to end) is started again by opening the stream afresh:
// after a seek, libmpg123's gapless trimming is off by a frame in such a
// stream, and every pass after the first would lose or gain its first samples.
// Any other stream seeks, which allocates nothing.
bool Mp3Rewind(Mp3Decoder* decoder) {
    if (!decoder->shapeChanged) return mpg123_seek(decoder->handle, 0, SEEK_SET) >= 0;
    decoder->shapeChanged = false;
    mpg123_close(decoder->handle);
    decoder->position = 0;
    return mpg123_open_handle(decoder->handle, decoder) == MPG123_OK;
}

void Mp3Close(Mp3Decoder* decoder) {
    if (decoder == nullptr) return;
    mpg123_close(decoder->handle);
    mpg123_delete(decoder->handle);
    delete decoder;
}

}  // namespace kit
