// The game pads' side in the page (see web_gamepad.cpp): the Gamepad API's
// pads with the standard mapping, one slot each by the page's own index.
// Linked into the module with --js-library; runs on the page's one thread.
mergeInto(LibraryManager.library, {
  $WebGamepads: {
    // The pads are taken from the page at most this often: a press is seen
    // within the frame it happens in, and navigator.getGamepads() makes a
    // new list at every call.
    pollMs: 4,
    pads: [],
    takenAt: -Infinity,

    take: function() {
      var now = performance.now();
      if (now - WebGamepads.takenAt < WebGamepads.pollMs) return;
      WebGamepads.takenAt = now;
      WebGamepads.pads = Array.prototype.slice.call(navigator.getGamepads());
    },
  },

  web_gamepad_start__deps: ['$WebGamepads'],
  web_gamepad_start: function() {
    return typeof navigator.getGamepads === 'function';
  },

  // Writes the StandardPad of web_gamepad.cpp: pressed buttons, two
  // triggers, four axes.
  web_gamepad_read__deps: ['$WebGamepads'],
  web_gamepad_read: function(slot, pad) {
    WebGamepads.take();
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
