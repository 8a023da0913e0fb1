// The application manifest: one empty assembly element, nothing requested.
#pragma once

#include "little_endian.h"

Bytes MakeAppManifest();
