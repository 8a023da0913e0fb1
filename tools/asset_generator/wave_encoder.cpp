// RIFF WAVE files.
#include "wave_encoder.h"

namespace {

constexpr int kBitsPerByte = 8;
constexpr size_t kRiffSizeAt = 4;
constexpr size_t kRiffPreambleBytes = 8;  // "RIFF" and its size
constexpr size_t kFormTagBytes = 4;       // "WAVE"
constexpr size_t kChunkHeaderBytes = 8;   // tag and size

size_t ChunkBytes(const Bytes& body) { return kChunkHeaderBytes + body.size() + body.size() % 2; }

void AppendChunk(Bytes& out, const std::string& tag, const Bytes& body) {
    out.insert(out.end(), tag.begin(), tag.end());
    little_endian::Append32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) out.push_back(0);
}

}  // namespace

Bytes WaveFormatChunk(uint16_t formatTag, int channels, int rate, int bits) {
    using namespace little_endian;
    const int blockAlign = channels * bits / kBitsPerByte;
    Bytes format;
    Append16(format, formatTag);
    Append16(format, static_cast<uint16_t>(channels));
    Append32(format, static_cast<uint32_t>(rate));
    Append32(format, static_cast<uint32_t>(rate * blockAlign));
    Append16(format, static_cast<uint16_t>(blockAlign));
    Append16(format, static_cast<uint16_t>(bits));
    return format;
}

Bytes EncodeWave(const Bytes& format, const std::vector<RiffChunk>& before, const Bytes& data) {
    using namespace little_endian;
    size_t total = kRiffPreambleBytes + kFormTagBytes + ChunkBytes(format) + ChunkBytes(data);
    for (const RiffChunk& chunk : before) total += ChunkBytes(chunk.body);
    // The form's size is filled in once it is known. Starting from the whole
    // preamble (not appending to an empty vector) keeps GCC 12 at -O3 from a
    // false overflow warning.
    Bytes wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    wave.reserve(total);
    AppendChunk(wave, "fmt ", format);
    for (const RiffChunk& chunk : before) AppendChunk(wave, chunk.tag, chunk.body);
    AppendChunk(wave, "data", data);
    Put32(wave, kRiffSizeAt, static_cast<uint32_t>(wave.size() - kRiffPreambleBytes));
    return wave;
}
