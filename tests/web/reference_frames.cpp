// The Linux build's frames under a key script, which the web tests hold the
// page's against: the real game and assets on the null host, its clock moved
// by the loop's own sleeps, the script's keys changed between presents.
//
// Usage: web_reference_frames SCRIPT PRESENTS [FRAME_FILE PRESENT]
// SCRIPT has a line per key change, "PRESENT KEY down|up": after the
// PRESENT-th present (from 1; 0 before the first), KEY (Left, Right, H, L,
// X) goes down or up, as the web tests press it after the page's present of
// that number. Prints one line per present, "PRESENT HASH", HASH being the
// FNV-1a hash of the whole presented frame's red, green and blue bytes in
// row order, as frame_hash.mjs takes it from the page's canvas; writes the
// frame of present PRESENT to FRAME_FILE as RGBA bytes.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/game_startup.h"
#include "null_host.h"

namespace {

constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct KeyChange {
    int virtualKey;
    bool down;
};

const std::map<std::string, int> kKeys = {{"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"H", 'H'}, {"L", 'L'}, {"X", 'X'}};

std::multimap<int, KeyChange> ReadScript(const char* fileName) {
    std::multimap<int, KeyChange> script;
    std::ifstream in(fileName);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int present = 0;
        std::string key, state;
        if (!(fields >> present >> key >> state)) continue;
        const auto known = kKeys.find(key);
        if (known == kKeys.end() || (state != "down" && state != "up")) {
            std::fprintf(stderr, "web_reference_frames: bad line: %s\n", line.c_str());
            std::exit(2);
        }
        script.emplace(present, KeyChange{known->second, state == "down"});
    }
    return script;
}

uint32_t FrameHash(const std::vector<uint32_t>& frame) {
    uint32_t hash = kFnvOffset;
    for (uint32_t pixel : frame) {
        for (int shift : {16, 8, 0}) hash = (hash ^ ((pixel >> shift) & 0xFFu)) * kFnvPrime;
    }
    return hash;
}

void WriteRgba(const char* fileName, const std::vector<uint32_t>& frame) {
    std::ofstream out(fileName, std::ios::binary);
    for (uint32_t pixel : frame) {
        const char rgba[] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel),
                             static_cast<char>(0xFF)};
        out.write(rgba, sizeof rgba);
    }
}

void ApplyKeys(const std::multimap<int, KeyChange>& script, int present) {
    const auto range = script.equal_range(present);
    for (auto change = range.first; change != range.second; ++change) {
        null_host::SetKeyDown(change->second.virtualKey, change->second.down);
        null_host::PushEvent(HostEvent{change->second.down ? HostEventKind::KeyDown : HostEventKind::KeyUp,
                                       change->second.virtualKey});
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: web_reference_frames SCRIPT PRESENTS [FRAME_FILE PRESENT]\n");
        return 2;
    }
    const std::multimap<int, KeyChange> script = ReadScript(argv[1]);
    const int presents = std::atoi(argv[2]);
    const char* frameFile = argc == 5 ? argv[3] : nullptr;
    const int framePresent = argc == 5 ? std::atoi(argv[4]) : 0;

    null_host::ResetMachineAndClock();
    null_host::SetScreenSize(kScreenWidth, kScreenHeight);
    null_host::SetPresentHook([&] {
        const int present = null_host::PresentCount();
        const std::vector<uint32_t>& frame = null_host::LastPresentedFrame();
        std::printf("%d %u\n", present, FrameHash(frame));
        if (present == framePresent) WriteRgba(frameFile, frame);
        ApplyKeys(script, present);
    });
    ApplyKeys(script, 0);
    int exitCode = 0;
    if (!StartGame(nullptr, SW_SHOWDEFAULT, &exitCode)) return exitCode;
    while (null_host::PresentCount() < presents) RunFrameLoopStep();
    return 0;
}
