// The asset generator: writes every embedded asset into one directory from
// the readable sources in assets/. Usage: asset_generator <assets dir> <out dir>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app_manifest.h"
#include "background_frames.h"
#include "dib_encoder.h"
#include "landing_sound.h"
#include "mask_bitmap.h"
#include "sprite_sheet.h"

namespace {

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(path + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <assets dir> <output dir>\n", argv[0]);
        return 2;
    }
    const std::string assetsDir = argv[1];
    const std::string outDir = argv[2];
    try {
        WriteFile(outDir + "/back.bmp", EncodeBmpFile(MakeBackgroundDib(BackgroundFrame::A)));
        WriteFile(outDir + "/back2.bmp", EncodeBmpFile(MakeBackgroundDib(BackgroundFrame::B)));
        WriteFile(outDir + "/black.bmp", EncodeBmpFile(MakeMaskDib()));
        WriteFile(outDir + "/talvek.bmp", EncodeBmpFile(MakeSpriteSheetDib(assetsDir + "/art")));
        WriteFile(outDir + "/landing.wav", MakeLandingWave());
        WriteFile(outDir + "/app.manifest", MakeAppManifest());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "asset_generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
