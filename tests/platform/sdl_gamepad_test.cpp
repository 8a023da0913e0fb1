// The XInput stand-in over SDL's game controller API, driven by SDL's
// virtual joysticks: the game's way in (LoadLibraryA, GetProcAddress), each
// button and stick in XInput's layout, pads plugged in before the start and
// during play, unplugged, and more pads than slots.
#include <gtest/gtest.h>

#include <SDL.h>
#include <xinput.h>

#include <cstdint>
#include <vector>

#include "sdl_gamepad.h"

namespace {

using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

// Past both of the host's pump intervals, so that every pump does its work.
uint32_t g_clockMs = 0;
void Pump() { PumpGamepads(g_clockMs += 1000); }

// A virtual pad SDL maps as a game controller, button for button and axis
// for axis.
SDL_JoystickID AttachPad() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    return SDL_JoystickGetDeviceInstanceID(index);
}

void DetachPad(SDL_JoystickID id) {
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
}

SDL_Joystick* Joystick(SDL_JoystickID id) { return SDL_JoystickFromInstanceID(id); }

// The slots that answer, in order.
std::vector<DWORD> ConnectedSlots(GetStateFunction getState) {
    std::vector<DWORD> slots;
    for (DWORD slot = 0; slot < XUSER_MAX_COUNT; ++slot) {
        XINPUT_STATE state{};
        if (getState(slot, &state) == ERROR_SUCCESS) slots.push_back(slot);
    }
    return slots;
}

class SdlGamepadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // SDL's own joysticks stay out: only the virtual ones are tested.
        SDL_SetHint(SDL_HINT_JOYSTICK_DEVICE, "/nonexistent");
        firstPad_ = AttachPad();
        module_ = LoadLibraryA("xinput1_4.dll");
        ASSERT_NE(module_, nullptr);
        getState_ =
            reinterpret_cast<GetStateFunction>(reinterpret_cast<void*>(GetProcAddress(module_, "XInputGetState")));
        ASSERT_NE(getState_, nullptr);
    }
    void SetUp() override {
        ASSERT_NE(getState_, nullptr);
        Pump();
    }

    static HMODULE module_;
    static GetStateFunction getState_;
    static SDL_JoystickID firstPad_;
};
HMODULE SdlGamepadTest::module_ = nullptr;
GetStateFunction SdlGamepadTest::getState_ = nullptr;
SDL_JoystickID SdlGamepadTest::firstPad_ = -1;

}  // namespace

TEST_F(SdlGamepadTest, APadPluggedInBeforeTheStartIsInTheFirstSlot) {
    EXPECT_EQ(ConnectedSlots(getState_), std::vector<DWORD>{0});
    EXPECT_NE(LoadLibraryA("XInput9_1_0.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("d3dx9_43.dll"), nullptr);
    EXPECT_EQ(GetProcAddress(module_, "XInputSetState"), nullptr);
    XINPUT_STATE state{};
    EXPECT_EQ(getState_(XUSER_MAX_COUNT, &state), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
    EXPECT_EQ(getState_(0, nullptr), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}

TEST_F(SdlGamepadTest, EachButtonReadsAsItsXInputBitByPosition) {
    struct Case {
        SDL_GameControllerButton button;
        WORD bit;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    };
    SDL_Joystick* pad = Joystick(firstPad_);
    ASSERT_NE(pad, nullptr);
    DWORD lastPacket = 0;
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualButton(pad, c.button, SDL_PRESSED);
        Pump();
        XINPUT_STATE state{};
        ASSERT_EQ(getState_(0, &state), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(state.Gamepad.wButtons, c.bit) << "button " << c.button;
        EXPECT_NE(state.dwPacketNumber, lastPacket);
        lastPacket = state.dwPacketNumber;
        SDL_JoystickSetVirtualButton(pad, c.button, SDL_RELEASED);
    }
    Pump();
    XINPUT_STATE state{};
    ASSERT_EQ(getState_(0, &state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(state.Gamepad.wButtons, 0);
    XINPUT_STATE again{};
    getState_(0, &again);
    EXPECT_EQ(again.dwPacketNumber, state.dwPacketNumber);
}

// SDL's sticks have y down, XInput's y up; SDL's triggers run 0 to 32767 (a
// virtual joystick's trigger axis from -32768 at rest), XInput's 0 to 255.
TEST_F(SdlGamepadTest, SticksAndTriggersReadInXInputsRangesAndDirections) {
    SDL_Joystick* pad = Joystick(firstPad_);
    ASSERT_NE(pad, nullptr);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -20000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 12000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    Pump();
    XINPUT_STATE state{};
    ASSERT_EQ(getState_(0, &state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(state.Gamepad.sThumbLX, -20000);
    EXPECT_EQ(state.Gamepad.sThumbLY, 32767);
    EXPECT_EQ(state.Gamepad.sThumbRX, 32767);
    EXPECT_EQ(state.Gamepad.sThumbRY, -12000);
    EXPECT_EQ(state.Gamepad.bLeftTrigger, 255);
    EXPECT_EQ(state.Gamepad.bRightTrigger, 0);
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_TRIGGERLEFT; ++axis) SDL_JoystickSetVirtualAxis(pad, axis, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    Pump();
}

TEST_F(SdlGamepadTest, PadsPluggedInAndUnpluggedDuringPlayTakeAndFreeSlots) {
    const SDL_JoystickID second = AttachPad();
    const SDL_JoystickID third = AttachPad();
    Pump();
    EXPECT_EQ(ConnectedSlots(getState_), (std::vector<DWORD>{0, 1, 2}));

    DetachPad(second);
    Pump();
    EXPECT_EQ(ConnectedSlots(getState_), (std::vector<DWORD>{0, 2}));

    // Three more: the fourth takes the freed slot, the fifth the last one,
    // and the sixth waits until a slot is free.
    const SDL_JoystickID fourth = AttachPad();
    const SDL_JoystickID fifth = AttachPad();
    const SDL_JoystickID sixth = AttachPad();
    Pump();
    EXPECT_EQ(ConnectedSlots(getState_), (std::vector<DWORD>{0, 1, 2, 3}));
    EXPECT_EQ(Joystick(sixth), nullptr);
    DetachPad(third);
    Pump();
    EXPECT_EQ(ConnectedSlots(getState_), (std::vector<DWORD>{0, 1, 2, 3}));
    ASSERT_NE(Joystick(sixth), nullptr);
    SDL_JoystickSetVirtualButton(Joystick(sixth), SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    Pump();
    XINPUT_STATE state{};
    ASSERT_EQ(getState_(2, &state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_A);

    for (SDL_JoystickID id : {fourth, fifth, sixth}) DetachPad(id);
    Pump();
    EXPECT_EQ(ConnectedSlots(getState_), std::vector<DWORD>{0});
}
