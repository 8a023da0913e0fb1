// Reading a music file that changes while it is read: the buffer sized from
// the file's measured size is filled and never grown, so a file that keeps
// growing costs one buffer of its size, not a copy on every doubling.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "music_file.h"

namespace {

using kit::ReadOutcome;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct GrowthCase {
    const char* name;
    size_t measured;  // what the size query said, and so the buffer's room
    size_t present;   // what is there when the read runs
    ReadOutcome outcome;
};

TEST(MusicFile, AFileThatGrewPastItsBufferIsNotReadIntoALargerOne) {
    constexpr size_t kMiB = 1024 * 1024;
    const GrowthCase cases[] = {
        {"unchanged", kMiB, kMiB, ReadOutcome::Whole},
        {"shrunk", kMiB, kMiB / 2, ReadOutcome::Whole},
        {"grown past the room", kMiB, 3 * kMiB, ReadOutcome::Grew},
        {"grown by a byte", kMiB, kMiB + 1, ReadOutcome::Grew},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
        ASSERT_TRUE(file);
        const std::vector<uint8_t> content(c.present, 0x5A);
        ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file.get()), content.size());
        std::rewind(file.get());
        std::vector<uint8_t> bytes;
        bytes.reserve(c.measured);
        const size_t room = bytes.capacity();
        EXPECT_EQ(kit::ReadWithinCapacity(file.get(), &bytes), c.outcome);
        EXPECT_EQ(bytes.capacity(), room) << "the buffer was reallocated";
        if (c.outcome == ReadOutcome::Whole) {
            EXPECT_EQ(bytes, content);
        }
    }
}

}  // namespace
