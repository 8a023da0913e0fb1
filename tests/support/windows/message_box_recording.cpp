// MessageBoxA recorded and answered at once; see message_box_recording.h.
#include "message_box_recording.h"

#include "import_replacement.h"

namespace {

std::vector<MessageBoxCall>& Calls() {
    static std::vector<MessageBoxCall> calls;
    return calls;
}

int WINAPI RecordedMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Calls().push_back({owner, text ? text : "", caption ? caption : "", type});
    return IDOK;
}

}  // namespace

REPLACE_IMPORT(MessageBoxA, 16, RecordedMessageBoxA)

const std::vector<MessageBoxCall>& MessageBoxCalls() { return Calls(); }
