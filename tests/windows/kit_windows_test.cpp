// The kit on Windows, on the capture device: the landing sound loaded from a
// real resource of this executable through FindResource, and music decoded
// through the system's MP3 codec, looping. Runs under Wine; the tones come
// from lame at build time, the resources from kit_windows_test.rc.
#include "check_harness.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "audio_kit.h"
#include "kit_test_controls.h"

namespace {

struct DeviceFormat {
    int sampleRate;
    int channels;
};
constexpr DeviceFormat kDevice{44100, 2};
constexpr int kLandingSoundId = 1;   // the game's landing sound
constexpr int kNotAWaveId = 2;       // a text resource of type WAVE
constexpr int kMissingId = 3;
// The landing sound: 2712 frames at 22050 Hz, so about 5424 at 44100.
constexpr int kLandingFramesAtDevice = 5424;
constexpr int kFramesTolerance = 8;
constexpr int kWorkerSliceFrames = 735;  // about one 17 ms worker period
constexpr int kLoudSample = 2000;
constexpr int kToneHz = 441;
constexpr double kPitchTolerance = 0.03;
// The tone is a square wave, which jumps across the quiet band in a sample:
// it has no quiet run of its own, so any run at the loop point is delay or
// padding left in (hundreds of frames). The leeway is for ringing at the join.
constexpr size_t kLoopQuietFramesAllowed = 4;

void StartKit() {
    kit_test::ResetKit();
    kit_test::SetDevice(true, kDevice.sampleRate, kDevice.channels);
    KitSetMainWindow(nullptr);
    KitSetWindowless(1);
}

std::vector<int16_t> Render(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * kDevice.channels);
    out.resize(static_cast<size_t>(kit_test::PullDevice(out.data(), frames)) * kDevice.channels);
    return out;
}

std::vector<int16_t> RenderWithWorker(int frames) {
    std::vector<int16_t> out;
    for (int done = 0; done < frames; done += kWorkerSliceFrames) {
        kit_test::RunWorkerPass();
        const std::vector<int16_t> slice = Render(kWorkerSliceFrames);
        out.insert(out.end(), slice.begin(), slice.end());
    }
    return out;
}

int LoudFrames(const std::vector<int16_t>& samples) {
    int loud = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += kDevice.channels) {
        if (std::abs(samples[i]) > 0) ++loud;
    }
    return loud;
}

// Rising zero crossings of the left channel per second, over the loud part.
double Pitch(const std::vector<int16_t>& samples, size_t firstFrame, size_t lastFrame) {
    int rises = 0;
    bool positive = false;
    for (size_t f = firstFrame; f < lastFrame; ++f) {
        const int16_t s = samples[f * kDevice.channels];
        if (s > kLoudSample && !positive) ++rises;
        if (s > kLoudSample) positive = true;
        if (s < -kLoudSample) positive = false;
    }
    return rises * static_cast<double>(kDevice.sampleRate) / static_cast<double>(lastFrame - firstFrame);
}

// The longest run of quiet frames between firstFrame and lastFrame.
size_t LongestQuietRun(const std::vector<int16_t>& samples, size_t firstFrame, size_t lastFrame) {
    size_t longest = 0, run = 0;
    for (size_t f = firstFrame; f < lastFrame; ++f) {
        run = std::abs(samples[f * kDevice.channels]) < kLoudSample ? run + 1 : 0;
        if (run > longest) longest = run;
    }
    return longest;
}

}  // namespace

CHECK_CASE(LandingSoundComesFromTheExecutablesResources) {
    StartKit();
    REQUIRE(KitInit() == 0);
    const int sound = KitLoadSound(MAKEINTRESOURCE(kLandingSoundId), "WAVE", 1);
    REQUIRE(sound >= 0);
    CHECK(KitPlaySound(sound, KitPlayOnce, 1) == 0);
    const int loud = LoudFrames(Render(2 * kLandingFramesAtDevice));
    CHECK(loud > kLandingFramesAtDevice / 2);
    CHECK(loud <= kLandingFramesAtDevice + kFramesTolerance);

    CHECK(KitLoadSound(MAKEINTRESOURCE(kNotAWaveId), "WAVE", 1) == -1);
    CHECK(KitLoadSound(MAKEINTRESOURCE(kMissingId), "WAVE", 1) == -1);
    CHECK(KitLoadSound(MAKEINTRESOURCE(kLandingSoundId), "BITMAP", 1) == -1);
    kit_test::ResetKit();
}

CHECK_CASE(Mp3MusicPlaysThroughTheSystemCodecAndLoops) {
    StartKit();
    REQUIRE(KitInit() == 0);
    REQUIRE(KitPlayMusic("tone_44100_1.mp3", KitPlayLoop) == 0);
    // Three passes of the one-second tone.
    const int frames = 3 * kDevice.sampleRate;
    const std::vector<int16_t> out = RenderWithWorker(frames);
    REQUIRE(out.size() >= static_cast<size_t>(frames) * kDevice.channels);
    size_t first = 0, last = 0;
    for (size_t f = 0; f < static_cast<size_t>(frames); ++f) {
        if (std::abs(out[f * kDevice.channels]) > kLoudSample) {
            if (first == 0) first = f;
            last = f;
        }
    }
    REQUIRE(last > first);
    CHECK(last > static_cast<size_t>(frames) * 9 / 10);  // still sounding in the third pass
    CHECK(Pitch(out, first, last) > kToneHz * (1.0 - kPitchTolerance));
    CHECK(Pitch(out, first, last) < kToneHz * (1.0 + kPitchTolerance));
    // The loops join gaplessly: lame's info tag gives the encoder's delay and
    // padding, and those and the codec's delay are trimmed.
    const size_t quiet = LongestQuietRun(out, first, last);
    std::printf("  longest quiet run over three passes: %zu frames\n", quiet);
    CHECK(quiet <= kLoopQuietFramesAllowed);
    kit_test::ResetKit();
}

CHECK_CASE(MusicThatIsNotMp3IsRefused) {
    StartKit();
    REQUIRE(KitInit() == 0);
    CHECK(KitPlayMusic("no_such_file.mp3", KitPlayLoop) == -1);
    CHECK(KitPlayMusic(".", KitPlayLoop) == -1);  // a directory
    CHECK(KitPlayMusic("kit_windows_test_not_mp3.txt", KitPlayLoop) == -1);
    kit_test::ResetKit();
}
