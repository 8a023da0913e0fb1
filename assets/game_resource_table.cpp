// The resource table of the builds without a resource compiler (Linux, the
// web): the embedded assets under the types and names that the .rc script
// gives them on Windows.
#include <windows.h>

#include "game_resource_blobs.h"
#include "platform/resource_table.h"

namespace {

constexpr WORD kLandingWaveId = 1;
constexpr WORD kManifestId = 1;

ResourceEntry Entry(LPCSTR type, LPCSTR name, const ResourceBlob& blob) {
    return {type, name, blob.data, static_cast<DWORD>(blob.size)};
}

// Installed before main, so the game finds its resources from its first call.
struct ResourceTableInstaller {
    ResourceTableInstaller() {
        static const ResourceEntry kEntries[] = {
            Entry(RT_BITMAP, "BMP_BACK", g_resourceBack),
            Entry(RT_BITMAP, "BMP_BACK2", g_resourceBack2),
            Entry(RT_BITMAP, "BMP_BLACK", g_resourceBlack),
            Entry(RT_BITMAP, "BMP_TALVEK", g_resourceTalvek),
            Entry("WAVE", MAKEINTRESOURCE(kLandingWaveId), g_resourceLandingWave),
            Entry(RT_MANIFEST, MAKEINTRESOURCE(kManifestId), g_resourceManifest),
        };
        SetResourceTable(kEntries, sizeof kEntries / sizeof kEntries[0]);
    }
};

const ResourceTableInstaller g_resourceTableInstaller;

}  // namespace
