// Reading a music file whole, refusing anything but a bounded regular file.
#include "music_file.h"

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "audio_kit.h"

namespace {

constexpr size_t kReadChunkBytes = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool ReadMusicFile(const char* fileName, std::vector<uint8_t>* bytes) {
    if (fileName == nullptr || *fileName == '\0') return false;
    // Asking first means a pipe, a device or a directory of that name is never
    // opened, so the call cannot block on it.
    std::error_code error;
    const std::filesystem::path path(fileName);
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, error)) || error) return false;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > static_cast<uintmax_t>(KitMaxMusicFileBytes)) return false;

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "rb"));
    if (!file) return false;
    // The file may change between the size query and the read: read what is
    // there, up to one byte past the limit so that growth is still refused.
    const size_t limit = static_cast<size_t>(KitMaxMusicFileBytes);
    std::vector<uint8_t> data;
    // Room for one chunk past the size, so the read that finds the end does
    // not reallocate (and copy) the whole file.
    data.reserve(static_cast<size_t>(size) + kReadChunkBytes);
    size_t got = 0;
    do {
        const size_t want = std::min(kReadChunkBytes, limit + 1 - data.size());
        const size_t at = data.size();
        data.resize(at + want);
        got = std::fread(data.data() + at, 1, want, file.get());
        data.resize(at + got);
    } while (got > 0 && data.size() <= limit);
    if (std::ferror(file.get()) || data.empty() || data.size() > limit) return false;
    *bytes = std::move(data);
    return true;
}
