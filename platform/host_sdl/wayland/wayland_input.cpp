// The Wayland server's keyboard and pointer; see wayland_input.h.
#include "wayland_input.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstring>

#include "wayland_connection.h"
#include "wayland_keys.h"
#include "wayland_listener.h"

namespace {

// Evdev key codes run below this (the kernel's KEY_MAX + 1); XKB numbers
// keys 8 above them.
constexpr uint32_t kKeyCodes = 0x300;
constexpr uint32_t kXkbKeyOffset = 8;
constexpr int kVirtualKeys = 256;
// Key events between two polls: the game polls every millisecond.
constexpr int kMaxQueuedKeys = 64;

// The seat's devices and what they said; the game's thread alone.
struct WaylandInput {
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    // The virtual key each key down gave when pressed (0: up or none), and
    // how many keys down give each virtual key.
    uint8_t virtualKeyOf[kKeyCodes] = {};
    uint8_t downCount[kVirtualKeys] = {};
    HostEvent queued[kMaxQueuedKeys] = {};
    int queueHead = 0;
    int queueLength = 0;
    // The pointer over the game's window: the serial it entered with, which
    // a cursor change must name.
    bool cursorHidden = false;
    bool pointerInside = false;
    uint32_t pointerSerial = 0;
};

WaylandInput g_input;

int VirtualKeyOfKey(uint32_t key) {
    if (g_input.keymap == nullptr || g_input.state == nullptr) return 0;
    const xkb_keycode_t code = key + kXkbKeyOffset;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(g_input.state, code);
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(g_input.keymap, code, layout, 0, &symbols);
    return count > 0 ? VirtualKeyForKeysym(symbols[0]) : 0;
}

void Queue(HostEventKind kind, int virtualKey) {
    if (g_input.queueLength == kMaxQueuedKeys) return;
    g_input.queued[(g_input.queueHead + g_input.queueLength++) % kMaxQueuedKeys] = HostEvent{kind, virtualKey};
}

// Returns the virtual key newly down, or 0.
int Press(uint32_t key) {
    if (key >= kKeyCodes || g_input.virtualKeyOf[key] != 0) return 0;
    const int virtualKey = VirtualKeyOfKey(key);
    if (virtualKey <= 0 || virtualKey >= kVirtualKeys) return 0;
    g_input.virtualKeyOf[key] = static_cast<uint8_t>(virtualKey);
    ++g_input.downCount[virtualKey];
    return virtualKey;
}

int Release(uint32_t key) {
    if (key >= kKeyCodes || g_input.virtualKeyOf[key] == 0) return 0;
    const int virtualKey = g_input.virtualKeyOf[key];
    g_input.virtualKeyOf[key] = 0;
    --g_input.downCount[virtualKey];
    return virtualKey;
}

void ReleaseAll() {
    for (uint32_t key = 0; key < kKeyCodes; ++key) Release(key);
}

void TakeKeymap(void*, wl_keyboard*, uint32_t format, int32_t file, uint32_t size) {
    void* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
                     ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0)
                     : MAP_FAILED;
    close(file);
    if (text == MAP_FAILED) return;
    // The keymap's text, without the terminating zero it usually has.
    const char* keymapText = static_cast<const char*>(text);
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(g_input.context, keymapText, strnlen(keymapText, size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap == nullptr) return;
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return;
    }
    xkb_state_unref(g_input.state);
    xkb_keymap_unref(g_input.keymap);
    g_input.keymap = keymap;
    g_input.state = state;
}

// The keys already down as the window gets the keyboard count as down; no
// event says they were pressed, as none would on Windows.
void EnterKeyboard(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array* keys) {
    const auto* key = static_cast<const uint32_t*>(keys->data);
    for (size_t i = 0; i < keys->size / sizeof(uint32_t); ++i) Press(key[i]);
}

// The compositor tells nothing of the keys once the window has lost the
// keyboard: they count as up.
void LeaveKeyboard(void*, wl_keyboard*, uint32_t, wl_surface*) { ReleaseAll(); }

void NoteKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        if (const int virtualKey = Press(key)) Queue(HostEventKind::KeyDown, virtualKey);
    } else if (const int virtualKey = Release(key)) {
        Queue(HostEventKind::KeyUp, virtualKey);
    }
}

// The active layout, for a player who switches between several.
void NoteModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                   uint32_t group) {
    if (g_input.state != nullptr) xkb_state_update_mask(g_input.state, depressed, latched, locked, 0, 0, group);
}

const wl_keyboard_listener kKeyboardListener = {
    TakeKeymap,
    EnterKeyboard,
    LeaveKeyboard,
    NoteKey,
    NoteModifiers,
    Ignored<decltype(wl_keyboard_listener::repeat_info)>::Event,
};

void HideCursorNow() {
    if (g_input.cursorHidden && g_input.pointerInside)
        wl_pointer_set_cursor(g_input.pointer, g_input.pointerSerial, nullptr, 0, 0);
}

void EnterPointer(void*, wl_pointer*, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
    g_input.pointerInside = true;
    g_input.pointerSerial = serial;
    HideCursorNow();
}

void LeavePointer(void*, wl_pointer*, uint32_t, wl_surface*) { g_input.pointerInside = false; }

const wl_pointer_listener kPointerListener = {
    EnterPointer,
    LeavePointer,
    Ignored<decltype(wl_pointer_listener::motion)>::Event,
    Ignored<decltype(wl_pointer_listener::button)>::Event,
    Ignored<decltype(wl_pointer_listener::axis)>::Event,
    Ignored<decltype(wl_pointer_listener::frame)>::Event,
    Ignored<decltype(wl_pointer_listener::axis_source)>::Event,
    Ignored<decltype(wl_pointer_listener::axis_stop)>::Event,
    Ignored<decltype(wl_pointer_listener::axis_discrete)>::Event,
    Ignored<decltype(wl_pointer_listener::axis_value120)>::Event,
};

// The seat's devices as it gains them; one it loses is let go.
void NoteCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && g_input.keyboard == nullptr) {
        g_input.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(g_input.keyboard, &kKeyboardListener, nullptr);
    } else if (!keyboard && g_input.keyboard != nullptr) {
        wl_keyboard_destroy(g_input.keyboard);
        g_input.keyboard = nullptr;
        ReleaseAll();
    }
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (pointer && g_input.pointer == nullptr) {
        g_input.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(g_input.pointer, &kPointerListener, nullptr);
    } else if (!pointer && g_input.pointer != nullptr) {
        wl_pointer_destroy(g_input.pointer);
        g_input.pointer = nullptr;
        g_input.pointerInside = false;
    }
}

const wl_seat_listener kSeatListener = {
    NoteCapabilities,
    Ignored<decltype(wl_seat_listener::name)>::Event,
};

}  // namespace

void Wayland_StartInput() {
    g_input.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    wl_seat_add_listener(Wayland_BindSeat(), &kSeatListener, nullptr);
}

bool Wayland_TakeKeyEvent(HostEvent* event) {
    if (g_input.queueLength == 0) return false;
    *event = g_input.queued[g_input.queueHead];
    g_input.queueHead = (g_input.queueHead + 1) % kMaxQueuedKeys;
    --g_input.queueLength;
    return true;
}

bool Wayland_IsKeyDown(int virtualKey) {
    return virtualKey > 0 && virtualKey < kVirtualKeys && g_input.downCount[virtualKey] > 0;
}

void Wayland_ShowCursor(bool visible) {
    g_input.cursorHidden = !visible;
    HideCursorNow();
}
