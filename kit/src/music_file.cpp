// Reading a music file whole, refusing anything but a bounded regular file.
#include "music_file.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "audio_kit.h"

namespace kit {

namespace {

constexpr size_t kReadChunkBytes = 64 * 1024;
// A file that has grown is measured and read again, from the start, with the
// old buffer given back first; one still growing after that is refused.
constexpr int kMaxReadAttempts = 3;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ReadOutcome ReadWithinCapacity(std::FILE* file, std::vector<uint8_t>* bytes) {
    std::vector<uint8_t>& data = *bytes;
    data.clear();
    for (;;) {
        const size_t at = data.size();
        const size_t room = data.capacity() - at;
        if (room == 0) {
            const int next = std::fgetc(file);
            if (next != EOF) return ReadOutcome::Grew;
            return std::ferror(file) ? ReadOutcome::Failed : ReadOutcome::Whole;
        }
        const size_t want = std::min(kReadChunkBytes, room);
        data.resize(at + want);
        const size_t got = std::fread(data.data() + at, 1, want, file);
        data.resize(at + got);
        if (got < want) return std::ferror(file) ? ReadOutcome::Failed : ReadOutcome::Whole;
    }
}

bool ReadMusicFile(const char* fileName, std::vector<uint8_t>* bytes) {
    if (fileName == nullptr || *fileName == '\0') return false;
    const std::filesystem::path path(fileName);
    const size_t limit = static_cast<size_t>(KitMaxMusicFileBytes);
    for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt) {
        // Asking first means a pipe, a device or a directory of that name is
        // never opened, so the call cannot block on it.
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::status(path, error)) || error) return false;
        const uintmax_t size = std::filesystem::file_size(path, error);
        if (error || size == 0 || size > static_cast<uintmax_t>(limit)) return false;

        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "rb"));
        if (!file) return false;
        std::vector<uint8_t> data;
        // Room for a little growth between the size query and the read.
        data.reserve(std::min(static_cast<size_t>(size) + kReadChunkBytes, limit));
        switch (ReadWithinCapacity(file.get(), &data)) {
        case ReadOutcome::Whole:
            if (data.empty()) return false;
            *bytes = std::move(data);
            return true;
        case ReadOutcome::Grew:
            break;
        case ReadOutcome::Failed:
            return false;
        }
    }
    return false;
}

}  // namespace kit
