// The Linux executable's resource table: the embedded assets under the types
// and names that the .rc script gives them on Windows.
#include <windows.h>

#include "platform/resource_table.h"

extern "C" {
#define DECLARE_BLOB(symbol) extern const unsigned char symbol[], symbol##End[]
DECLARE_BLOB(g_resourceBack);
DECLARE_BLOB(g_resourceBack2);
DECLARE_BLOB(g_resourceBlack);
DECLARE_BLOB(g_resourceTalvek);
DECLARE_BLOB(g_resourceLandingWave);
DECLARE_BLOB(g_resourceManifest);
#undef DECLARE_BLOB
}

namespace {

constexpr WORD kLandingWaveId = 1;
constexpr WORD kManifestId = 1;

DWORD BlobSize(const unsigned char* begin, const unsigned char* end) { return static_cast<DWORD>(end - begin); }

// Installed before main, so the game finds its resources from its first call.
struct ResourceTableInstaller {
    ResourceTableInstaller() {
        static const ResourceEntry kEntries[] = {
            {RT_BITMAP, "BMP_BACK", g_resourceBack, BlobSize(g_resourceBack, g_resourceBackEnd)},
            {RT_BITMAP, "BMP_BACK2", g_resourceBack2, BlobSize(g_resourceBack2, g_resourceBack2End)},
            {RT_BITMAP, "BMP_BLACK", g_resourceBlack, BlobSize(g_resourceBlack, g_resourceBlackEnd)},
            {RT_BITMAP, "BMP_TALVEK", g_resourceTalvek, BlobSize(g_resourceTalvek, g_resourceTalvekEnd)},
            {"WAVE", MAKEINTRESOURCE(kLandingWaveId), g_resourceLandingWave,
             BlobSize(g_resourceLandingWave, g_resourceLandingWaveEnd)},
            {RT_MANIFEST, MAKEINTRESOURCE(kManifestId), g_resourceManifest,
             BlobSize(g_resourceManifest, g_resourceManifestEnd)},
        };
        SetResourceTable(kEntries, sizeof kEntries / sizeof kEntries[0]);
    }
};

const ResourceTableInstaller g_resourceTableInstaller;

}  // namespace
