// Virtual keys to SDL key codes and back, for the keys the game can see.
#include <gtest/gtest.h>

#include "sdl_virtual_keys.h"

namespace {

TEST(SdlVirtualKeys, MapBothWaysForLettersDigitsArrowsAndControlKeys) {
    struct Case {
        int virtualKey;
        SDL_Keycode keycode;
    };
    const Case cases[] = {
        {'A', SDLK_a},      {'H', SDLK_h},         {'L', SDLK_l},       {'X', SDLK_x},     {'Z', SDLK_z},
        {'0', SDLK_0},      {'9', SDLK_9},         {0x25, SDLK_LEFT},   {0x26, SDLK_UP},   {0x27, SDLK_RIGHT},
        {0x28, SDLK_DOWN},  {0x1B, SDLK_ESCAPE},   {0x0D, SDLK_RETURN}, {0x20, SDLK_SPACE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyForKeycode(c.keycode), c.virtualKey) << c.virtualKey;
        EXPECT_EQ(KeycodeForVirtualKey(c.virtualKey), c.keycode) << c.virtualKey;
    }
}

TEST(SdlVirtualKeys, OtherKeysHaveNoCounterpart) {
    for (SDL_Keycode keycode : {SDLK_F1, SDLK_LSHIFT, SDLK_TAB, SDLK_KP_4, SDLK_UNKNOWN})
        EXPECT_EQ(VirtualKeyForKeycode(keycode), 0) << keycode;
    for (int virtualKey : {0, 0x10, 0x2F, 0x3A, 0x40, 0x5B, 0x70, 0xFF})
        EXPECT_EQ(KeycodeForVirtualKey(virtualKey), SDLK_UNKNOWN) << virtualKey;
}

}  // namespace
