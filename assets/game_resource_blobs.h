// The bytes of the embedded assets in the builds without a resource compiler:
// defined in the source that assets/embed_resources.cmake writes at build
// time from assets/generated/, read by the resource table.
#pragma once

#include <cstddef>

struct ResourceBlob {
    const unsigned char* data;
    size_t size;
};

extern const ResourceBlob g_resourceBack;
extern const ResourceBlob g_resourceBack2;
extern const ResourceBlob g_resourceBlack;
extern const ResourceBlob g_resourceTalvek;
extern const ResourceBlob g_resourceLandingWave;
extern const ResourceBlob g_resourceManifest;
