// The all-black mask bitmap that the frame's black strips are cut from.
#pragma once

#include "little_endian.h"

Bytes MakeMaskDib();
