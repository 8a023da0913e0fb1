// Recording audio kit double; see fake_kit.h.
#include "fake_kit.h"

#include "audio_kit.h"

namespace {

// The handle every KitLoadSound answers with.
constexpr int kLoadedSoundHandle = 7;

struct FakeKit {
    int initResult = 0;
    std::function<void()> playMusicHook;
    std::vector<fake_kit::Call> calls;
};

FakeKit& Kit() {
    static FakeKit kit;
    return kit;
}

std::string NameOrId(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return name;
}

}  // namespace

namespace fake_kit {

void Reset() { Kit() = FakeKit{}; }
void SetInitResult(int result) { Kit().initResult = result; }
void SetPlayMusicHook(std::function<void()> hook) { Kit().playMusicHook = std::move(hook); }
const std::vector<Call>& Calls() { return Kit().calls; }
int CountOf(const std::string& operation) {
    int count = 0;
    for (const Call& call : Kit().calls) count += call.operation == operation;
    return count;
}

}  // namespace fake_kit

int KitSetMainWindow(HWND window) {
    Kit().calls.push_back({"SetMainWindow", {static_cast<long long>(reinterpret_cast<intptr_t>(window))}, ""});
    return 0;
}

int KitSetWindowless(int windowless) {
    Kit().calls.push_back({"SetWindowless", {windowless}, ""});
    return 0;
}

int KitInit() {
    Kit().calls.push_back({"Init", {}, ""});
    return Kit().initResult;
}

int KitLoadSound(LPCSTR name, LPCSTR type, int buffers) {
    Kit().calls.push_back({"LoadSound", {buffers}, NameOrId(name) + " " + NameOrId(type)});
    return kLoadedSoundHandle;
}

int KitPlaySound(int sound, int playType, int fromStart) {
    Kit().calls.push_back({"PlaySound", {sound, playType, fromStart}, ""});
    return sound >= 0 ? 0 : -1;
}

int KitPlayMusic(const char* fileName, int playType) {
    Kit().calls.push_back({"PlayMusic", {playType}, fileName});
    if (Kit().playMusicHook) Kit().playMusicHook();
    return -1;
}
