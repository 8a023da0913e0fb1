// The web sound output's side in the page (see output_web.cpp): an
// AudioContext and a ScriptProcessorNode whose callback pulls the kit's
// mixer and converts its 16-bit frames into the node's channels. Linked into
// the module with --js-library; runs on the page's one thread.
mergeInto(LibraryManager.library, {
  $WebAudio: {
    context: null,
    node: null,
  },

  web_audio_open__deps: ['$WebAudio'],
  web_audio_open: function(frames, channels, pull, samples) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context;
    try {
      context = new Context();
    } catch (error) {
      return 0;
    }
    if (typeof context.createScriptProcessor !== 'function') {
      context.close();
      return 0;
    }
    var node = context.createScriptProcessor(frames, 0, channels);
    var mix = getWasmTableEntry(pull);
    node.onaudioprocess = function(event) {
      var output = event.outputBuffer;
      mix(samples, output.length);
      var first = samples >> 1;
      for (var channel = 0; channel < channels; ++channel) {
        var data = output.getChannelData(channel);
        for (var i = 0, at = first + channel; i < data.length; ++i, at += channels) data[i] = HEAP16[at] / 32768;
      }
    };
    node.connect(context.destination);
    WebAudio.context = context;
    WebAudio.node = node;

    // Browsers hold a page's sound until the player presses a key or clicks.
    var gestures = ['keydown', 'pointerdown', 'touchend'];
    var resume = function() {
      if (context.state !== 'suspended') return;
      context.resume();
    };
    gestures.forEach(function(type) {
      window.addEventListener(type, resume, true);
    });
    resume();
    // The game's end ends its sound: nothing plays on after the loop.
    addOnExit(function() {
      gestures.forEach(function(type) {
        window.removeEventListener(type, resume, true);
      });
      node.onaudioprocess = null;
      node.disconnect();
      context.close();
    });
    return context.sampleRate;
  },
});
