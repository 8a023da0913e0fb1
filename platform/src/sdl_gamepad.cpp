// The host's game pads over SDL's game controller API, with the controller
// database built into SDL (and SDL_GAMECONTROLLERCONFIG, where a player sets
// it): any pad SDL knows reads in XInput's layout, by the buttons' position.
// SDL's own joystick events and automatic updates are off: the pads are
// brought up to date by PumpGamepads alone, so nothing touches a device
// inside a frame.
#include "sdl_gamepad.h"

#include <SDL.h>
#include <xinput.h>

#include <algorithm>

#include "platform/host_gamepad.h"

namespace {

// While a pad is open its state is pumped this often: a press is seen well
// within the frame it happens in.
constexpr uint32_t kPumpWithPadsMs = 4;
// While none is, only pads plugged in are looked for.
constexpr uint32_t kPumpWithoutPadsMs = 250;

constexpr int kAxisMax = 32767;
constexpr int kTriggerMax = 255;

struct ButtonBit {
    SDL_GameControllerButton button;
    uint16_t bit;
};
constexpr ButtonBit kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

enum class PadsState { Untried, Up, Unavailable };

// The open controllers by XInput slot, made and closed only by
// PumpGamepads (and the start), read by HostReadGamepad.
struct SdlGamepads {
    PadsState state = PadsState::Untried;
    SDL_GameController* slots[kHostGamepadSlots] = {};
    SDL_JoystickID ids[kHostGamepadSlots] = {};
    int openCount = 0;
    int joysticksSeen = 0;  // SDL's device count when the slots were last filled
    bool pumped = false;
    uint32_t lastPumpMs = 0;
};

SdlGamepads g_pads;

bool IsOpen(SDL_JoystickID id) {
    for (int slot = 0; slot < kHostGamepadSlots; ++slot)
        if (g_pads.slots[slot] != nullptr && g_pads.ids[slot] == id) return true;
    return false;
}

int FreeSlot() {
    for (int slot = 0; slot < kHostGamepadSlots; ++slot)
        if (g_pads.slots[slot] == nullptr) return slot;
    return -1;
}

// True when a pad was closed.
bool CloseUnplugged() {
    bool closed = false;
    for (int slot = 0; slot < kHostGamepadSlots; ++slot) {
        SDL_GameController*& controller = g_pads.slots[slot];
        if (controller == nullptr || SDL_GameControllerGetAttached(controller)) continue;
        SDL_GameControllerClose(controller);
        controller = nullptr;
        --g_pads.openCount;
        closed = true;
    }
    return closed;
}

// Opens every game controller SDL lists that no slot holds yet, while a slot
// is free. Joysticks SDL has no mapping for are left alone.
void OpenPluggedIn() {
    const int count = SDL_NumJoysticks();
    g_pads.joysticksSeen = count;
    for (int index = 0; index < count; ++index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        if (id < 0 || IsOpen(id) || !SDL_IsGameController(index)) continue;
        const int slot = FreeSlot();
        if (slot < 0) return;
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        if (controller == nullptr) continue;
        g_pads.slots[slot] = controller;
        g_pads.ids[slot] = id;
        ++g_pads.openCount;
    }
}

int16_t UpAxis(Sint16 downValue) {
    return static_cast<int16_t>(std::min(-static_cast<int>(downValue), kAxisMax));
}

uint8_t TriggerByte(Sint16 value) {
    return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, kAxisMax) * kTriggerMax / kAxisMax);
}

}  // namespace

bool HostStartGamepads() {
    if (g_pads.state != PadsState::Untried) return g_pads.state == PadsState::Up;
    // The pads count whether or not the window has the focus, as the keys do.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // By position: the bottom face button is A on every maker's pad.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // Only PumpGamepads updates the pads, never SDL's own event pump.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    // The kernel's event devices serve every pad; SDL's raw HID drivers would
    // list the machine's HID devices again every few seconds where it cannot
    // be told of new ones.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        g_pads.state = PadsState::Unavailable;
        return false;
    }
    // The state is read directly: events would only fill the queue.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    g_pads.state = PadsState::Up;
    OpenPluggedIn();
    return true;
}

void PumpGamepads(uint32_t nowMs) {
    if (g_pads.state != PadsState::Up) return;
    const uint32_t interval = g_pads.openCount > 0 ? kPumpWithPadsMs : kPumpWithoutPadsMs;
    if (g_pads.pumped && nowMs - g_pads.lastPumpMs < interval) return;
    g_pads.pumped = true;
    g_pads.lastPumpMs = nowMs;
    SDL_GameControllerUpdate();
    // A freed slot may take a pad that found none free before.
    if (CloseUnplugged() || SDL_NumJoysticks() != g_pads.joysticksSeen) OpenPluggedIn();
}

bool HostReadGamepad(int slot, HostGamepad* pad) {
    if (slot < 0 || slot >= kHostGamepadSlots || pad == nullptr) return false;
    SDL_GameController* controller = g_pads.slots[slot];
    if (controller == nullptr) return false;
    *pad = HostGamepad{};
    for (const ButtonBit& mapping : kButtonBits)
        if (SDL_GameControllerGetButton(controller, mapping.button)) pad->buttons |= mapping.bit;
    pad->leftTrigger = TriggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad->rightTrigger = TriggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad->thumbLX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    pad->thumbLY = UpAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    pad->thumbRX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    pad->thumbRY = UpAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}
