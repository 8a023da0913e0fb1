// The two background frames, drawn from the row table in assets/.
#pragma once

#include "background_rows.h"
#include "little_endian.h"

// The 8-bit DIB of one frame; both frames carry the same palette.
Bytes MakeBackgroundDib(BackgroundFrame frame);
