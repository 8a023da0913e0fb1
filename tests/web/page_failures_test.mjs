// What the page says when the game cannot start, in one line, never a blank
// page: no WebAssembly, no 2D canvas, its module or its code missing; and a
// page without Web Audio that says so and plays on. The page served is the
// one players get.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {PAGE, TEST_PAGE, launch, serve, statusLine, waitForPresents, watchPresents} from './browser.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

// The page from `root` with `files` laid over it and `removal` run before
// its scripts; the line it shows once it shows one.
async function lineOf(root, files, removal) {
  const server = await serve(root, {'bgm.mp3': null, ...files});
  const page = await browser.newPage();
  try {
    if (removal) await page.addInitScript(removal);
    await page.goto(server.url);
    await page.waitForFunction(() => !document.getElementById('status').hidden);
    return await statusLine(page);
  } finally {
    await page.close();
    await server.close();
  }
}

const CASES = [
  {what: 'no WebAssembly', removal: () => delete window.WebAssembly,
   line: 'The game cannot start: this browser has no WebAssembly.'},
  {what: 'no 2D canvas', removal: () => {
    HTMLCanvasElement.prototype.getContext = () => null;
  }, line: 'The game cannot start: this browser gives the page no 2D canvas.'},
  {what: 'its module\'s script missing', files: {'sprite-demo.js': null},
   line: /^The game cannot start: its module http:\/\/127\.0\.0\.1:\d+\/sprite-demo\.js did not load\.$/},
  {what: 'its module\'s code missing', files: {'sprite-demo.wasm': null},
   line: /^The game has stopped: .+\. Reload the page to play again\.$/},
];

for (const {what, files = {}, removal, line} of CASES) {
  test(`with ${what} the page says so in one line`, async () => {
    const shown = await lineOf(PAGE, files, removal);
    if (line instanceof RegExp) assert.match(shown, line);
    else assert.equal(shown, line);
  });
}

test('without Web Audio the page says so and the game plays on', async () => {
  const server = await serve(TEST_PAGE, {'bgm.mp3': null});
  const page = await browser.newPage();
  try {
    await page.addInitScript(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
    await watchPresents(page, {script: '5 Right down\n'});
    await page.goto(server.url);
    await waitForPresents(page, 60);
    assert.equal(await statusLine(page), 'No sound: this browser has no Web Audio.');
  } finally {
    await page.close();
    await server.close();
  }
});
