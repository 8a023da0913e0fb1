// Reading a music file whole, safely: only regular files, never more than
// KitMaxMusicFileBytes, never blocking on a pipe or a device of that name,
// and never holding more than one buffer of the file's size, even while the
// file grows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace kit {

// Called by KitPlayMusic, without the kit's lock held. A relative name is
// resolved against the working directory at this moment. False when the name
// is missing, not a regular file, empty, larger than KitMaxMusicFileBytes,
// cannot be read, or keeps growing while it is read.
bool ReadMusicFile(const char* fileName, std::vector<uint8_t>* bytes);

enum class ReadOutcome {
    Whole,  // the file ended within the buffer
    Grew,   // the buffer is full and the file goes on: it grew after it was measured
    Failed,
};

// Reads `file` from where it stands into `bytes`, never past the capacity
// that the caller reserved from the file's measured size, so the buffer is
// never reallocated (and copied) as a growing file outruns it. Called by
// ReadMusicFile.
ReadOutcome ReadWithinCapacity(std::FILE* file, std::vector<uint8_t>* bytes);

}  // namespace kit
