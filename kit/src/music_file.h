// Reading a music file whole, safely: only regular files, never more than
// KitMaxMusicFileBytes, never blocking on a pipe or a device of that name.
#pragma once

#include <cstdint>
#include <vector>

// Called by KitPlayMusic, without the kit's lock held. A relative name is
// resolved against the working directory at this moment. False when the name
// is missing, not a regular file, empty, larger than KitMaxMusicFileBytes, or
// cannot be read.
bool ReadMusicFile(const char* fileName, std::vector<uint8_t>* bytes);
