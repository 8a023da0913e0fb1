// XKB key symbols to Windows virtual keys; see wayland_keys.h.
#include "wayland_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

constexpr int kVirtualKeyA = 0x41;
constexpr int kVirtualKey0 = 0x30;

struct NamedKey {
    int virtualKey;
    uint32_t keysym;
};

// Keys outside the letter and digit ranges.
constexpr NamedKey kNamedKeys[] = {
    {0x25, XKB_KEY_Left},   {0x26, XKB_KEY_Up},     {0x27, XKB_KEY_Right}, {0x28, XKB_KEY_Down},
    {0x1B, XKB_KEY_Escape}, {0x0D, XKB_KEY_Return}, {0x20, XKB_KEY_space},
};

}  // namespace

// XKB's Latin letters and digits are their characters; Windows names a
// letter key by its upper-case letter.
int VirtualKeyForKeysym(uint32_t keysym) {
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) return kVirtualKeyA + static_cast<int>(keysym - XKB_KEY_a);
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return kVirtualKeyA + static_cast<int>(keysym - XKB_KEY_A);
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9) return kVirtualKey0 + static_cast<int>(keysym - XKB_KEY_0);
    for (const NamedKey& key : kNamedKeys)
        if (key.keysym == keysym) return key.virtualKey;
    return 0;
}
