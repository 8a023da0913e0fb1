// The game's sound through the audio kit.
#include "audio/game_audio.h"

#include "audio_kit.h"

int32_t g_landingSound = -1;

namespace {

constexpr int kLandingSoundId = 1;
constexpr LPCSTR kLandingSoundType = "WAVE";
constexpr int kLandingSoundBuffers = 1;  // a replay restarts it, never overlaps
constexpr const char* kMusicFile = "bgm.mp3";

}  // namespace

bool InitAudio(HWND window) {
    KitSetMainWindow(window);
    KitSetWindowless(1);
    if (KitInit() < 0) return false;
    g_landingSound = KitLoadSound(MAKEINTRESOURCE(kLandingSoundId), kLandingSoundType, kLandingSoundBuffers);
    return true;
}

void StartMusic() { KitPlayMusic(kMusicFile, KitPlayLoop); }

void PlayLandingSound() { KitPlaySound(g_landingSound, KitPlayOnce, 1); }
