// host_gamepad.h in a web page, over the Gamepad API: pads with the
// standard mapping read in XInput's layout, by the buttons' position, as the
// SDL host reads the pads its database knows. The page's side is
// web_gamepad.js.
#include "web_gamepad.h"

#include <xinput.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/host_gamepad.h"

namespace {

// A pad as the page gives it, in the Gamepad API's standard mapping: bit i
// of `pressed` is button i; axes run -1 to 1 with y positive down. The page
// writes this layout (web_gamepad.js).
struct StandardPad {
    uint32_t pressed;
    float leftTrigger;  // buttons 6 and 7, 0 to 1
    float rightTrigger;
    float axes[4];  // left x, left y, right x, right y
};

}  // namespace

extern "C" {
// Whether the page offers the Gamepad API. Called once, by HostStartGamepads.
bool web_gamepad_start();
// Takes every pad's state from the page.
void web_gamepad_take();
// The pad in `slot` as last taken: false when none is there.
bool web_gamepad_read(int slot, StandardPad* pad);
}

namespace {

constexpr int kStickMax = 32767;
constexpr int kTriggerMax = 255;

struct ButtonBit {
    int standardButton;
    uint16_t bit;
};
constexpr ButtonBit kButtonBits[] = {
    {0, XINPUT_GAMEPAD_A},
    {1, XINPUT_GAMEPAD_B},
    {2, XINPUT_GAMEPAD_X},
    {3, XINPUT_GAMEPAD_Y},
    {4, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {5, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {8, XINPUT_GAMEPAD_BACK},
    {9, XINPUT_GAMEPAD_START},
    {10, XINPUT_GAMEPAD_LEFT_THUMB},
    {11, XINPUT_GAMEPAD_RIGHT_THUMB},
    {12, XINPUT_GAMEPAD_DPAD_UP},
    {13, XINPUT_GAMEPAD_DPAD_DOWN},
    {14, XINPUT_GAMEPAD_DPAD_LEFT},
    {15, XINPUT_GAMEPAD_DPAD_RIGHT},
};

int16_t Stick(float value) {
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(clamped * kStickMax));
}

uint8_t Trigger(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * kTriggerMax));
}

}  // namespace

bool HostStartGamepads() {
    static const bool started = web_gamepad_start();
    return started;
}

void PumpWebGamepads() { web_gamepad_take(); }

bool HostReadGamepad(int slot, HostGamepad* pad) {
    StandardPad standard{};
    if (slot < 0 || slot >= kHostGamepadSlots || pad == nullptr || !web_gamepad_read(slot, &standard)) return false;
    *pad = HostGamepad{};
    for (const ButtonBit& mapping : kButtonBits)
        if ((standard.pressed >> mapping.standardButton) & 1u) pad->buttons |= mapping.bit;
    pad->leftTrigger = Trigger(standard.leftTrigger);
    pad->rightTrigger = Trigger(standard.rightTrigger);
    pad->thumbLX = Stick(standard.axes[0]);
    pad->thumbLY = Stick(-standard.axes[1]);
    pad->thumbRX = Stick(standard.axes[2]);
    pad->thumbRY = Stick(-standard.axes[3]);
    return true;
}
