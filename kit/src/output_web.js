// The web sound output's side in the page (see output_web.cpp): an
// AudioContext, and the kit's mixer pulled on the page's thread into blocks
// that an AudioWorklet plays; where the page has no worklets (a page served
// over plain HTTP from another machine is no secure context), a
// ScriptProcessorNode whose callback pulls the mixer. Linked into the module
// with --js-library; runs on the page's one thread.
mergeInto(LibraryManager.library, {
  $WebAudio: {
    // Two blocks go to the worklet: it hands each back as it has played it,
    // and the page mixes it again at once. The graph renders in bursts, one
    // device period (the context's baseLatency) at a time, and a block handed
    // back in a burst is refilled only after it, so the other must hold the
    // next burst: a block is a whole number of render quanta, so that the one
    // ahead is whole when one is handed back, of at least a burst less a
    // quantum, and at least three quanta. A sound started now is mixed into
    // the next block handed back and heard after the one ahead of it: two
    // blocks, 17.4 ms at 44.1 kHz where the device's period is 10 ms, as
    // Chromium's is. Each block is a message each way, which wakes the
    // page's thread and the worklet's: of the sound's cost to the page, the
    // part the page chooses (docs/measured.md). Here 115 a second each way,
    // where blocks of 256 frames three at a time were 172 for the same
    // latency.
    blocksInFlight: 2,
    renderQuantum: 128,
    leastBlockQuanta: 3,
    // The device's period when the browser does not tell it.
    assumedPeriodSeconds: 0.01,
    periodFrames: function(context) {
      var period = context.baseLatency > 0 ? context.baseLatency : WebAudio.assumedPeriodSeconds;
      return period * context.sampleRate;
    },
    blockFrames: function(context) {
      var quantum = WebAudio.renderQuantum;
      var burst = Math.ceil(WebAudio.periodFrames(context) / quantum) * quantum;
      return Math.max(WebAudio.leastBlockQuanta * quantum, burst - quantum);
    },
    // The first burst after the context starts fills the device's own
    // buffer, three periods in Chromium (1,408 frames at 44.1 kHz), before
    // any block can come back, and hands back most of them at once, just
    // when the key that started the sound keeps the page's thread busy: so
    // many blocks go first, and two more to refill them from, let go one by
    // one once the start is over (so the first sounds wait longer).
    deviceBufferPeriods: 3,
    startSpareBlocks: 2,
    firstBlocks: function(context, blockFrames) {
      var first = WebAudio.deviceBufferPeriods * WebAudio.periodFrames(context) + WebAudio.renderQuantum;
      return Math.max(WebAudio.blocksInFlight, Math.ceil(first / blockFrames)) + WebAudio.startSpareBlocks;
    },
    // The blocks the start sent beyond the steady flight are let go one each
    // time this long has played (from six to two: 0.4 s at 44.1 kHz).
    startSeconds: 0.1,
    // When the worklet has run dry (the page's thread fell behind: a slow or
    // busy machine), it says for how many frames once it plays again, and
    // the blocks that would have covered them, and one more, stay in flight
    // for the rest of the run, up to this many: a page that cannot keep up
    // with two blocks plays on with a little more latency rather than with
    // gaps.
    mostBlocksInFlight: 8,
    // The ScriptProcessorNode's buffer: it plays one buffer after the
    // callback that filled it.
    processorFrames: 512,

    // The context; whether it reported an error and has not played since;
    // a suspension or resumption asked for and not yet settled.
    context: null,
    lost: false,
    settling: null,

    // The worklet: plays the blocks in order, hands each back when played,
    // and plays silence when none is there (the page fell behind).
    workletSource: [
      'class KitOutput extends AudioWorkletProcessor {',
      '  constructor(options) {',
      '    super();',
      '    this.channels = options.processorOptions.channels;',
      '    this.blocks = [];',
      '    this.at = 0;',
      '    this.starvedFrames = 0;',
      '    this.port.onmessage = (event) => this.blocks.push(event.data);',
      '  }',
      '  process(inputs, outputs) {',
      '    const output = outputs[0];',
      '    const channels = this.channels;',
      '    for (let i = 0; i < output[0].length; ++i) {',
      '      const block = this.blocks[0];',
      '      for (let c = 0; c < output.length; ++c) output[c][i] = block ? block[this.at + Math.min(c, channels - 1)] : 0;',
      '      if (!block) {',
      '        ++this.starvedFrames;',
      '        continue;',
      '      }',
      '      if (this.starvedFrames > 0) this.port.postMessage(this.starvedFrames);',
      '      this.starvedFrames = 0;',
      '      this.at += channels;',
      '      if (this.at < block.length) continue;',
      '      this.at = 0;',
      '      this.blocks.shift();',
      '      this.port.postMessage(block, [block.buffer]);',
      '    }',
      '    return true;',
      '  }',
      '}',
      'registerProcessor("kit-output", KitOutput);',
    ].join('\n'),
  },

  web_audio_lost__deps: ['$WebAudio'],
  web_audio_lost: function() {
    return WebAudio.lost;
  },

  // Resumes the lost context once, and says whether it plays again; a
  // context closed under the page is not brought back.
  web_audio_reopen__deps: ['$WebAudio'],
  web_audio_reopen: function() {
    var context = WebAudio.context;
    if (!context || context.state === 'closed' || WebAudio.settling) return false;
    if (context.state === 'running') {
      WebAudio.lost = false;
      return true;
    }
    WebAudio.settling = context.resume().catch(function() {}).then(function() {
      WebAudio.settling = null;
    });
    return false;
  },

  web_audio_open__deps: ['$WebAudio'],
  web_audio_open: function(wantedRate, capacityFrames, channels, pull, samples) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    // At the kit's own rate, as SDL opens the Linux build's device: the
    // browser converts to the device's in its own resampler, and the mixer
    // converts only what is not at that rate. A browser that takes no rate
    // gets its own.
    var context;
    try {
      context = new Context({sampleRate: wantedRate});
    } catch (error) {
      try {
        context = new Context();
      } catch (error) {
        return 0;
      }
    }
    var mix = getWasmTableEntry(pull);
    var first = samples >> 1;
    // Mixes frames * channels interleaved samples into `target`, or each
    // channel into its own of `targets`.
    function fill(target, frames) {
      mix(samples, frames);
      for (var i = 0; i < frames * channels; ++i) target[i] = HEAP16[first + i] / 32768;
    }
    function fillChannels(targets, frames) {
      mix(samples, frames);
      for (var channel = 0; channel < targets.length; ++channel) {
        var data = targets[channel];
        for (var i = 0, at = first + channel; i < frames; ++i, at += channels) data[i] = HEAP16[at] / 32768;
      }
    }

    var node = null;
    function playThroughProcessor() {
      if (typeof context.createScriptProcessor !== 'function') return;
      var frames = Math.min(WebAudio.processorFrames, capacityFrames);
      node = context.createScriptProcessor(frames, 0, channels);
      var targets = new Array(channels);
      node.onaudioprocess = function(event) {
        var output = event.outputBuffer;
        for (var channel = 0; channel < channels; ++channel) targets[channel] = output.getChannelData(channel);
        fillChannels(targets, output.length);
      };
      node.connect(context.destination);
    }
    function playThroughWorklet() {
      var url = URL.createObjectURL(new Blob([WebAudio.workletSource], {type: 'text/javascript'}));
      context.audioWorklet.addModule(url).then(function() {
        URL.revokeObjectURL(url);
        if (context.state === 'closed') return;
        node = new AudioWorkletNode(context, 'kit-output', {numberOfInputs: 0, numberOfOutputs: 1,
                                                            outputChannelCount: [channels],
                                                            processorOptions: {channels: channels}});
        var frames = Math.min(WebAudio.blockFrames(context), capacityFrames);
        // The blocks go back and forth; those let go wait in `spare`, and a
        // block is made only when the flight grows past all made so far.
        var spare = [];
        var inFlight = 0;
        var wanted = WebAudio.firstBlocks(context, frames);
        var steady = WebAudio.blocksInFlight;
        var startBlocks = Math.ceil(WebAudio.startSeconds * context.sampleRate / frames);
        var played = 0;
        function send(block) {
          fill(block, frames);
          node.port.postMessage(block, [block.buffer]);
          ++inFlight;
        }
        function sendUpToWanted() {
          while (inFlight < wanted) send(spare.length ? spare.pop() : new Float32Array(frames * channels));
        }
        node.port.onmessage = function(event) {
          if (typeof event.data === 'number') {
            steady = Math.min(steady + Math.ceil(event.data / frames) + 1, WebAudio.mostBlocksInFlight);
            wanted = Math.max(wanted, steady);
            sendUpToWanted();
            return;
          }
          --inFlight;
          if (++played >= startBlocks && wanted > steady) {
            --wanted;
            played = 0;
          }
          if (inFlight < wanted) {
            send(event.data);
          } else {
            spare.push(event.data);
          }
        };
        sendUpToWanted();
        node.connect(context.destination);
      }, playThroughProcessor);
    }
    if (context.audioWorklet && typeof AudioWorkletNode === 'function') {
      playThroughWorklet();
    } else {
      playThroughProcessor();
      if (!node) {
        context.close();
        return 0;
      }
    }

    // Browsers hold a page's sound until the player presses a key or clicks.
    var gestures = ['keydown', 'pointerdown', 'touchend'];
    var resume = function() {
      if (context.state === 'suspended' && !WebAudio.lost) context.resume();
    };
    gestures.forEach(function(type) {
      window.addEventListener(type, resume, true);
    });
    resume();
    // The device gone (output_web.cpp): held suspended until the kit reopens.
    WebAudio.context = context;
    context.addEventListener('error', function() {
      WebAudio.lost = true;
      WebAudio.settling = context.suspend().catch(function() {}).then(function() {
        WebAudio.settling = null;
      });
    });
    // The game's end ends its sound: nothing plays on after the loop.
    addOnExit(function() {
      gestures.forEach(function(type) {
        window.removeEventListener(type, resume, true);
      });
      if (node) {
        if (node.port) node.port.onmessage = null;
        node.onaudioprocess = null;
        node.disconnect();
      }
      context.close();
    });
    return context.sampleRate;
  },
});
