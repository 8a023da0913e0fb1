// Win32 stand-ins: the last error and its text.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/host.h"

namespace {

// The game's one thread calls the stand-in; the audio kit's worker never
// reads the error.
thread_local DWORD t_lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

// Only the error the stand-in sets has a text: the host's reason.
DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || messageId != ERROR_DEVICE_NOT_AVAILABLE || buffer == nullptr ||
        size == 0)
        return 0;
    const char* reason = HostFailureReason();
    const size_t length = std::min<size_t>(std::strlen(reason), size - 1);
    std::memcpy(buffer, reason, length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}
