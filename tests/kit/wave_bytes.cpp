// RIFF WAVE files built in memory for the kit's tests.
#include "wave_bytes.h"

namespace wave_bytes {

namespace {

void AppendTag(std::vector<uint8_t>& bytes, const std::string& tag) { bytes.insert(bytes.end(), tag.begin(), tag.end()); }

void AppendLe32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendLe16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendChunk(std::vector<uint8_t>& bytes, const std::string& tag, const std::vector<uint8_t>& body) {
    AppendTag(bytes, tag);
    AppendLe32(bytes, static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) bytes.push_back(0);
}

}  // namespace

std::vector<uint8_t> Make(int channels, int rate, int bits, const std::vector<int>& samples,
                          const std::vector<Chunk>& before) {
    const int blockAlign = channels * bits / 8;
    std::vector<uint8_t> fmt;
    AppendLe16(fmt, 1);
    AppendLe16(fmt, static_cast<uint16_t>(channels));
    AppendLe32(fmt, static_cast<uint32_t>(rate));
    AppendLe32(fmt, static_cast<uint32_t>(rate * blockAlign));
    AppendLe16(fmt, static_cast<uint16_t>(blockAlign));
    AppendLe16(fmt, static_cast<uint16_t>(bits));
    std::vector<uint8_t> data;
    for (int sample : samples) {
        if (bits == 8) data.push_back(static_cast<uint8_t>(sample));
        else AppendLe16(data, static_cast<uint16_t>(static_cast<int16_t>(sample)));
    }
    std::vector<uint8_t> bytes;
    AppendTag(bytes, "RIFF");
    AppendLe32(bytes, 0);
    AppendTag(bytes, "WAVE");
    AppendChunk(bytes, "fmt ", fmt);
    for (const Chunk& chunk : before) AppendChunk(bytes, chunk.tag, chunk.body);
    AppendChunk(bytes, "data", data);
    PutLe32(bytes, kRiffSizeAt, static_cast<uint32_t>(bytes.size() - 8));
    return bytes;
}

void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<int> Ramp(size_t count, int step, int start) {
    std::vector<int> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = start + static_cast<int>(i) * step;
    return samples;
}

}  // namespace wave_bytes
