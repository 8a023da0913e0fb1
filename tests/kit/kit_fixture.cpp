// The kit on the capture device, driven step by step.
#include "kit_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "audio_kit.h"
#include "kit_test_controls.h"
#include "kit_worker.h"
#include "platform/resource_table.h"

namespace {

constexpr int kMsPerSecond = 1000;

ResourceEntry g_resource{};  // the table SetResourceTable points at during a test

}  // namespace

void KitTest::SetUp() {
    previousDirectory_ = std::filesystem::current_path();
    std::random_device seed;
    scratch = std::filesystem::temp_directory_path() /
              ("kit_tests_" + std::to_string(seed()) + "_" + std::to_string(seed()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);

    SetResourceTable(nullptr, 0);
    kit_test::SetDevice(devicePresent, device.sampleRate, device.channels);
    KitSetMainWindow(nullptr);
    KitSetWindowless(1);
    ASSERT_EQ(KitInit(), 0);
}

void KitTest::TearDown() {
    kit_test::ResetKit();
    SetResourceTable(nullptr, 0);
    std::filesystem::current_path(previousDirectory_);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

void KitTest::InstallWaveResource(int id, std::vector<uint8_t> bytes) {
    resourceBytes_ = std::move(bytes);
    g_resource = ResourceEntry{"WAVE", MAKEINTRESOURCE(id), resourceBytes_.data(),
                               static_cast<DWORD>(resourceBytes_.size())};
    SetResourceTable(&g_resource, 1);
}

std::vector<int16_t> KitTest::Render(int frames) {
    std::vector<int16_t> samples(static_cast<size_t>(std::max(frames, 0)) * static_cast<size_t>(device.channels));
    samples.resize(static_cast<size_t>(kit_test::PullDevice(samples.data(), frames)) * static_cast<size_t>(device.channels));
    return samples;
}

std::vector<int16_t> KitTest::RenderWithWorker(int frames) {
    const int slice = device.sampleRate * kit::kWorkerPeriodMs / kMsPerSecond;
    std::vector<int16_t> all;
    for (int done = 0; done < frames; done += slice) {
        kit_test::RunWorkerPass();
        const std::vector<int16_t> part = Render(std::min(slice, frames - done));
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

void KitTest::WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<int16_t> Channel(const std::vector<int16_t>& samples, int channels, int channel) {
    std::vector<int16_t> one;
    for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += static_cast<size_t>(channels))
        one.push_back(samples[i]);
    return one;
}

std::vector<uint8_t> ReadFixture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
