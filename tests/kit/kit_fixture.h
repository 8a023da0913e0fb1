// The kit started on the capture device with a manual worker, so every test
// decides exactly when the worker runs and when the device pulls; plus a
// scratch working directory and resources installed from byte vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A device format: frames per second and interleaved channels.
struct DeviceFormat {
    int sampleRate;
    int channels;
};

class KitTest : public testing::Test {
protected:
    // The device format of the test; override before SetUp runs.
    DeviceFormat device{22050, 2};
    bool devicePresent = true;

    void SetUp() override;
    void TearDown() override;

    // Makes `bytes` the WAVE resource with integer id `id` (the only resource).
    void InstallWaveResource(int id, std::vector<uint8_t> bytes);

    // Pulls `frames` frames as the device would.
    std::vector<int16_t> Render(int frames);
    // Pulls `frames` frames in slices of about one worker period, running a
    // worker pass before each, as the worker and the device would interleave.
    std::vector<int16_t> RenderWithWorker(int frames);

    // A fresh directory that is the working directory for this test only.
    std::filesystem::path scratch;
    void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

private:
    std::filesystem::path previousDirectory_;
    std::vector<uint8_t> resourceBytes_;
};

// Samples of channel `channel` out of interleaved `samples`.
std::vector<int16_t> Channel(const std::vector<int16_t>& samples, int channels, int channel);

// Reads a file made by the build (the MP3 fixtures).
std::vector<uint8_t> ReadFixture(const std::string& path);
