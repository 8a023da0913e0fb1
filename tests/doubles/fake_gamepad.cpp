// Scripted game pads for tests; see fake_gamepad.h.
#include "fake_gamepad.h"

namespace {

struct FakePads {
    bool available = true;
    bool plugged[kHostGamepadSlots] = {};
    HostGamepad pads[kHostGamepadSlots] = {};
    int reads[kHostGamepadSlots] = {};
};

FakePads& Pads() {
    static FakePads pads;
    return pads;
}

}  // namespace

namespace fake_gamepad {

void Reset() { Pads() = FakePads{}; }
void SetAvailable(bool available) { Pads().available = available; }

void PlugIn(int slot) {
    Pads().plugged[slot] = true;
    Pads().pads[slot] = HostGamepad{};
}
void Unplug(int slot) { Pads().plugged[slot] = false; }
void SetButtons(int slot, uint16_t buttons) { Pads().pads[slot].buttons = buttons; }
void SetLeftStick(int slot, int16_t x, int16_t y) {
    Pads().pads[slot].thumbLX = x;
    Pads().pads[slot].thumbLY = y;
}

int ReadCount(int slot) { return Pads().reads[slot]; }

}  // namespace fake_gamepad

bool HostStartGamepads() { return Pads().available; }

bool HostReadGamepad(int slot, HostGamepad* pad) {
    if (slot < 0 || slot >= kHostGamepadSlots) return false;
    FakePads& pads = Pads();
    ++pads.reads[slot];
    if (!pads.available || !pads.plugged[slot]) return false;
    *pad = pads.pads[slot];
    return true;
}
