// Windows virtual-key codes for the keys of a Wayland keyboard, by the
// symbol its keymap gives the key (so letters follow the player's layout,
// as SDL's key codes do on X11).
#pragma once

#include <cstdint>

// The virtual key of an XKB key symbol as the key's first level gives it
// (the unshifted letter), 0 for a symbol with none. Called by the Wayland
// server's keyboard for each key pressed or released.
int VirtualKeyForKeysym(uint32_t keysym);
