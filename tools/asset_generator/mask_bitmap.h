// The all-black mask bitmap that the frame's black strips are cut from.
#pragma once

#include "dib_writer.h"

Bytes MakeMaskDib();
