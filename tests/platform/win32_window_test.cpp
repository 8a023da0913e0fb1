// Window classes, window creation and destruction, showing and painting.
#include "null_host.h"
#include "recording_window.h"

namespace {

LRESULT CALLBACK SilentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

WNDCLASSEX ClassNamed(LPCSTR name) {
    WNDCLASSEX windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEX);
    windowClass.lpfnWndProc = SilentProcedure;
    windowClass.lpszClassName = name;
    return windowClass;
}

TEST(RegisterClassEx, RefusesBadClassesAndNamesTakenInAnyCase) {
    WNDCLASSEX wrongSize = ClassNamed("WrongSize");
    wrongSize.cbSize = sizeof(WNDCLASSEX) - 1;
    WNDCLASSEX noProcedure = ClassNamed("NoProcedure");
    noProcedure.lpfnWndProc = nullptr;
    WNDCLASSEX noName = ClassNamed(nullptr);
    for (const WNDCLASSEX& bad : {wrongSize, noProcedure, noName}) EXPECT_EQ(RegisterClassEx(&bad), 0);

    WNDCLASSEX first = ClassNamed("TakenName");
    WNDCLASSEX sameName = ClassNamed("TakenName");
    WNDCLASSEX otherCase = ClassNamed("takenNAME");
    EXPECT_NE(RegisterClassEx(&first), 0);
    EXPECT_EQ(RegisterClassEx(&sameName), 0);
    EXPECT_EQ(RegisterClassEx(&otherCase), 0);
}

using WindowTest = RecordingWindowTest;

TEST_F(WindowTest, CreationSendsCreateBeforeReturningAndPlacesTheHostWindow) {
    HWND window = CreateWindowEx(0, "recordingwindow", "", WS_POPUP | WS_VISIBLE, 256, 144, 512, 480,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Recording().received.size(), 1u);
    EXPECT_EQ(Recording().received[0].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(Recording().received[0].window, window);
    const null_host::WindowPlacement placed = null_host::LastWindow();
    EXPECT_EQ(placed.x, 256);
    EXPECT_EQ(placed.y, 144);
    EXPECT_EQ(placed.width, 512);
    EXPECT_EQ(placed.height, 480);
    DestroyWindow(window);
}

TEST_F(WindowTest, UnknownClassGivesNoWindow) {
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr),
              nullptr);
}

TEST_F(WindowTest, RefusedCreateDestroysTheWindowAndGivesNull) {
    Recording().createResult = -1;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(CountOf(WM_DESTROY), 1);
}

TEST_F(WindowTest, WithoutADisplayTheWindowStillTakesMessages) {
    null_host::SetDisplayAvailable(false);
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(null_host::WindowCreated());
    EXPECT_TRUE(PostMessage(window, WM_KEYDOWN, VK_ESCAPE, 1));
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
}

TEST_F(WindowTest, DefaultCloseDestroysTheWindowThroughDestroy) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    DefWindowProc(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(CountOf(WM_DESTROY), 1);
    // A dead window takes no more messages.
    EXPECT_FALSE(PostMessage(window, WM_KEYDOWN, VK_ESCAPE, 1));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(CountOf(WM_DESTROY), 1);
}

TEST_F(WindowTest, DestroyDropsTheMessagesStillQueuedForTheWindow) {
    HWND window = Create(WS_POPUP);
    PostMessage(window, WM_KEYDOWN, 'X', 1);
    DestroyWindow(window);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, ShowWindowReportsPreviousVisibilityAndUpdateWindowPaintsOnce) {
    HWND window = Create(WS_POPUP);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(ShowWindow(window, SW_SHOWDEFAULT));
    EXPECT_TRUE(ShowWindow(window, SW_SHOWDEFAULT));
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(CountOf(WM_PAINT), 1);
    // Painted and validated: nothing more to paint.
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(CountOf(WM_PAINT), 1);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowTest, WindowHiddenAtCreationIsNotPainted) {
    HWND window = Create(WS_POPUP);
    InvalidateRect(window, nullptr, FALSE);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(CountOf(WM_PAINT), 0);
}

}  // namespace
