// The page's pace: 60 frames a second by the game's own clock, whatever the
// browser's animation frames do (at the display's rate, unlimited with
// --disable-frame-rate-limit, on a CPU slowed fourfold), and the frame
// clock's bounded catch-up when the page's thread comes back after a stall,
// as after a hidden tab (headless chromium hides no page, neither frozen
// nor minimised): a short one rendered frame by frame, a long one dropped.
import assert from 'node:assert/strict';
import {after, test} from 'node:test';

import {TEST_PAGE, launch, serve, waitForPresents, watchPresents} from './browser.mjs';

const FRAMES_PER_MS = 60 / 1000;
const SETTLE_PRESENTS = 30;  // start-up's presents and the first catch-up behind

let server;
const browsers = [];
after(async () => {
  for (const browser of browsers) await browser.close();
  if (server) await server.close();
});

async function openPage(browserArgs = []) {
  if (!server) server = await serve(TEST_PAGE, {'bgm.mp3': null});
  const browser = await launch(browserArgs);
  browsers.push(browser);
  const page = await browser.newPage();
  await watchPresents(page);
  await page.goto(server.url);
  await waitForPresents(page, SETTLE_PRESENTS);
  return page;
}

function presentTimes(page) {
  return page.evaluate(() => window.spriteDemoWatch.times.slice());
}

// Frames a second over `presents` presents from now, by the page's clock.
async function framesPerSecond(page, presents) {
  const from = (await presentTimes(page)).length;
  await waitForPresents(page, from + presents);
  const times = (await presentTimes(page)).slice(from, from + presents);
  return (times.length - 1) / (times[times.length - 1] - times[0]) * 1000;
}

for (const [how, args] of [['at the display\'s rate', []],
                           ['with the browser\'s frame-rate limit off', ['--disable-frame-rate-limit']]]) {
  test(`the game runs at 60 frames a second ${how}`, async () => {
    const page = await openPage(args);
    const rate = await framesPerSecond(page, 180);
    assert.ok(Math.abs(rate - 60) < 0.5, `${rate.toFixed(2)} frames a second`);
  });
}

test('the game runs at 60 frames a second on a CPU slowed fourfold', async () => {
  const page = await openPage();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
  const rate = await framesPerSecond(page, 180);
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
  assert.ok(Math.abs(rate - 60) < 0.5, `${rate.toFixed(2)} frames a second`);
});

// Holds the page's thread for `ms` (nothing of the page runs meanwhile) and
// returns the presents from the last one before to the 30th after, with
// their times.
async function stall(page, ms) {
  const before = (await presentTimes(page)).length;
  await page.evaluate((ms) => {
    const end = performance.now() + ms;
    while (performance.now() < end) {
    }
  }, ms);
  const last = (await presentTimes(page)).length;
  await waitForPresents(page, last + 30);
  return (await presentTimes(page)).slice(before - 1);
}

test('after a stall of a moment the page catches up every frame due at once; after one over a second it drops them', async () => {
  const page = await openPage();
  for (const [ms, caughtUp] of [[400, true], [1600, false]]) {
    const times = await stall(page, ms);
    // The longest pause between presents is the stall; the presents right
    // after it come back to back.
    let pause = 0;
    let resumed = 0;
    for (let i = 1; i < times.length; ++i) {
      if (times[i] - times[i - 1] > pause) {
        pause = times[i] - times[i - 1];
        resumed = i;
      }
    }
    const burst = times.slice(resumed).filter((time) => time - times[resumed] < 4).length;
    const due = (times[times.length - 1] - times[0]) * FRAMES_PER_MS;
    const rendered = times.length - 1;
    assert.ok(pause >= ms * 0.9, `stalled ${ms} ms, the longest pause between presents was ${pause.toFixed(0)} ms`);
    if (caughtUp) {
      assert.ok(Math.abs(rendered - due) <= 2, `${rendered} frames rendered where ${due.toFixed(1)} were due`);
      assert.ok(burst >= pause * FRAMES_PER_MS - 2, `only ${burst} frames back to back after ${pause.toFixed(0)} ms`);
    } else {
      assert.ok(rendered < due - pause * FRAMES_PER_MS * 0.5, `${rendered} frames rendered: the backlog was not dropped`);
      assert.ok(burst <= 2, `${burst} frames back to back after a stall of more than a second`);
    }
  }
});
