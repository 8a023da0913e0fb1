// Damaged and joined MP3 files, built from lame's files by changing bytes.
#include "mp3_damaged_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "mpeg_bytes.h"
#include "mpeg_reader.h"
#include "random_bytes.h"

namespace mp3_files {

namespace {

using Bytes = std::vector<uint8_t>;
namespace mpeg = kit::mpeg;

constexpr size_t kKilobyte = 1024;
constexpr size_t kDamagedFrame = 20;  // of the tagged file: well inside it
constexpr uint8_t kChannelModeBits = 0xC0;
constexpr uint8_t kMonoModeBits = 0xC0;
constexpr int kStereo = 2;
constexpr uint32_t kStaleFrameCounts[] = {15, 1000000};
constexpr size_t kFramesLeftByCut = 30;

Bytes Prefixed(const Bytes& prefix, const Bytes& mp3) { return Inserted(mp3, 0, prefix); }

// CRC-16 (reflected 0x8005, as lame's tag uses) of the info frame up to its CRC.
uint16_t LameTagCrc(const uint8_t* p, size_t bytes) {
    uint16_t crc = 0;
    for (size_t i = 0; i < bytes; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

}  // namespace

std::vector<size_t> FrameOffsets(const Bytes& mp3) {
    std::vector<size_t> offsets;
    mpeg::Frame first;
    if (!mpeg::FindFrame(mp3.data(), mp3.size(), 0, 1, &first)) return offsets;
    for (mpeg::Frame frame = first;
         mpeg::ReadFrameAt(mp3.data(), mp3.size(), frame.offset, first.header, &frame);
         frame.offset += frame.header.bytes)
        offsets.push_back(frame.offset);
    return offsets;
}

Bytes Inserted(const Bytes& mp3, size_t at, const Bytes& bytes) {
    Bytes out(mp3.begin(), mp3.begin() + static_cast<long>(at));
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.insert(out.end(), mp3.begin() + static_cast<long>(at), mp3.end());
    return out;
}

Bytes WithInfoTagFrameCount(const Bytes& mp3, uint32_t frames) {
    // lame's tag: "Xing" ("Info" in a constant-rate file) after the header and
    // MPEG-1 stereo side information, its flags, the frame count; the LAME
    // extension (CRC at its byte 34) follows the Xing fields, 120 bytes from
    // "Xing".
    constexpr size_t kXing = 4 + 32, kFrameCount = kXing + 8, kCrc = kXing + 120 + 34;
    if (mp3.size() < kCrc + 2 || (std::memcmp(&mp3[kXing], "Xing", 4) != 0 && std::memcmp(&mp3[kXing], "Info", 4) != 0))
        return {};
    Bytes out = mp3;
    for (int i = 0; i < 4; ++i) out[kFrameCount + i] = static_cast<uint8_t>(frames >> (24 - 8 * i));
    const uint16_t crc = LameTagCrc(out.data(), kCrc);
    out[kCrc] = static_cast<uint8_t>(crc >> 8);
    out[kCrc + 1] = static_cast<uint8_t>(crc);
    return out;
}

std::vector<DamagedCopy> DamagedCopies(const Bytes& mp3, size_t intactFrames) {
    const std::vector<size_t> frames = FrameOffsets(mp3);
    mpeg::Frame first{};
    mpeg::InfoTag tag;
    if (frames.size() <= kDamagedFrame * 2 || !mpeg::FindFrame(mp3.data(), mp3.size(), 0, 1, &first) ||
        !mpeg::ReadInfoTag(mp3.data(), mp3.size(), first.header, &tag) || !tag.hasEncoderGap ||
        static_cast<size_t>(tag.encoderPadding) < mpeg::kLayer3DecoderDelay)
        return {};
    // What a pass keeps of the padding when it trims none: the decoder's own
    // delay, skipped at the start, takes the end that much earlier.
    const size_t padding = static_cast<size_t>(tag.encoderPadding) - mpeg::kLayer3DecoderDelay;
    const size_t between = frames[kDamagedFrame];
    std::vector<DamagedCopy> copies;
    copies.push_back({"1 kB of random bytes between frames", Inserted(mp3, between, test_bytes::RandomBytes(kKilobyte, 7)),
                      intactFrames, 1});
    copies.push_back({"64 kB of zeros between frames", Inserted(mp3, between, Bytes(64 * kKilobyte, 0)), intactFrames, 1});
    copies.push_back({"2 MB of random bytes between frames",
                      Inserted(mp3, between, test_bytes::RandomBytes(2048 * kKilobyte, 11)), intactFrames, 1});
    // The frame is lost; the tag's count then misses one, so the padding stays.
    Bytes noSync = mp3;
    noSync[between] = 0;
    copies.push_back({"a frame header without its sync", noSync, intactFrames - kSamplesPerFrame + padding, 1});
    Bytes monoClaim = mp3;
    monoClaim[between + 3] |= kMonoModeBits;
    copies.push_back({"a frame header claiming mono among stereo frames", monoClaim, intactFrames, 1});

    const Bytes picture = test_bytes::RandomBytes(100 * kKilobyte, 99);
    copies.push_back({"an ID3v2 tag whose size ends inside its picture",
                      Prefixed(test_bytes::Id3v2TagClaiming(picture, 40 * kKilobyte), mp3), intactFrames, 0});
    // Beyond the first 64 kB after where the tags say the audio starts, the
    // reader takes only a run of frames of a stated bit rate for audio (a
    // free-format frame costs up to 4 kB to measure), so free format there
    // is not found.
    const bool freeFormat = first.header.bitrateKbps == 0;
    copies.push_back({"an ID3v2 tag claiming more bytes than the file has",
                      Prefixed(test_bytes::Id3v2TagClaiming(picture, 4096 * kKilobyte), mp3),
                      freeFormat ? 0 : intactFrames, 0});

    for (uint32_t count : kStaleFrameCounts)
        copies.push_back({"an info tag claiming " + std::to_string(count) + " frames", WithInfoTagFrameCount(mp3, count),
                          intactFrames + padding, 0});
    const size_t audioFrames = frames.size() - 1;  // the info frame holds none
    copies.push_back({"cut after " + std::to_string(kFramesLeftByCut) + " frames, its tag left alone",
                      Bytes(mp3.begin(), mp3.begin() + static_cast<long>(frames[1 + kFramesLeftByCut])),
                      intactFrames + padding - (audioFrames - kFramesLeftByCut) * kSamplesPerFrame, 0});
    return copies;
}

std::vector<Part> ReadParts(const char* fileName) {
    std::vector<Part> parts;
    std::ifstream file(fileName);
    size_t frames = 0;
    std::string shape;
    while (file >> frames >> shape) parts.push_back({frames, shape == "mono" ? 1 : kStereo});
    return parts;
}

size_t TotalFrames(const std::vector<Part>& parts) {
    size_t total = 0;
    for (const Part& part : parts) total += part.frames;
    return total;
}

namespace {

const char* ShapeName(int channels) { return channels == 1 ? "mono" : "stereo"; }

}  // namespace

std::vector<DamagedCopy> JoinedCopies(const Bytes& joined, const std::vector<Part>& parts) {
    const std::vector<size_t> frames = FrameOffsets(joined);
    const size_t total = TotalFrames(parts);
    if (parts.size() < 2 || frames.size() * kSamplesPerFrame != total) return {};
    const size_t firstJoin = parts[0].frames / kSamplesPerFrame;
    const size_t secondJoin = firstJoin + parts[1].frames / kSamplesPerFrame;
    std::vector<DamagedCopy> copies;
    copies.push_back({"intact", joined, total, 0});
    // One frame in the middle of each of the first two parts, its channel
    // mode the other shape's.
    const size_t middles[] = {firstJoin / 2, (firstJoin + secondJoin) / 2};
    for (size_t part = 0; part < 2; ++part) {
        Bytes claims = joined;
        uint8_t& mode = claims[frames[middles[part]] + 3];
        mode = parts[part].channels == 1 ? static_cast<uint8_t>(mode & ~kChannelModeBits) : (mode | kMonoModeBits);
        copies.push_back({std::string("a ") + ShapeName(parts[part].channels) + " frame's header claiming " +
                              ShapeName(parts[part].channels == 1 ? kStereo : 1),
                          claims, total, 1});
    }
    copies.push_back({std::string("1 kB of random bytes where ") + ShapeName(parts[0].channels) + " turns " +
                          ShapeName(parts[1].channels),
                      Inserted(joined, frames[firstJoin], test_bytes::RandomBytes(kKilobyte, 23)), total, 1});
    return copies;
}

std::vector<size_t> FramesDifferingBeyond(const std::vector<int16_t>& decoded, const std::vector<int16_t>& reference,
                                          int tolerance) {
    std::vector<size_t> differing;
    const size_t samples = std::min(decoded.size(), reference.size());
    for (size_t i = 0; i < samples; ++i) {
        const size_t frame = i / (kSamplesPerFrame * kStereo);
        if (std::abs(decoded[i] - reference[i]) > tolerance && (differing.empty() || differing.back() != frame))
            differing.push_back(frame);
    }
    return differing;
}

std::vector<size_t> OutsideJoins(const std::vector<size_t>& frames, const std::vector<Part>& parts,
                                 size_t framesAtEachJoin) {
    std::vector<size_t> outside;
    for (size_t frame : frames) {
        bool atJoin = false;
        size_t join = 0;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            join += parts[i].frames / kSamplesPerFrame;
            atJoin = atJoin || (frame >= join && frame < join + framesAtEachJoin);
        }
        if (!atJoin) outside.push_back(frame);
    }
    return outside;
}

namespace {

// The largest step of either channel between frames [from, to).
int LargestStep(const std::vector<int16_t>& samples, size_t from, size_t to) {
    int largest = 0;
    for (size_t frame = from; frame + 1 < to && (frame + 1) * kStereo + 1 < samples.size(); ++frame)
        for (size_t channel = 0; channel < kStereo; ++channel)
            largest = std::max(largest, std::abs(samples[(frame + 1) * kStereo + channel] -
                                                 samples[frame * kStereo + channel]));
    return largest;
}

}  // namespace

int StepBeyondReferenceAtJoins(const std::vector<int16_t>& decoded, const std::vector<int16_t>& reference,
                               const std::vector<Part>& parts) {
    int beyond = 0;
    size_t join = 0;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        join += parts[i].frames;
        const size_t from = join - kSamplesPerFrame, to = join + kSamplesPerFrame;
        beyond = std::max(beyond, LargestStep(decoded, from, to) - LargestStep(reference, from, to));
    }
    return beyond;
}

bool MonoOnBothChannels(const std::vector<int16_t>& decoded, const std::vector<Part>& parts) {
    size_t start = 0;
    for (const Part& part : parts) {
        for (size_t frame = start; part.channels == 1 && frame < start + part.frames; ++frame)
            if (frame * kStereo + 1 >= decoded.size() || decoded[frame * kStereo] != decoded[frame * kStereo + 1])
                return false;
        start += part.frames;
    }
    return true;
}

}  // namespace mp3_files
