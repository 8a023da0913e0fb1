// The game pads' side in the page (see web_gamepad.cpp): the Gamepad API's
// pads with the standard mapping, one slot each by the page's own index.
// Linked into the module with --js-library; runs on the page's one thread.
mergeInto(LibraryManager.library, {
  $WebGamepads: {
    available: false,
    pads: [],
  },

  // The pads plugged in already count from the start, as on the desktop.
  web_gamepad_start__deps: ['$WebGamepads', 'web_gamepad_take'],
  web_gamepad_start: function() {
    WebGamepads.available = typeof navigator.getGamepads === 'function';
    _web_gamepad_take();
    return WebGamepads.available;
  },

  web_gamepad_take__deps: ['$WebGamepads'],
  web_gamepad_take: function() {
    if (WebGamepads.available) WebGamepads.pads = navigator.getGamepads() || [];
  },

  // Writes the StandardPad of web_gamepad.cpp: pressed buttons, two
  // triggers, four axes.
  web_gamepad_read__deps: ['$WebGamepads'],
  web_gamepad_read: function(slot, pad) {
    var gamepad = WebGamepads.pads[slot];
    if (!gamepad || !gamepad.connected || gamepad.mapping !== 'standard') return false;
    var pressed = 0;
    for (var i = 0; i < gamepad.buttons.length && i < 32; ++i)
      if (gamepad.buttons[i].pressed) pressed |= 1 << i;
    HEAPU32[pad >> 2] = pressed >>> 0;
    HEAPF32[(pad >> 2) + 1] = gamepad.buttons[6] ? gamepad.buttons[6].value : 0;
    HEAPF32[(pad >> 2) + 2] = gamepad.buttons[7] ? gamepad.buttons[7].value : 0;
    for (var axis = 0; axis < 4; ++axis)
      HEAPF32[(pad >> 2) + 3 + axis] = gamepad.axes[axis] || 0;
    return true;
  },
});
