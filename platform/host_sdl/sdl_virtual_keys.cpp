// Mapping between Windows virtual keys and SDL key codes.
#include "sdl_virtual_keys.h"

namespace {

constexpr int kVirtualKeyA = 0x41;
constexpr int kVirtualKeyZ = 0x5A;
constexpr int kVirtualKey0 = 0x30;
constexpr int kVirtualKey9 = 0x39;

struct NamedKey {
    int virtualKey;
    SDL_Keycode keycode;
};

// Keys outside the letter and digit ranges.
constexpr NamedKey kNamedKeys[] = {
    {0x25, SDLK_LEFT},   {0x26, SDLK_UP},     {0x27, SDLK_RIGHT}, {0x28, SDLK_DOWN},
    {0x1B, SDLK_ESCAPE}, {0x0D, SDLK_RETURN}, {0x20, SDLK_SPACE},
};

}  // namespace

// SDL's letter key codes are the lower-case characters, its digit codes the
// digit characters; Windows uses the upper-case letters and the digits.
int VirtualKeyForKeycode(SDL_Keycode keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return kVirtualKeyA + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return kVirtualKey0 + (keycode - SDLK_0);
    for (const NamedKey& key : kNamedKeys)
        if (key.keycode == keycode) return key.virtualKey;
    return 0;
}

SDL_Keycode KeycodeForVirtualKey(int virtualKey) {
    if (virtualKey >= kVirtualKeyA && virtualKey <= kVirtualKeyZ) return SDLK_a + (virtualKey - kVirtualKeyA);
    if (virtualKey >= kVirtualKey0 && virtualKey <= kVirtualKey9) return SDLK_0 + (virtualKey - kVirtualKey0);
    for (const NamedKey& key : kNamedKeys)
        if (key.virtualKey == virtualKey) return key.keycode;
    return SDLK_UNKNOWN;
}
