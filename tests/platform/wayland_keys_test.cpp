// XKB key symbols to virtual keys, for the keys the game can see on the
// Wayland server's own keyboard.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "wayland_keys.h"

namespace {

TEST(WaylandKeys, LettersEitherCaseDigitsArrowsAndControlKeys) {
    struct Case {
        uint32_t keysym;
        int virtualKey;
    };
    const Case cases[] = {
        {XKB_KEY_a, 'A'},        {XKB_KEY_h, 'H'},       {XKB_KEY_l, 'L'},        {XKB_KEY_x, 'X'},
        {XKB_KEY_z, 'Z'},        {XKB_KEY_H, 'H'},       {XKB_KEY_X, 'X'},        {XKB_KEY_0, '0'},
        {XKB_KEY_9, '9'},        {XKB_KEY_Left, 0x25},   {XKB_KEY_Up, 0x26},      {XKB_KEY_Right, 0x27},
        {XKB_KEY_Down, 0x28},    {XKB_KEY_Escape, 0x1B}, {XKB_KEY_Return, 0x0D},  {XKB_KEY_space, 0x20},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyForKeysym(c.keysym), c.virtualKey) << c.keysym;
}

TEST(WaylandKeys, OtherSymbolsHaveNone) {
    for (uint32_t keysym : {XKB_KEY_NoSymbol, XKB_KEY_F1, XKB_KEY_Shift_L, XKB_KEY_Tab, XKB_KEY_KP_4, XKB_KEY_KP_Left,
                            XKB_KEY_adiaeresis, XKB_KEY_at, XKB_KEY_bracketleft, XKB_KEY_grave})
        EXPECT_EQ(VirtualKeyForKeysym(keysym), 0) << keysym;
}

}  // namespace
