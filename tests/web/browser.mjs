// The web tests' and benchmarks' harness: a static server on 127.0.0.1 (a
// port the system picks) over a page folder, with files of the test's own
// laid over it; Debian's chromium, headless, driven by playwright-core; and
// what a test reads back from the page: presents, the canvas, the sound the
// page's audio graph produced.
import {createRequire} from 'node:module';
import {after, before} from 'node:test';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const require = createRequire(import.meta.url);
const {chromium} = require('playwright-core');

const here = path.dirname(new URL(import.meta.url).pathname);

// Where the build put what the tests need (tests/web/CMakeLists.txt sets these).
export const PAGE = process.env.SPRITE_DEMO_PAGE;
export const TEST_PAGE = process.env.SPRITE_DEMO_TEST_PAGE;
export const FIXTURES = process.env.SPRITE_DEMO_FIXTURES;
const REFERENCE_TOOL = process.env.SPRITE_DEMO_REFERENCE_FRAMES;

// The Linux build's web_reference_frames (reference_frames.cpp), which the
// page's frames are held against: a program of the Linux build, not of this
// one, so a web build's test run alone says what it lacks.
export function referenceTool() {
  if (REFERENCE_TOOL && fs.existsSync(REFERENCE_TOOL)) return REFERENCE_TOOL;
  throw new Error(`the page's frames are held against the Linux build's web_reference_frames, and there is none ` +
                  `at ${REFERENCE_TOOL}: build it (cmake --preset linux && cmake --build build --target ` +
                  `web_reference_frames), or configure the web build with -DSPRITE_DEMO_LINUX_BUILD=<a Linux build>`);
}

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.mp3': 'audio/mpeg'};

// Serves `root`, with `files` (name: path on disk, or null for a name that
// must be missing) in its place. Returns {url, close}.
export async function serve(root, files = {}) {
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '');
    if (name === '') name = 'index.html';
    const file = name in files ? files[name] : path.join(root, name);
    if (file === null || name.includes('..')) {
      response.writeHead(404);
      response.end();
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
                               'Content-Length': stat.size, 'Cache-Control': 'no-store'});
      fs.createReadStream(file).pipe(response);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

// Chromium on PATH, or where SPRITE_DEMO_CHROMIUM says.
export function chromiumPath() {
  if (process.env.SPRITE_DEMO_CHROMIUM) return process.env.SPRITE_DEMO_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium (scripts/install-deps.sh)');
}

// A headless chromium (playwright gives it a profile of its own, removed at
// the end). Its connections to the outside are turned off: this machine has
// no network beyond the loopback. Each page opened is a context of its own.
export function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', ...extraArgs],
  });
}

// One browser and one server of `root` (with `files` over it) for a file of
// tests, made before its first test and ended after its last: the returned
// object's `browser` and `url` hold them meanwhile.
export function sharedBrowserAndServer(root, files = {}) {
  const shared = {browser: null, url: null, server: null};
  before(async () => {
    shared.server = await serve(root, files);
    shared.url = shared.server.url;
    shared.browser = await launch();
  });
  after(async () => {
    await shared.browser.close();
    await shared.server.close();
  });
  return shared;
}

// What the test page's presents tell (tests/web/present_announced.js):
// installed before the page's own scripts run. Each present's number and
// time, the hash of the canvas after it (FNV-1a over red, green and blue in
// row order, as reference_frames.cpp takes it) when `hashFrames`, and the
// key script's events, "PRESENT KEY down|up" lines, dispatched right after
// the present of that number.
export function watchPresents(page, {hashFrames = false, script = '', pad = false} = {}) {
  return page.addInitScript(({hashFrames, script, pad}) => {
    const codes = {Left: 'ArrowLeft', Right: 'ArrowRight', H: 'KeyH', L: 'KeyL', X: 'KeyX', Escape: 'Escape'};
    // A pad's standard buttons for the same controls: D-pad, button 0, button 8.
    const buttons = {Left: 14, Right: 15, X: 0, Escape: 8};
    const changes = {};
    for (const line of script.split('\n')) {
      const [present, key, state] = line.trim().split(/\s+/);
      if (!key) continue;
      (changes[present] = changes[present] || []).push([key, state === 'down']);
    }
    const watch = window.spriteDemoWatch = {presents: 0, times: [], hashes: [], pad: null};
    if (pad) {
      const pressed = new Array(17).fill(false);
      watch.pad = pressed;
      const padState = () => ({
        id: 'scripted pad', index: 0, connected: true, mapping: 'standard', timestamp: performance.now(),
        axes: [0, 0, 0, 0], buttons: pressed.map((down) => ({pressed: down, touched: down, value: down ? 1 : 0})),
      });
      navigator.getGamepads = () => [padState(), null, null, null];
    }
    const apply = (present) => {
      for (const [key, down] of changes[present] || []) {
        if (pad) {
          watch.pad[buttons[key]] = down;
        } else {
          window.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup', {code: codes[key], bubbles: true}));
        }
      }
    };
    const hash = () => {
      const canvas = document.getElementById('game');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let h = 2166136261;
      for (let i = 0; i < data.length; i += 4) {
        h = Math.imul(h ^ data[i], 16777619);
        h = Math.imul(h ^ data[i + 1], 16777619);
        h = Math.imul(h ^ data[i + 2], 16777619);
      }
      return h >>> 0;
    };
    apply(0);
    window.spriteDemoPresented = () => {
      watch.presents += 1;
      watch.times.push(performance.now());
      if (hashFrames) watch.hashes.push(hash());
      apply(watch.presents);
    };
  }, {hashFrames, script, pad});
}

export function waitForPresents(page, count, timeout = 60000) {
  return page.waitForFunction((count) => window.spriteDemoWatch && window.spriteDemoWatch.presents >= count,
                              count, {timeout, polling: 50});
}

// The canvas's pixels, RGBA bytes.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('game');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// The page without AudioWorklets, as where it is no secure context.
export function hideWorklets(page) {
  return page.addInitScript(() => {
    Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', {get: () => undefined});
  });
}

export function statusLine(page) {
  return page.evaluate(() => {
    const status = document.getElementById('status');
    return status.hidden ? '' : status.textContent;
  });
}

// Taps every node the page connects to its audio graph's destination with
// an AudioWorklet (tests/web/sound_tap.js) that keeps what passes, with
// the context frame it was rendered at. Installed before the page's scripts.
export function tapSound(page) {
  const tapModule = fs.readFileSync(path.join(here, 'sound_tap.js'), 'utf8');
  return page.addInitScript((tapModule) => {
    const tap = window.spriteDemoSound = {contexts: [], ready: null, node: null};
    const Original = window.AudioContext;
    // The tap's own worklet, even where a test hides worklets from the page.
    const workletOf = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'audioWorklet').get;
    const connect = AudioNode.prototype.connect;
    window.AudioContext = class extends Original {
      constructor(...args) {
        super(...args);
        tap.contexts.push(this);
        const url = URL.createObjectURL(new Blob([tapModule], {type: 'text/javascript'}));
        tap.ready = workletOf.call(this).addModule(url).then(() => {
          tap.node = new AudioWorkletNode(this, 'sound-tap', {numberOfInputs: 1, numberOfOutputs: 1,
                                                               outputChannelCount: [2]});
          tap.node.port.onmessage = (event) => tap.onMessage && tap.onMessage(event.data);
          connect.call(tap.node, this.destination);
          for (const source of tap.sources) connect.call(source, tap.node);
        });
      }
    };
    tap.sources = [];
    AudioNode.prototype.connect = function (destination, ...rest) {
      const result = connect.call(this, destination, ...rest);
      if (destination instanceof AudioDestinationNode) {
        tap.sources.push(this);
        if (tap.node) connect.call(this, tap.node);
      }
      return result;
    };
    // What the tap heard from context frame `from` on, `frames` of them:
    // resolves with {from, left, right} once they have been rendered.
    tap.record = (from, frames) => new Promise((resolve) => {
      tap.onMessage = (message) => {
        if (message.kind === 'recorded') resolve(message);
      };
      tap.node.port.postMessage({kind: 'record', from, frames});
    });
  }, tapModule);
}
