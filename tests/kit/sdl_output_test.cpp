// The kit as the game links it, over SDL2 audio: without a usable driver it
// starts and stays silent; on SDL's dummy driver its own threads (the worker
// and SDL's audio thread) play a sound through to its end. SDL is started
// for audio only, so nothing about video or the screen saver changes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "audio_kit.h"
#include "kit_test_controls.h"
#include "platform/resource_table.h"
#include "wave_bytes.h"

namespace {

void StartKit() {
    KitSetMainWindow(nullptr);
    KitSetWindowless(1);
    ASSERT_EQ(KitInit(), 0);
}

void StopKit() {
    kit_test::ResetKit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlOutput, WithoutAUsableDriverInitSucceedsAndSoundCallsFail) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    StartKit();
    const std::vector<uint8_t> wave = test_bytes::Make(1, 22050, 16, {1, 2});
    const ResourceEntry entry{"WAVE", MAKEINTRESOURCE(1), wave.data(), static_cast<DWORD>(wave.size())};
    SetResourceTable(&entry, 1);
    EXPECT_EQ(KitLoadSound(MAKEINTRESOURCE(1), "WAVE", 1), -1);
    EXPECT_EQ(KitPlaySound(0, KitPlayOnce, 1), -1);
    EXPECT_EQ(KitPlayMusic("bgm.mp3", KitPlayLoop), -1);
    SetResourceTable(nullptr, 0);
    StopKit();
}

TEST(SdlOutput, DummyDriverPlaysASoundToItsEndOnTheKitsOwnThreads) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    StartKit();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER), "1");
    const std::vector<uint8_t> wave = test_bytes::Make(2, 22050, 8, std::vector<int>(2 * 2205, 140));
    const ResourceEntry entry{"WAVE", MAKEINTRESOURCE(1), wave.data(), static_cast<DWORD>(wave.size())};
    SetResourceTable(&entry, 1);
    const int sound = KitLoadSound(MAKEINTRESOURCE(1), "WAVE", 1);
    ASSERT_GE(sound, 0);
    // Returns only once SDL's thread has pulled the whole sound through the mixer.
    EXPECT_EQ(KitPlaySound(sound, KitPlayWait, 1), 0);
    SetResourceTable(nullptr, 0);
    StopKit();
}

}  // namespace
