// Starts the game on its page: checks what the browser must offer, fetches
// bgm.mp3 from the page's own folder (the web's working directory) while the
// module loads, and puts one line on the page when the game cannot start,
// when it runs without sound, and when it has ended.
(function () {
  'use strict';
  // The kit refuses a larger music file (KitMaxMusicFileBytes): it is not
  // fetched further, so it costs no more memory than that.
  var MAX_MUSIC_BYTES = 64 * 1024 * 1024;
  var MUSIC_FILE = 'bgm.mp3';

  var script = document.currentScript;
  var status = document.getElementById('status');
  var lastError = '';

  function say(line) {
    status.textContent = line;
    status.hidden = false;
  }

  function cannotStart(what) {
    say('The game cannot start: ' + what + '.');
  }

  // The whole file, or null when it is missing, unreadable or too large.
  function fetchMusic() {
    if (typeof fetch !== 'function') return Promise.resolve(null);
    var controller = typeof AbortController === 'function' ? new AbortController() : null;
    return fetch(MUSIC_FILE, controller ? {signal: controller.signal} : {}).then(function (response) {
      if (!response.ok || !response.body) return null;
      var reader = response.body.getReader();
      var pieces = [];
      var total = 0;
      function next() {
        return reader.read().then(function (piece) {
          if (piece.done) {
            var bytes = new Uint8Array(total);
            for (var i = 0, at = 0; i < pieces.length; at += pieces[i].length, ++i) bytes.set(pieces[i], at);
            return bytes;
          }
          total += piece.value.length;
          if (total > MAX_MUSIC_BYTES) {
            if (controller) controller.abort();
            return null;
          }
          pieces.push(piece.value);
          return next();
        });
      }
      return next();
    }).catch(function () {
      return null;
    });
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    cannotStart('this browser has no WebAssembly');
    return;
  }
  var canvas = document.getElementById('game');
  if (!canvas || typeof canvas.getContext !== 'function' || !canvas.getContext('2d', {alpha: false})) {
    cannotStart('this browser gives the page no 2D canvas');
    return;
  }
  if (!window.AudioContext && !window.webkitAudioContext) say('No sound: this browser has no Web Audio.');

  var music = fetchMusic();
  window.Module = {
    canvas: canvas,
    preRun: [function () {
      Module.addRunDependency('music');
      music.then(function (bytes) {
        if (bytes && bytes.length > 0) Module.FS.writeFile(MUSIC_FILE, bytes);
        Module.removeRunDependency('music');
      });
    }],
    printErr: function (line) {
      lastError = line;
      console.error(line);
    },
    onExit: function (code) {
      if (code === 0) {
        say('The game has ended. Reload the page to play again.');
      } else {
        say(lastError ? lastError.replace(/^sprite-demo: /, 'The game cannot start: ') + '.'
                      : 'The game cannot start (exit code ' + code + ').');
      }
    },
    onAbort: function (what) {
      say('The game has stopped: ' + (lastError || what) + '. Reload the page to play again.');
    },
  };

  var module = document.createElement('script');
  module.src = script.getAttribute('data-module');
  module.onerror = function () {
    cannotStart('its module ' + module.src + ' did not load');
  };
  document.body.appendChild(module);
})();
