// Win32 stand-in: the game thread's message queue, host events turned into
// window messages, WM_QUIT, and WM_PAINT synthesis for invalid windows.
#include "platform/host.h"
#include "win32_state.h"
#include "win32_window_registry.h"

namespace {

using win32::kQueueCapacity;

constexpr LPARAM kSingleKeyPress = 1;  // lParam bits 0-15: repeat count
constexpr DWORD kPollIntervalMs = 1;

win32::MessageQueue& Queue() { return win32::State().messages; }

MSG& QueueSlot(int index) { return Queue().ring[(Queue().head + index) % kQueueCapacity]; }

bool Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Queue().length == kQueueCapacity) return false;
    MSG& slot = QueueSlot(Queue().length++);
    slot = MSG{};
    slot.hwnd = window;
    slot.message = message;
    slot.wParam = wParam;
    slot.lParam = lParam;
    slot.time = HostMilliseconds();
    return true;
}

void RemoveAt(int index) {
    for (int i = index; i + 1 < Queue().length; ++i) QueueSlot(i) = QueueSlot(i + 1);
    --Queue().length;
}

// Moves every waiting host event into the queue, addressed to the game
// window; events with no window to go to are dropped.
void PumpHostEvents() {
    HostEvent event;
    while (HostPollEvent(&event)) {
        HWND target = win32::GameWindow();
        if (target == nullptr) continue;
        switch (event.kind) {
        case HostEventKind::KeyDown:
            Enqueue(target, WM_KEYDOWN, static_cast<WPARAM>(event.virtualKey), kSingleKeyPress);
            break;
        case HostEventKind::KeyUp:
            Enqueue(target, WM_KEYUP, static_cast<WPARAM>(event.virtualKey), kSingleKeyPress);
            break;
        case HostEventKind::CloseRequest:
            Enqueue(target, WM_CLOSE, 0, 0);
            break;
        }
    }
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && msg.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

bool InFilter(UINT message, UINT filterMin, UINT filterMax) {
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

void FillMessage(LPMSG msg, HWND window, UINT message, WPARAM wParam) {
    *msg = MSG{};
    msg->hwnd = window;
    msg->message = message;
    msg->wParam = wParam;
    msg->time = HostMilliseconds();
}

}  // namespace

namespace win32 {

void DiscardMessagesFor(HWND window) {
    for (int i = 0; i < Queue().length;) {
        if (QueueSlot(i).hwnd == window)
            RemoveAt(i);
        else
            ++i;
    }
}

}  // namespace win32

// Called by the game's frame loop (PM_NOREMOVE, to see whether a message is
// waiting). Order as on Win32: posted messages, then WM_QUIT, then WM_PAINT.
BOOL PeekMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (msg == nullptr) return FALSE;
    PumpHostEvents();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    for (int i = 0; i < Queue().length; ++i) {
        if (!Matches(QueueSlot(i), window, filterMin, filterMax)) continue;
        *msg = QueueSlot(i);
        if (remove) RemoveAt(i);
        return TRUE;
    }
    if (Queue().quitPending && window == nullptr && InFilter(WM_QUIT, filterMin, filterMax)) {
        FillMessage(msg, nullptr, WM_QUIT, static_cast<WPARAM>(Queue().quitCode));
        if (remove) Queue().quitPending = false;
        return TRUE;
    }
    HWND needsPaint = win32::WindowNeedingPaint();
    if (needsPaint != nullptr && (window == nullptr || window == needsPaint) &&
        InFilter(WM_PAINT, filterMin, filterMax)) {
        // WM_PAINT is never queued: it keeps coming until the window is valid.
        FillMessage(msg, needsPaint, WM_PAINT, 0);
        return TRUE;
    }
    return FALSE;
}

// Called by the game's frame loop once PeekMessage has seen a message. Waits
// in 1 ms sleeps while nothing is there. 0 for WM_QUIT.
BOOL GetMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (msg == nullptr) return FALSE;
    while (!PeekMessage(msg, window, filterMin, filterMax, PM_REMOVE)) HostSleep(kPollIntervalMs);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Called by the frame loop before each dispatch. The game reads no WM_CHAR,
// so no character messages are made.
BOOL TranslateMessage(const MSG*) { return FALSE; }

// Called by the frame loop for each message fetched.
LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) return 0;
    return win32::SendWindowMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Called by the window procedure (Escape posts WM_CLOSE). A null window
// posts to the thread, as on Win32: the message comes out with hwnd null.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && !win32::IsLiveWindow(window)) return FALSE;
    return Enqueue(window, message, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    Queue().quitPending = true;
    Queue().quitCode = exitCode;
}

// Called by the frame loop after each rendered frame; the whole window is
// invalidated whatever the rectangle, which is all the game asks for.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    if (!win32::IsLiveWindow(window)) return FALSE;
    window->invalid = true;
    return TRUE;
}

// Called by the paint handler after presenting.
BOOL ValidateRect(HWND window, const RECT*) {
    if (!win32::IsLiveWindow(window)) return FALSE;
    window->invalid = false;
    return TRUE;
}
