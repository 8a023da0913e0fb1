// The page's picture: the 640 x 480 frame scaled by the largest whole factor
// that fits the viewport in device pixels (the pixel ratio counted), centred
// on device pixels, every frame pixel a sharp square, placed again when the
// viewport or the pixel ratio changes; the cursor hidden over it, the keys
// the game's without a click.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {TEST_PAGE, sharedBrowserAndServer, waitForPresents, watchPresents} from './browser.mjs';

const shared = sharedBrowserAndServer(TEST_PAGE, {'bgm.mp3': null});

// The canvas's place on the screen, in device pixels.
function placement(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('game');
    const box = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    const style = getComputedStyle(canvas);
    return {left: box.left * ratio, top: box.top * ratio, width: box.width * ratio, height: box.height * ratio,
            rendering: style.imageRendering, cursor: style.cursor,
            focused: document.activeElement === canvas};
  });
}

function expected(width, height, ratio) {
  const deviceWidth = Math.round(width * ratio);
  const deviceHeight = Math.round(height * ratio);
  const scale = Math.max(1, Math.floor(Math.min(deviceWidth / 640, deviceHeight / 480)));
  return {left: Math.floor((deviceWidth - 640 * scale) / 2), top: Math.floor((deviceHeight - 480 * scale) / 2),
          width: 640 * scale, height: 480 * scale};
}

const SCREENS = [
  {width: 1280, height: 960, ratio: 1, scale: 2},
  {width: 1920, height: 1080, ratio: 1, scale: 2},
  {width: 960, height: 540, ratio: 2, scale: 2},    // a HiDPI 1920 x 1080
  {width: 1280, height: 720, ratio: 1.5, scale: 2},  // 1920 x 1080 at 150%
  {width: 800, height: 600, ratio: 1.25, scale: 1},  // 1000 x 750: not twice 640 x 480
  {width: 600, height: 400, ratio: 1, scale: 1},     // smaller than the frame: its centre
];

for (const {width, height, ratio, scale} of SCREENS) {
  test(`a ${width} x ${height} viewport at pixel ratio ${ratio} shows the frame at ${scale}x, centred, sharp`, async () => {
    const page = await shared.browser.newPage({viewport: {width, height}, deviceScaleFactor: ratio});
    try {
      await watchPresents(page);
      await page.goto(shared.url);
      await waitForPresents(page, 2);
      const shown = await placement(page);
      const want = expected(width, height, ratio);
      assert.equal(want.width, 640 * scale);
      for (const side of ['left', 'top', 'width', 'height'])
        assert.ok(Math.abs(shown[side] - want[side]) < 0.01, `${side} ${shown[side]} where ${want[side]}`);
      assert.equal(shown.rendering, 'pixelated');
      assert.equal(shown.cursor, 'none');
      assert.equal(shown.focused, true, 'the canvas does not have the focus');
    } finally {
      await page.close();
    }
  });
}

test('a viewport that changes size places the frame again at the new scale', async () => {
  const page = await shared.browser.newPage({viewport: {width: 700, height: 500}});
  try {
    await watchPresents(page);
    await page.goto(shared.url);
    await waitForPresents(page, 2);
    assert.equal((await placement(page)).width, 640);
    await page.setViewportSize({width: 2000, height: 1500});
    await page.waitForFunction(() => document.getElementById('game').getBoundingClientRect().width === 1920);
    const shown = await placement(page);
    assert.deepEqual([shown.left, shown.top], [40, 30]);
  } finally {
    await page.close();
  }
});

// The pixel ratio's change fires no resize: the page watches a media query
// for it. Headless chromium's emulated ratio changes fire no such query's
// event, so the queries here are the test's, changed when it says.
test('a change of the pixel ratio redraws the frame once however often the viewport moved, and none after the end',
     async () => {
  const page = await shared.browser.newPage({viewport: {width: 1000, height: 700}});
  try {
    await page.addInitScript(() => {
      const queries = [];
      window.matchMedia = (text) => {
        const query = {text, listeners: new Set(),
                       addEventListener(type, listener) { this.listeners.add(listener); },
                       removeEventListener(type, listener) { this.listeners.delete(listener); }};
        queries.push(query);
        return query;
      };
      window.spriteDemoRatioChanged = () => {
        for (const query of [...queries]) for (const listener of [...query.listeners]) listener();
      };
      const put = CanvasRenderingContext2D.prototype.putImageData;
      window.spriteDemoWholeRedraws = 0;
      CanvasRenderingContext2D.prototype.putImageData = function(...args) {
        if (args.length === 3) ++window.spriteDemoWholeRedraws;
        return put.apply(this, args);
      };
    });
    await watchPresents(page, {script: '120 Escape down\n'});
    await page.goto(shared.url);
    await waitForPresents(page, 2);
    for (const width of [1010, 1020, 1030, 1040]) {
      await page.setViewportSize({width, height: 700});
      await page.waitForFunction((width) => window.innerWidth === width, width);
    }
    const redrawsOnce = () => page.evaluate(() => {
      const before = window.spriteDemoWholeRedraws;
      window.spriteDemoRatioChanged();
      return window.spriteDemoWholeRedraws - before;
    });
    assert.equal(await redrawsOnce(), 1);
    await page.waitForFunction(() => !document.getElementById('status').hidden);
    assert.equal(await redrawsOnce(), 0, 'the frame was redrawn after the game had ended');
  } finally {
    await page.close();
  }
});

test('the arrow keys do not scroll the page, and reach the game without a click', async () => {
  const page = await shared.browser.newPage({viewport: {width: 640, height: 300}});
  try {
    await watchPresents(page, {hashFrames: true});
    await page.goto(shared.url);
    await waitForPresents(page, 10);
    const before = await page.evaluate(() => window.spriteDemoWatch.presents);
    await page.keyboard.down('ArrowRight');
    await waitForPresents(page, before + 40);
    await page.keyboard.up('ArrowRight');
    const hashes = await page.evaluate((from) => window.spriteDemoWatch.hashes.slice(from), before);
    assert.ok(new Set(hashes).size > 5, 'the player did not move');
    assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY]), [0, 0]);
  } finally {
    await page.close();
  }
});
