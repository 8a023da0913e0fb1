// The player's sprite sheet: the right-facing poses from their pixel-art
// sources, the left-facing half by mirroring, and the spare rows.
#pragma once

#include <string>

#include "little_endian.h"

// `artDir` holds one source per pose (standing.txt and so on).
Bytes MakeSpriteSheetDib(const std::string& artDir);
