// The page's sound, as its audio graph produced it (the tap of browser.mjs):
// held until the first key press, bgm.mp3 from the page's folder looping
// without a gap, the landing sound at each landing, Escape ending the game
// with its sound, and a missing or hostile bgm.mp3 never stopping the page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {FIXTURES, TEST_PAGE, hideWorklets, launch, serve, statusLine, tapSound, waitForPresents, watchPresents}
  from './browser.mjs';

const TONE = path.join(FIXTURES, 'tone.mp3');  // 1 s of 440 Hz at half scale, stereo
const SILENT = 1e-3;
// The landing sound's samples lie within 11 dB of silence at 128 (unsigned 8-bit).
const LANDING_PEAK = {low: 0.1, high: 0.3};

let browser;
let scratch;
before(async () => {
  browser = await launch();
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'sprite-demo-sound-'));
});
after(async () => {
  await browser.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

function scratchFile(name, bytes) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// The page's sound at its second present, as the page itself tells it
// (`reported`, a promise).
// Playwright runs every evaluation (waitForFunction's polls too) as a user
// gesture, which lets the page start its sound, so until the key nothing
// here evaluates in the page: the page calls out.
async function reportSoundAtSecondPresent(page) {
  let report;
  const reported = new Promise((resolve) => {
    report = resolve;
  });
  await page.exposeFunction('spriteDemoSoundAtSecondPresent', (seen) => report(seen));
  await page.addInitScript(() => {
    const presented = window.spriteDemoPresented;
    let presents = 0;
    window.spriteDemoPresented = () => {
      presented();
      if (++presents !== 2) return;
      const context = window.spriteDemoSound.contexts[0];
      window.spriteDemoSoundAtSecondPresent({state: context ? context.state : 'no context',
                                             activated: navigator.userActivation.hasBeenActive});
    };
  });
  return {reported};
}

// The test page with `music` (a path, or null for none) as its bgm.mp3,
// presents watched and the sound tapped; the first key pressed, so that the
// sound may start.
async function openPage(music, script = '', {worklets = true, pad = false, beforeKey = null} = {}) {
  const server = await serve(TEST_PAGE, {'bgm.mp3': music});
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await watchPresents(page, {script, pad});
  const soundAtSecondPresent = await reportSoundAtSecondPresent(page);
  await tapSound(page);
  if (!worklets) await hideWorklets(page);
  await page.goto(server.url);
  const before = await soundAtSecondPresent.reported;
  if (beforeKey) await beforeKey(page);
  await page.keyboard.press('KeyA');
  await page.waitForFunction(() => window.spriteDemoSound.contexts[0].state === 'running');
  await page.evaluate(() => window.spriteDemoSound.ready);
  return {page, server, errors, stateBeforeKey: before,
          close: async () => {
            await page.close();
            await server.close();
          }};
}

// `seconds` of what the graph sends to its destination, from now.
function record(page, seconds) {
  return page.evaluate(async (seconds) => {
    const sound = window.spriteDemoSound;
    const context = sound.contexts[0];
    const from = Math.ceil(context.currentTime * context.sampleRate) + 128;
    const heard = await sound.record(from, Math.round(seconds * context.sampleRate));
    return {rate: context.sampleRate, left: Array.from(heard.left), right: Array.from(heard.right)};
  }, seconds);
}

function peak(samples) {
  return samples.reduce((most, sample) => Math.max(most, Math.abs(sample)), 0);
}

// The looping tone from its first sample that sounds on: no window of 5 ms
// falls silent, and no step between neighbouring samples is larger than the
// tone's own (a gap or a click would be).
function assertToneWithoutAGap(left, rate) {
  const start = left.findIndex((sample) => Math.abs(sample) > SILENT);
  assert.ok(start >= 0, 'no music');
  const window = Math.round(rate * 0.005);
  let quietest = Infinity;
  let quietestAt = start;
  for (let at = start; at + window <= left.length; at += window) {
    let energy = 0;
    for (let i = at; i < at + window; ++i) energy += left[i] * left[i];
    const rms = Math.sqrt(energy / window);
    if (rms < quietest) [quietest, quietestAt] = [rms, at];
  }
  const toneStep = 2 * Math.PI * 440 / rate * 0.5;
  let largestStep = 0;
  for (let i = start + 1; i < left.length; ++i) largestStep = Math.max(largestStep, Math.abs(left[i] - left[i - 1]));
  assert.ok(quietest > 0.25, `a 5 ms window of the music is down to RMS ${quietest.toFixed(3)}, ` +
            `${((quietestAt - start) / rate * 1000).toFixed(1)} ms after it began (${(start / rate * 1000).toFixed(1)} ms in)`);
  assert.ok(largestStep < 1.5 * toneStep, `a step of ${largestStep.toFixed(3)} where the tone steps ${toneStep.toFixed(3)}`);
}

test('the sound waits for a key; bgm.mp3 then loops without a gap, every window of it sounding', async () => {
  const {page, errors, stateBeforeKey, close} = await openPage(TONE);
  try {
    assert.deepEqual(stateBeforeKey, {state: 'suspended', activated: false},
                     'the page started its sound before any key or click');
    // Over two and a half passes of the one-second tone, so two seams.
    const {rate, left, right} = await record(page, 2.5);
    assertToneWithoutAGap(left, rate);
    // 440 Hz: the crossings of zero upwards over the recording.
    let crossings = 0;
    for (let i = 1; i < left.length; ++i) if (left[i - 1] < 0 && left[i] >= 0) ++crossings;
    assert.ok(Math.abs(crossings / (left.length / rate) - 440) < 2, `${crossings} cycles in 2.5 s`);
    // Both channels carry it (as the file has it, within the coding's last bit).
    assert.ok(right.every((sample, i) => Math.abs(sample - left[i]) < SILENT), 'the channels differ');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the music starts without a gap: its first second from the context\'s first frame', async () => {
  // Asked for before the key that starts the context: the graph's first
  // burst, larger than the later ones, once ran past the blocks sent first.
  const recordFirstSecond = (page) => page.evaluate(async () => {
    const sound = window.spriteDemoSound;
    await sound.ready;
    window.spriteDemoFirstSecond = sound.record(0, sound.contexts[0].sampleRate);
  });
  const {page, errors, close} = await openPage(TONE, '', {beforeKey: recordFirstSecond});
  try {
    const {rate, left} = await page.evaluate(async () => {
      const heard = await window.spriteDemoFirstSecond;
      return {rate: window.spriteDemoSound.contexts[0].sampleRate, left: Array.from(heard.left)};
    });
    assertToneWithoutAGap(left, rate);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a page whose thread keeps falling behind plays on without gaps once its sound has caught up', async () => {
  const {page, errors, close} = await openPage(TONE);
  try {
    // The page's thread held 25 ms every 150 ms, as a slow machine's frame
    // or a busy page would: more than two blocks in flight can cover.
    await page.evaluate(() => {
      window.spriteDemoHolds = 0;
      setInterval(() => {
        const until = performance.now() + 25;
        while (performance.now() < until) {}
        ++window.spriteDemoHolds;
      }, 150);
    });
    // A few stalls to catch up with, then none may be heard.
    await page.waitForFunction(() => window.spriteDemoHolds >= 16, null, {polling: 50});
    const {rate, left} = await record(page, 1.5);
    assertToneWithoutAGap(left, rate);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a jump\'s landing sounds the landing sound once, and nothing else sounds without music', async () => {
  // X pressed after the fifth present: the landing is 43 frames later.
  const {page, errors, close} = await openPage(null, '5 X down\n6 X up\n');
  try {
    const {rate, left} = await record(page, 1.5);
    const first = left.findIndex((sample) => Math.abs(sample) > SILENT);
    assert.ok(first >= 0, 'no landing sound in 1.5 s');
    const sound = left.slice(first, first + Math.round(rate * 0.123));
    const rest = left.slice(first + Math.round(rate * 0.13));
    assert.ok(peak(sound) > LANDING_PEAK.low && peak(sound) < LANDING_PEAK.high, `peak ${peak(sound)}`);
    assert.ok(peak(rest) < SILENT, 'something sounds after the landing sound');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('without AudioWorklets the page plays the music through a ScriptProcessorNode', async () => {
  const {page, errors, close} = await openPage(TONE, '', {worklets: false});
  try {
    assert.equal(await page.evaluate(() => window.spriteDemoSound.contexts[0].audioWorklet), undefined);
    const {left} = await record(page, 1);
    assert.ok(peak(left) > 0.4, `the music's peak is ${peak(left)}`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a context that reports its device gone is held silent, taken back by the kit, and the music plays on', async () => {
  const {page, errors, close} = await openPage(TONE);
  try {
    // What a browser does when it can render no more: the context's error.
    await page.evaluate(() => window.spriteDemoSound.contexts[0].dispatchEvent(new Event('error')));
    await page.waitForFunction(() => window.spriteDemoSound.contexts[0].state === 'suspended');
    // Back by the kit's try, with no key pressed.
    await page.waitForFunction(() => window.spriteDemoSound.contexts[0].state === 'running', null, {timeout: 5000});
    const {left} = await record(page, 0.5);
    assert.ok(peak(left) > 0.25, `the music's peak after the context came back is ${peak(left)}`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// Escape, or Back on a pad (button 8 of the standard mapping), after the 60th present.
for (const [how, pad] of [['Escape', false], ['a pad\'s Back button', true]]) {
  test(`${how} ends the game: the loop stops, the sound stops and its context closes, one line says so`, async () => {
    const {page, close} = await openPage(TONE, '60 Escape down\n', {pad});
    try {
      await page.waitForFunction(() => window.spriteDemoSound.contexts[0].state === 'closed');
      assert.equal(await statusLine(page), 'The game has ended. Reload the page to play again.');
      // Three animation frames later, no present has come.
      const presents = await page.evaluate(async () => {
        const before = window.spriteDemoWatch.presents;
        for (let i = 0; i < 3; ++i) await new Promise((resolve) => requestAnimationFrame(resolve));
        return [before, window.spriteDemoWatch.presents];
      });
      assert.equal(presents[1], presents[0]);
    } finally {
      await close();
    }
  });
}

// Bytes that are not music, made the same every run.
function noise(size) {
  const bytes = Buffer.alloc(size);
  let state = 12345;
  for (let i = 0; i < size; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

test('a missing, empty, garbage, huge or damaged bgm.mp3 plays silence or music, and the game plays on', async () => {
  const tone = fs.readFileSync(TONE);
  const damaged = Buffer.concat([tone.subarray(0, 4000), noise(3000), tone.subarray(4000, tone.length - 1500)]);
  const cases = [
    {what: 'missing', file: null, music: false},
    {what: 'empty', file: scratchFile('empty.mp3', Buffer.alloc(0)), music: false},
    {what: 'garbage', file: scratchFile('garbage.mp3', noise(200000)), music: false},
    // Past the kit's 64 MiB: the page stops fetching it, the kit would refuse it.
    {what: 'huge', file: scratchFile('huge.mp3', Buffer.alloc(64 * 1024 * 1024 + 1, 0xFF)), music: false},
    {what: 'damaged', file: scratchFile('damaged.mp3', damaged), music: true},
  ];
  for (const {what, file, music} of cases) {
    const {page, errors, close} = await openPage(file);
    try {
      const presents = await page.evaluate(() => window.spriteDemoWatch.presents);
      const {left} = await record(page, 0.5);
      await waitForPresents(page, presents + 60);
      if (music) assert.ok(peak(left) > 0.25, `${what}: no music`);
      else assert.ok(peak(left) < SILENT, `${what}: something sounds`);
      assert.equal(await statusLine(page), '', what);
      assert.deepEqual(errors, [], what);
    } finally {
      await close();
    }
  }
});
