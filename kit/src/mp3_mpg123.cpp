// MP3 decoding on Linux through libmpg123, fed frame by frame. The frames are
// found by the MPEG reader's walk, the same one the Windows decoder takes, so
// both builds hear the same frames of a damaged file: bytes between frames
// that are not audio are stepped over here, in bounded steps, and never reach
// libmpg123. The walk's frames may switch between mono and stereo; libmpg123
// is told to give one output format throughout (stereo when any frame is), so
// a switch converts instead of ending the pass. The LAME tag's encoder delay
// and padding are trimmed here as on Windows (libmpg123's own gapless mode
// would believe the tag's frame count), and every pass starts afresh (see
// StartPass), so each pass gives the first one's samples.
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "mp3_decoder.h"
#include "mpeg_reader.h"

namespace kit {

namespace {

constexpr size_t kMaxFrameBytes = mpeg::kMaxFreeFormatFrameBytes + 1;
// The most samples per channel that one frame decodes to (MPEG-1 layer II/III).
constexpr size_t kMaxFrameSamples = 1152;
constexpr int kMaxChannels = 2;
constexpr int kSilentFramesPerPass = 2;
// The work one Mp3Read call may do, as on Windows: frames handed to
// libmpg123, and bytes scanned for the next frame after data that is not audio.
constexpr int kMaxFramesPerRead = 64;
constexpr size_t kMaxScanBytesPerRead = 128 * 1024;

bool InitLibrary() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

}  // namespace

struct Mp3Decoder {
    mpg123_handle* handle = nullptr;
    const uint8_t* data = nullptr;
    mpeg::StreamWalk start;  // the walk at the first audio frame: where every pass begins
    mpeg::StreamWalk walk;
    mpeg::EncodedSpan span;
    long rate = 0;
    int channels = 0;        // of the output, whatever each frame's own
    bool inputDone = false;  // every frame has been fed
    bool ended = false;      // libmpg123 has given out everything: the pass is over
    size_t skipLeft = 0;     // decoded frames still to drop before the first encoded one
    size_t framesLeft = 0;   // encoded frames still to hand out in this pass
    uint8_t frame[kMaxFrameBytes] = {};
    uint8_t streamHeader[mpeg::kHeaderBytes] = {};  // the first frame's: it closes the last frame
    uint8_t silentFrame[kMaxFrameBytes] = {};  // fed first in every pass (mpeg::SilentFrame); 0 bytes: none
    size_t silentBytes = 0;
    size_t silentSamples = 0;  // what the pass's frames of silence decode to
    int16_t pcm[kMaxFrameSamples * kMaxChannels] = {};
    size_t pcmAt = 0;        // decoded frames of pcm handed out or dropped
    size_t pcmFrames = 0;
};

namespace {

// Starts a pass at the first frame with libmpg123 reopened. A reopened handle
// keeps buffers from the last pass (a new one, whatever memory it was given)
// that a damaged frame decodes from: its bit reservoir and the part of a
// spectrum the frame leaves undecoded. So frames of silence go in first and
// fill them with zeros: two, because libmpg123 takes a first frame only when
// the next one continues it, which a frame of another layer does not. Output
// is signed 16-bit at the stream's rate and the chosen channels.
bool StartPass(Mp3Decoder* decoder) {
    mpg123_handle* handle = decoder->handle;
    mpg123_close(handle);
    const bool ready = mpg123_format_none(handle) == MPG123_OK &&
                       mpg123_format(handle, decoder->rate, decoder->channels == 2 ? MPG123_STEREO : MPG123_MONO,
                                     MPG123_ENC_SIGNED_16) == MPG123_OK &&
                       mpg123_open_feed(handle) == MPG123_OK;
    for (int i = 0; ready && decoder->silentBytes > 0 && i < kSilentFramesPerPass; ++i)
        mpg123_feed(handle, decoder->silentFrame, decoder->silentBytes);
    decoder->walk = decoder->start;
    decoder->inputDone = false;
    decoder->ended = !ready;
    decoder->skipLeft = decoder->span.skipFrames + decoder->silentSamples;
    decoder->framesLeft = decoder->span.frames;
    decoder->pcmAt = decoder->pcmFrames = 0;
    return ready;
}

// Feeds the next frame of the walk, within the read's budget. False when the
// budget ran out first.
bool FeedNextFrame(Mp3Decoder* decoder, size_t* scanBudget) {
    mpeg::WalkedFrame frame;
    switch (mpeg::NextFrame(decoder->data, &decoder->walk, scanBudget, &frame)) {
    case mpeg::WalkStep::Frame: {
        const size_t bytes = frame.header.bytes;
        std::memcpy(decoder->frame, frame.headerBytes, mpeg::kHeaderBytes);
        std::memcpy(decoder->frame + mpeg::kHeaderBytes, decoder->data + frame.offset + mpeg::kHeaderBytes,
                    bytes - mpeg::kHeaderBytes);
        mpg123_feed(decoder->handle, decoder->frame, bytes);
        return true;
    }
    case mpeg::WalkStep::Searching:
        return false;
    case mpeg::WalkStep::End:
        // libmpg123 knows a free-format frame's end from the next header:
        // the stream's own header closes the last one.
        decoder->inputDone = true;
        mpg123_feed(decoder->handle, decoder->streamHeader, mpeg::kHeaderBytes);
        return true;
    }
    return false;
}

// Decodes more into pcm. False when the read's budget ran out or the pass is over.
bool DecodeMore(Mp3Decoder* decoder, int* framesBudget, size_t* scanBudget) {
    const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(decoder->channels);
    while (!decoder->ended) {
        size_t done = 0;
        const int result = mpg123_read(decoder->handle, reinterpret_cast<unsigned char*>(decoder->pcm),
                                       sizeof decoder->pcm, &done);
        if (done > 0) {
            decoder->pcmAt = 0;
            decoder->pcmFrames = done / frameBytes;
            return true;
        }
        if (result == MPG123_NEW_FORMAT) continue;
        // Anything else wants more data: a frame libmpg123 could not decode
        // costs that frame only.
        if (decoder->inputDone) {
            decoder->ended = true;
        } else if (*framesBudget == 0 || !FeedNextFrame(decoder, scanBudget)) {
            return false;
        } else {
            --*framesBudget;
        }
    }
    return false;
}

}  // namespace

Mp3Decoder* Mp3Open(const uint8_t* data, size_t size, int* sampleRate, int* channels) {
    mpeg::StreamOpening opening;
    if (data == nullptr || size == 0 || !InitLibrary() || !mpeg::OpenStream(data, size, 0, &opening)) return nullptr;
    const mpeg::Frame& first = opening.first;

    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr) return nullptr;
    auto* decoder = new Mp3Decoder;
    decoder->handle = handle;
    decoder->data = data;
    decoder->start = opening.start;
    std::memcpy(decoder->streamHeader, data + first.offset, mpeg::kHeaderBytes);
    // A pass opens with silence in both channels, so that a damaged frame
    // decodes alike every pass: in every layer, since libmpg123 finds a
    // free-format stream's frames itself and may meet layer III ones inside.
    decoder->silentBytes = mpeg::SilentFrame(decoder->streamHeader, kMaxChannels, decoder->silentFrame, kMaxFrameBytes);
    mpeg::FrameHeader silent;
    if (decoder->silentBytes > 0 && mpeg::ParseHeader(decoder->silentFrame, &silent))
        decoder->silentSamples = kSilentFramesPerPass * static_cast<size_t>(silent.samplesPerFrame);
    else
        decoder->silentBytes = 0;
    if (opening.tagged && first.header.layer == 3)
        decoder->span = mpeg::SpanOf(opening.tag, first.header, opening.summary.frames);
    decoder->rate = first.header.sampleRate;
    decoder->channels = opening.summary.anyStereo ? 2 : 1;
    // The trimming is ours; a tag in a joined file's middle is a silent frame.
    const bool ready = mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0) ==
                           MPG123_OK &&
                       mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) == MPG123_OK &&
                       StartPass(decoder);
    if (!ready) {
        Mp3Close(decoder);
        return nullptr;
    }
    *sampleRate = static_cast<int>(decoder->rate);
    *channels = decoder->channels;
    return decoder;
}

// Each call feeds at most kMaxFramesPerRead frames and scans at most
// kMaxScanBytesPerRead bytes of non-audio; when that share ran out before
// any audio came, it returns 0 without having ended, and the next call goes on.
size_t Mp3Read(Mp3Decoder* decoder, int16_t* samples, size_t frames) {
    const size_t channels = static_cast<size_t>(decoder->channels);
    int framesBudget = kMaxFramesPerRead;
    size_t scanBudget = kMaxScanBytesPerRead;
    size_t written = 0;
    while (written < frames && decoder->framesLeft > 0) {
        if (decoder->pcmAt == decoder->pcmFrames) {
            if (!DecodeMore(decoder, &framesBudget, &scanBudget)) break;
            continue;
        }
        const size_t available = decoder->pcmFrames - decoder->pcmAt;
        if (decoder->skipLeft > 0) {
            const size_t dropped = std::min(decoder->skipLeft, available);
            decoder->pcmAt += dropped;
            decoder->skipLeft -= dropped;
            continue;
        }
        const size_t count = std::min({frames - written, available, decoder->framesLeft});
        std::memcpy(samples + written * channels, decoder->pcm + decoder->pcmAt * channels,
                    count * channels * sizeof(int16_t));
        decoder->pcmAt += count;
        decoder->framesLeft -= count;
        written += count;
    }
    return written;
}

bool Mp3Ended(const Mp3Decoder* decoder) {
    return decoder->framesLeft == 0 || (decoder->ended && decoder->pcmAt == decoder->pcmFrames);
}

bool Mp3Rewind(Mp3Decoder* decoder) { return StartPass(decoder); }

void Mp3Close(Mp3Decoder* decoder) {
    if (decoder == nullptr) return;
    mpg123_close(decoder->handle);
    mpg123_delete(decoder->handle);
    delete decoder;
}

}  // namespace kit
