// The web host's side in the page (see web_host_page.h): the canvas, placed
// and scaled on the page, the keys, the clock and the module's sleeps.
// Linked into the module with --js-library; runs on the page's one thread.
mergeInto(LibraryManager.library, {
  $WebHost: {
    canvas: null,
    context: null,
    image: null,           // an ImageData over the module's picture; remade when memory grows
    imagePointer: 0,
    keys: new Uint8Array(256),
    events: [],            // key events not yet polled, as web_host_next_key_event gives them
    pendingWake: null,     // the suspended module's resumption while it sleeps
    frameRequest: 0,
    sleepTimer: 0,
    failure: 0,            // the reason HostFailureReason gives, in the module's memory
    listeners: [],
    ratioQuery: null,      // matches the pixel ratio the picture was placed for

    // KeyboardEvent.code to the Windows virtual key, for the keys the SDL
    // host maps too: letters, digits, arrows, Escape, Enter and Space.
    virtualKey: function(code) {
      var letter = /^Key([A-Z])$/.exec(code);
      if (letter) return letter[1].charCodeAt(0);
      var digit = /^Digit([0-9])$/.exec(code);
      if (digit) return digit[1].charCodeAt(0);
      return WebHost.namedKeys[code] || 0;
    },
    namedKeys: {ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Escape: 0x1B, Enter: 0x0D,
                Space: 0x20},

    // The codes whose default action scrolls the page.
    scrolls: {ArrowLeft: true, ArrowUp: true, ArrowRight: true, ArrowDown: true, Space: true},

    listen: function(target, type, handler) {
      target.addEventListener(type, handler);
      WebHost.listeners.push([target, type, handler]);
    },

    onKey: function(event) {
      var key = WebHost.virtualKey(event.code);
      if (WebHost.scrolls[event.code]) event.preventDefault();
      if (key === 0) return;
      var down = event.type === 'keydown';
      WebHost.keys[key] = down ? 1 : 0;
      WebHost.events.push(down ? key | 0x10000 : key);
    },

    // Keys held when the page loses the focus never see their release.
    onBlur: function() {
      for (var key = 0; key < 256; ++key) {
        if (!WebHost.keys[key]) continue;
        WebHost.keys[key] = 0;
        WebHost.events.push(key);
      }
    },

    // The largest whole factor of the frame that fits the viewport in device
    // pixels, every frame pixel a square of them (image-rendering:
    // pixelated), centred on device pixels; a viewport smaller than the
    // frame shows its centre. The canvas keeps the frame's own size.
    place: function() {
      var canvas = WebHost.canvas;
      var ratio = window.devicePixelRatio || 1;
      var viewWidth = Math.round(window.innerWidth * ratio);
      var viewHeight = Math.round(window.innerHeight * ratio);
      var scale = Math.max(1, Math.floor(Math.min(viewWidth / canvas.width, viewHeight / canvas.height)));
      var width = canvas.width * scale;
      var height = canvas.height * scale;
      canvas.style.width = width / ratio + 'px';
      canvas.style.height = height / ratio + 'px';
      canvas.style.left = Math.floor((viewWidth - width) / 2) / ratio + 'px';
      canvas.style.top = Math.floor((viewHeight - height) / 2) / ratio + 'px';
    },

    // A change of the pixel ratio fires no resize: one query for the ratio
    // now, swapped for the new ratio's when it stops matching.
    watchRatio: function() {
      WebHost.unwatchRatio();
      WebHost.ratioQuery = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      WebHost.ratioQuery.addEventListener('change', WebHost.onRatioChange);
    },
    unwatchRatio: function() {
      if (WebHost.ratioQuery) WebHost.ratioQuery.removeEventListener('change', WebHost.onRatioChange);
      WebHost.ratioQuery = null;
    },
    onRatioChange: function() {
      WebHost.placeAndRedraw();
      WebHost.watchRatio();
    },

    placeAndRedraw: function() {
      WebHost.place();
      WebHost.redraw();
    },

    imageOf: function(rgba, width, height) {
      if (!WebHost.image || WebHost.image.data.buffer !== HEAPU8.buffer || WebHost.imagePointer !== rgba) {
        WebHost.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
        WebHost.imagePointer = rgba;
      }
      return WebHost.image;
    },

    // The whole picture again, as the module last showed it.
    redraw: function() {
      if (WebHost.imagePointer) {
        var canvas = WebHost.canvas;
        WebHost.context.putImageData(WebHost.imageOf(WebHost.imagePointer, canvas.width, canvas.height), 0, 0);
      }
    },

    wake: function() {
      var wakeUp = WebHost.pendingWake;
      if (!wakeUp) return;
      WebHost.pendingWake = null;
      cancelAnimationFrame(WebHost.frameRequest);
      clearTimeout(WebHost.sleepTimer);
      try {
        wakeUp();
      } catch (error) {
        // The game's exit unwinds through here; anything else is a fault.
        if (!(error instanceof ExitStatus)) throw error;
      }
    },

    stop: function() {
      WebHost.listeners.forEach(function(listener) {
        listener[0].removeEventListener(listener[1], listener[2]);
      });
      WebHost.listeners = [];
      WebHost.unwatchRatio();
      WebHost.pendingWake = null;
      cancelAnimationFrame(WebHost.frameRequest);
      clearTimeout(WebHost.sleepTimer);
      if (WebHost.canvas) WebHost.canvas.style.cursor = '';
    },
  },

  web_host_has_canvas__deps: ['$WebHost'],
  web_host_has_canvas: function() {
    if (WebHost.context) return true;
    var canvas = Module['canvas'];
    var context = canvas && canvas.getContext ? canvas.getContext('2d', {alpha: false}) : null;
    if (!context) {
      if (!WebHost.failure) WebHost.failure = allocateUTF8('this browser gives the page no 2D canvas');
      return false;
    }
    WebHost.canvas = canvas;
    WebHost.context = context;
    return true;
  },

  web_host_open_canvas__deps: ['$WebHost', 'web_host_has_canvas'],
  web_host_open_canvas: function(width, height) {
    if (!_web_host_has_canvas()) return false;
    var canvas = WebHost.canvas;
    canvas.width = width;
    canvas.height = height;
    WebHost.context.fillStyle = '#000';
    WebHost.context.fillRect(0, 0, width, height);
    WebHost.place();
    WebHost.watchRatio();
    WebHost.listen(window, 'keydown', WebHost.onKey);
    WebHost.listen(window, 'keyup', WebHost.onKey);
    WebHost.listen(window, 'blur', WebHost.onBlur);
    WebHost.listen(window, 'resize', WebHost.placeAndRedraw);
    // A canvas the browser dropped (a hidden page short of memory) comes
    // back blank.
    WebHost.listen(canvas, 'contextrestored', WebHost.redraw);
    // The keys go to the game without a click.
    canvas.focus();
    addOnExit(WebHost.stop);
    return true;
  },

  web_host_show__deps: ['$WebHost'],
  web_host_show: function(rgba, width, height, rects, count) {
    var image = WebHost.imageOf(rgba, width, height);
    for (var i = 0; i < count; ++i) {
      var rect = (rects >> 2) + i * 4;
      var left = HEAP32[rect], top = HEAP32[rect + 1];
      WebHost.context.putImageData(image, 0, 0, left, top, HEAP32[rect + 2] - left, HEAP32[rect + 3] - top);
    }
  },

  web_host_next_key_event__deps: ['$WebHost'],
  web_host_next_key_event: function() {
    return WebHost.events.length ? WebHost.events.shift() : 0;
  },

  web_host_key_down__deps: ['$WebHost'],
  web_host_key_down: function(key) {
    return key >= 0 && key < 256 && WebHost.keys[key] === 1;
  },

  web_host_now_ms: function() {
    return Math.floor(performance.now());
  },

  web_host_sleep_until_frame__deps: ['$WebHost'],
  web_host_sleep_until_frame: function(fallbackMs) {
    return Asyncify.handleSleep(function(wakeUp) {
      WebHost.pendingWake = wakeUp;
      WebHost.frameRequest = requestAnimationFrame(WebHost.wake);
      WebHost.sleepTimer = setTimeout(WebHost.wake, fallbackMs);
    });
  },

  web_host_sleep_for__deps: ['$WebHost'],
  web_host_sleep_for: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      WebHost.pendingWake = wakeUp;
      WebHost.sleepTimer = setTimeout(WebHost.wake, ms);
    });
  },

  web_host_show_cursor__deps: ['$WebHost'],
  web_host_show_cursor: function(visible) {
    // The window is made, and its cursor hidden, before the canvas opens.
    var canvas = Module['canvas'];
    if (canvas) canvas.style.cursor = visible ? '' : 'none';
  },

  web_host_failure_reason__deps: ['$WebHost'],
  web_host_failure_reason: function() {
    if (!WebHost.failure) WebHost.failure = allocateUTF8('');
    return WebHost.failure;
  },
});
