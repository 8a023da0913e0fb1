// An AudioWorklet that keeps what the page's audio graph sends to its
// destination, for the web tests (browser.mjs connects it beside the
// destination): asked for `frames` frames from context frame `from`, it
// answers with them once they have been rendered. It outputs silence.
class SoundTap extends AudioWorkletProcessor {
  constructor() {
    super();
    this.request = null;
    this.port.onmessage = (event) => {
      const {from, frames} = event.data;
      this.request = {from, frames, left: new Float32Array(frames), right: new Float32Array(frames)};
    };
  }

  process(inputs) {
    const request = this.request;
    const input = inputs[0];
    if (!request || input.length === 0) return true;
    const length = input[0].length;
    for (let i = 0; i < length; ++i) {
      const at = currentFrame + i - request.from;
      if (at < 0 || at >= request.frames) continue;
      request.left[at] = input[0][i];
      request.right[at] = input[input.length > 1 ? 1 : 0][i];
    }
    if (currentFrame + length >= request.from + request.frames) {
      this.port.postMessage({kind: 'recorded', from: request.from, left: request.left, right: request.right});
      this.request = null;
    }
    return true;
  }
}
registerProcessor('sound-tap', SoundTap);
