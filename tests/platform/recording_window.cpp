// The recording window procedure and its fixture.
#include "recording_window.h"

#include <stdexcept>

#include "null_host.h"

namespace {

constexpr char kRecordingClassName[] = "RecordingWindow";
constexpr int kDrainBound = 1000;
// A GetMessage that would wait for ever fails the test instead of hanging it.
constexpr uint32_t kMaxIdleSleeps = 10000;

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Recording().received.push_back({window, message, wParam, lParam});
    switch (message) {
    case WM_CREATE:
        return Recording().createResult;
    case WM_PAINT:
        if (Recording().validateOnPaint) ValidateRect(window, nullptr);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

bool RegisterRecordingClassOnce() {
    static const bool registered = [] {
        WNDCLASSEX windowClass{};
        windowClass.cbSize = sizeof(WNDCLASSEX);
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.lpszClassName = kRecordingClassName;
        return RegisterClassEx(&windowClass) != 0;
    }();
    return registered;
}

}  // namespace

RecordingState& Recording() {
    static RecordingState state;
    return state;
}

void RecordingWindowTest::SetUp() {
    null_host::ResetMachineAndClock();
    ASSERT_TRUE(RegisterRecordingClassOnce());
    DrainQueue();
    Recording() = RecordingState{};
    null_host::SetSleepHook([sleeps = uint32_t{0}](uint32_t) mutable {
        if (++sleeps > kMaxIdleSleeps) throw std::runtime_error("waited for a message that never came");
    });
}

void RecordingWindowTest::TearDown() {
    for (HWND window : created_) DestroyWindow(window);
    DrainQueue();
}

HWND RecordingWindowTest::Create(DWORD style) {
    HWND window = CreateWindowEx(0, kRecordingClassName, "", style, 0, 0, 512, 480, nullptr, nullptr,
                                 nullptr, nullptr);
    if (window != nullptr) created_.push_back(window);
    return window;
}

int RecordingWindowTest::CountOf(UINT message) {
    int count = 0;
    for (const RecordedMessage& received : Recording().received)
        if (received.message == message) ++count;
    return count;
}

int RecordingWindowTest::DrainQueue() {
    MSG msg;
    int drained = 0;
    while (drained < kDrainBound && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ++drained;
    return drained;
}
