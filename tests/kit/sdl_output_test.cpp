// The kit as the game links it, over SDL2 audio: without a usable driver it
// starts and stays silent; on SDL's dummy driver its own threads (the worker
// and SDL's audio thread) play a sound through to its end, watched through
// the mix observer (the kit's observed variant). SDL is started for audio
// only, so nothing about video or the screen saver changes; the sound
// server's library is told to log to the system log first.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "audio_kit.h"
#include "kit_test_controls.h"
#include "mix_observer.h"
#include "platform/resource_table.h"
#include "wave_bytes.h"

namespace {

// What SDL's thread has pulled through the mixer: frames in all, the first
// and the last that sounded (-1 before any), and whether the latest was silent.
std::atomic<long> g_framesMixed{0};
std::atomic<long> g_firstSounding{-1};
std::atomic<long> g_lastSounding{-1};
std::atomic<bool> g_latestSilent{true};

}  // namespace

void kit::ObserveMixed(const int16_t* samples, int frames, int channels) {
    for (int i = 0; i < frames; ++i) {
        const long frame = g_framesMixed.fetch_add(1);
        const bool silent = samples[i * channels] == 0 && samples[i * channels + channels - 1] == 0;
        if (!silent && g_firstSounding.load() < 0) g_firstSounding.store(frame);
        if (!silent) g_lastSounding.store(frame);
        g_latestSilent.store(silent);
    }
}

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

// The sound server's library logs to the system log, not to stderr, unless
// the user chose where: set before SDL tries any audio driver, so it holds
// even when none opens (the library reads it as SDL connects, so a setting
// made once a device is open would come too late).
TEST(SdlOutput, SendsTheSoundLibrarysLogToTheSystemLogUnlessTheUserChoseWhere) {
    constexpr const char* kTargets[] = {"PULSE_LOG_SYSLOG", "PULSE_LOG_JOURNAL", "PULSE_LOG_FILE"};
    struct Case {
        const char* chosen;  // the target the user set, with `value`
        const char* value;
        const char* syslogAfter;  // PULSE_LOG_SYSLOG after KitInit (null: unset)
    };
    const Case cases[] = {
        {nullptr, nullptr, "1"},
        {"PULSE_LOG_SYSLOG", "0", "0"},
        {"PULSE_LOG_JOURNAL", "1", nullptr},
        {"PULSE_LOG_FILE", "/dev/null", nullptr},
    };
    for (const Case& c : cases) {
        for (const char* target : kTargets) unsetenv(target);
        if (c.chosen != nullptr) setenv(c.chosen, c.value, 1);
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        StartKit();
        const char* syslog = std::getenv("PULSE_LOG_SYSLOG");
        if (c.syslogAfter == nullptr) {
            EXPECT_EQ(syslog, nullptr) << c.chosen;
        } else {
            EXPECT_STREQ(syslog, c.syslogAfter) << (c.chosen != nullptr ? c.chosen : "nothing chosen");
        }
        StopKit();
    }
    for (const char* target : kTargets) unsetenv(target);
}

TEST(SdlOutput, DummyDriverPlaysASoundToItsEndOnTheKitsOwnThreads) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    StartKit();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER), "1");
    // A tenth of a second at 22050 Hz, which the kit plays at 44100 Hz.
    constexpr long kDeviceFrames = 4410;
    const std::vector<uint8_t> wave = test_bytes::Make(2, 22050, 8, std::vector<int>(2 * 2205, 140));
    const ResourceEntry entry{"WAVE", MAKEINTRESOURCE(1), wave.data(), static_cast<DWORD>(wave.size())};
    SetResourceTable(&entry, 1);
    const int sound = KitLoadSound(MAKEINTRESOURCE(1), "WAVE", 1);
    ASSERT_GE(sound, 0);
    ASSERT_EQ(g_firstSounding.load(), -1) << "sound before any was played";
    EXPECT_EQ(KitPlaySound(sound, KitPlayWait, 1), 0);
    // Returned only once SDL's thread had pulled the whole sound through the
    // mixer, and then a silent frame.
    const long mixedAtReturn = g_framesMixed.load();
    const long first = g_firstSounding.load();
    const long last = g_lastSounding.load();
    ASSERT_GE(first, 0) << "nothing was heard";
    EXPECT_GE(mixedAtReturn - first, kDeviceFrames) << "returned before the whole sound was mixed";
    EXPECT_GE(last - first + 1, kDeviceFrames) << "the sound was cut short";
    EXPECT_TRUE(g_latestSilent.load());
    // Nothing of it comes after.
    const Uint32 giveUp = SDL_GetTicks() + 30000;
    while (g_framesMixed.load() < mixedAtReturn + kDeviceFrames && SDL_GetTicks() < giveUp) SDL_Delay(1);
    EXPECT_GE(g_framesMixed.load(), mixedAtReturn + kDeviceFrames) << "the device stopped pulling";
    EXPECT_EQ(g_lastSounding.load(), last) << "sound after the waiting call returned";
    SetResourceTable(nullptr, 0);
    StopKit();
}

}  // namespace
