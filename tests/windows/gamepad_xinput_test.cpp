// The game's pads on Windows, through XInput as the game loads it at run
// time, under Wine. LoadLibraryA and GetAsyncKeyState are replaced imports:
// an XInput DLL "exists" as this executable, whose exported XInputGetState
// plays scripted pads, so the cases choose which DLLs are there and what
// each slot holds. The last case lets Wine's own XInput DLL load.
#include "check_harness.h"

#include <windows.h>
#include <xinput.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "import_replacement.h"
#include "player/gamepad.h"
#include "player/keyboard.h"
#include "player/player_state.h"
#include "player_at_start.h"
#include "stick_cases.h"

namespace {
constexpr int kKeyL = 0x4C;
constexpr int kKeyH = 0x48;
constexpr int kKeyX = 0x58;

// Which XInput DLLs the machine has. NewerWithoutState: the newer one loads
// but exports no XInputGetState (a DLL of that name that is something else).
enum class Dlls { None, OlderOnly, Both, NewerWithoutState, Wines };
// What the newer name loads then: a system DLL nothing else here loads.
constexpr char kNotXInput[] = "cabinet.dll";

struct ScriptedPads {
    Dlls dlls = Dlls::Both;
    std::vector<std::string> dllsAsked;
    bool plugged[XUSER_MAX_COUNT] = {};
    XINPUT_GAMEPAD pads[XUSER_MAX_COUNT] = {};
    int reads[XUSER_MAX_COUNT] = {};
    bool keys[256] = {};
};
ScriptedPads g_script;

bool IsXInputDll(LPCSTR name, const char* which) { return name != nullptr && lstrcmpiA(name, which) == 0; }

HMODULE WINAPI ScriptedLoadLibraryA(LPCSTR name) {
    const bool newer = IsXInputDll(name, "xinput1_4.dll");
    const bool older = IsXInputDll(name, "xinput9_1_0.dll");
    if ((!newer && !older) || g_script.dlls == Dlls::Wines) return LoadLibraryExA(name, nullptr, 0);
    g_script.dllsAsked.push_back(name);
    if (newer && g_script.dlls == Dlls::NewerWithoutState) return LoadLibraryExA(kNotXInput, nullptr, 0);
    if (g_script.dlls == Dlls::Both || (older && g_script.dlls != Dlls::None)) return GetModuleHandleA(nullptr);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

SHORT WINAPI ScriptedGetAsyncKeyState(int key) {
    return static_cast<SHORT>(key >= 0 && key < 256 && g_script.keys[key] ? 0x8000 : 0);
}

void StartPads(Dlls dlls, std::initializer_list<int> plugged) {
    g_script = ScriptedPads{};
    g_script.dlls = dlls;
    for (int slot : plugged) g_script.plugged[slot] = true;
    PutPlayerAtStart();
    static HWND window =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    StartGamepads(window);
}

// What the pads posted to the window since the last call.
std::vector<UINT> Posted() {
    std::vector<UINT> messages;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_CLOSE) messages.push_back(message.message);
    return messages;
}

void Frames(int count) {
    for (int i = 0; i < count; ++i) UpdatePlayer();
}

struct Frame {
    float x, y;
    LONG cellX, cellY;
    int32_t mode;
    bool operator==(const Frame& o) const {
        return x == o.x && y == o.y && cellX == o.cellX && cellY == o.cellY && mode == o.mode;
    }
};

// Walk right into the run, stop, walk left and jump from the walk steering
// right, land with left held, then both directions at once.
struct Held {
    int frames;
    bool left, right, jump;
};
const Held kPlay[] = {{40, false, true, false}, {3, false, false, false}, {25, true, false, false},
                      {1, true, false, true},   {20, false, true, false}, {25, true, false, false},
                      {5, true, true, false},   {5, false, false, false}};

std::vector<Frame> Play(void (*hold)(bool, bool, bool)) {
    PutPlayerAtStart();
    std::vector<Frame> frames;
    for (const Held& held : kPlay) {
        hold(held.left, held.right, held.jump);
        for (int i = 0; i < held.frames; ++i) {
            UpdatePlayer();
            frames.push_back({g_player.destX, g_player.destY, g_player.srcX, g_player.srcY, g_playerMode});
        }
    }
    hold(false, false, false);
    return frames;
}

void HoldKeys(bool left, bool right, bool jump) {
    g_script.keys[kKeyH] = left;
    g_script.keys[VK_RIGHT] = right;
    g_script.keys[kKeyX] = jump;
}

void HoldDpad(bool left, bool right, bool jump) {
    g_script.pads[1].wButtons =
        static_cast<WORD>((left ? XINPUT_GAMEPAD_DPAD_LEFT : 0) | (right ? XINPUT_GAMEPAD_DPAD_RIGHT : 0) |
                          (jump ? XINPUT_GAMEPAD_A : 0));
}

// Left just past the dead zone, right on the keys.
void HoldStickAndKey(bool left, bool right, bool jump) {
    g_script.pads[1].sThumbLX = static_cast<SHORT>(left ? -kStickDeadZone - 1 : 0);
    g_script.keys[kKeyL] = right;
    g_script.pads[1].wButtons = jump ? XINPUT_GAMEPAD_A : 0;
}

}  // namespace

// Found by the game through GetProcAddress on this executable.
extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD slot, XINPUT_STATE* state) {
    if (slot >= XUSER_MAX_COUNT || state == nullptr) return ERROR_BAD_ARGUMENTS;
    ++g_script.reads[slot];
    if (!g_script.plugged[slot]) return ERROR_DEVICE_NOT_CONNECTED;
    state->dwPacketNumber = 1;
    state->Gamepad = g_script.pads[slot];
    return ERROR_SUCCESS;
}

REPLACE_IMPORT(LoadLibraryA, 4, ScriptedLoadLibraryA)
REPLACE_IMPORT(GetAsyncKeyState, 4, ScriptedGetAsyncKeyState)

CHECK_CASE(TheNewerDllIsTriedFirstAndTheOlderIfItIsMissing) {
    struct Case {
        const char* name;
        Dlls dlls;
        std::vector<std::string> asked;
        bool padWorks;
    };
    const Case cases[] = {
        {"both", Dlls::Both, {"xinput1_4.dll"}, true},
        {"older only", Dlls::OlderOnly, {"xinput1_4.dll", "XInput9_1_0.dll"}, true},
        {"neither", Dlls::None, {"xinput1_4.dll", "XInput9_1_0.dll"}, false},
        {"the newer without XInputGetState", Dlls::NewerWithoutState, {"xinput1_4.dll", "XInput9_1_0.dll"}, true},
    };
    for (const Case& c : cases) {
        std::printf("  %s\n", c.name);
        StartPads(c.dlls, {0});
        CHECK(g_script.dllsAsked == c.asked);
        // A DLL without the function is let go again.
        CHECK(GetModuleHandleA(kNotXInput) == nullptr);
        g_script.pads[0].wButtons = XINPUT_GAMEPAD_DPAD_RIGHT | XINPUT_GAMEPAD_BACK;
        Frames(10);
        CHECK((g_playerMode == WalkRight) == c.padWorks);
        CHECK(Posted().size() == (c.padWorks ? 1u : 0u));
        if (!c.padWorks) CHECK(g_script.reads[0] == 0);
        // The keys work either way.
        g_script.pads[0].wButtons = 0;
        Frames(10);
        g_script.keys[kKeyH] = true;
        Frames(10);
        CHECK(g_playerMode == WalkLeft);
        g_script.keys[kKeyH] = false;
    }
}

CHECK_CASE(APadPlaysOnTheSameFramesAsTheKeys) {
    StartPads(Dlls::Both, {1});
    const std::vector<Frame> withKeys = Play(HoldKeys);
    CHECK(withKeys[39].x > 26.0f);
    CHECK(Play(HoldDpad) == withKeys);
    CHECK(Play(HoldStickAndKey) == withKeys);
}

CHECK_CASE(TheStickCountsPastItsDeadZoneOnly) {
    StartPads(Dlls::Both, {3});
    for (const StickCase& c : kStickCases) {
        g_script.pads[3].sThumbLX = c.x;
        g_script.pads[3].sThumbLY = c.y;
        CHECK(IsLeftDown() == c.left);
        CHECK(IsRightDown() == c.right);
        CHECK(!IsJumpDown());
    }
}

// An empty slot is slow to ask: each is asked about once a second. A pad
// plugged in is found within that; one unplugged stops counting at once.
CHECK_CASE(EmptySlotsAreAskedOnceASecondAndPadsComeAndGo) {
    StartPads(Dlls::Both, {2});
    g_script.pads[2].wButtons = XINPUT_GAMEPAD_DPAD_LEFT;
    g_player.destX = 300.0f;
    Frames(600);
    CHECK(g_playerMode == WalkLeft);
    for (int slot : {0, 1, 3}) {
        std::printf("  slot %d asked %d times in 600 frames\n", slot, g_script.reads[slot]);
        CHECK(g_script.reads[slot] >= 8 && g_script.reads[slot] <= 13);
    }
    CHECK(g_script.reads[2] >= 600);

    g_script.plugged[2] = false;
    UpdatePlayer();
    CHECK(g_playerMode == Idle);

    g_script.plugged[0] = true;
    g_script.pads[0].wButtons = XINPUT_GAMEPAD_A;
    int frames = 0;
    while (g_playerMode != Jump && frames < 600) {
        UpdatePlayer();
        ++frames;
    }
    std::printf("  a pad plugged in found after %d frames\n", frames);
    CHECK(frames <= 60);
}

CHECK_CASE(BackClosesTheWindowOncePerPress) {
    StartPads(Dlls::Both, {0, 3});
    Posted();
    g_script.pads[3].wButtons = XINPUT_GAMEPAD_BACK;
    Frames(20);
    CHECK(Posted().size() == 1u);
    CHECK(g_playerMode == Idle);
    g_script.pads[3].wButtons = 0;
    Frames(1);
    g_script.pads[3].wButtons = XINPUT_GAMEPAD_BACK;
    Frames(1);
    CHECK(Posted().size() == 1u);
    for (WORD other : {XINPUT_GAMEPAD_START, XINPUT_GAMEPAD_B, XINPUT_GAMEPAD_Y}) {
        g_script.pads[0].wButtons = other;
        Frames(2);
        CHECK(g_playerMode == Idle);
    }
    CHECK(Posted().empty());
}

// Wine's own XInput, with no pad plugged into this machine: the game loads
// it and the keys alone drive the player.
CHECK_CASE(WinesOwnXInputLoadsAndTheKeysStillWork) {
    StartPads(Dlls::Wines, {});
    Frames(120);
    CHECK(g_playerMode == Idle);
    CHECK(Posted().empty());
    g_script.keys[VK_RIGHT] = true;
    Frames(3);
    CHECK(g_playerMode == WalkRight);
    g_script.keys[VK_RIGHT] = false;
}
