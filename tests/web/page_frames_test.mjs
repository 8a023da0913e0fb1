// The page's frames against the Linux build's: the first frame read back
// from the canvas equal to the Linux game's first frame in every pixel, and
// walking, running and jumping under one key script (by keys, and by a pad
// through navigator.getGamepads) giving the same frame at every present.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import {TEST_PAGE, referenceTool, sharedBrowserAndServer, waitForPresents, watchPresents} from './browser.mjs';

// The first rendered frame is the second present: the window's first paint
// (UpdateWindow, at start-up) comes before the loop's first frame.
const FIRST_FRAME_PRESENT = 2;

// Walk right into a run, stop, jump standing, jump while running and steer
// left in the air, land with a direction held (the run resumes), and walk
// left against the edge.
const WALK_RUN_JUMP = `
  10 Right down
  90 Right up
  100 X down
  101 X up
  150 L down
  200 X down
  202 X up
  210 L up
  210 Left down
  260 Left up
  262 H down
  400 H up
`;
const SCRIPT_PRESENTS = 420;

function reference(script, presents, framePresent) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sprite-demo-reference-'));
  try {
    const scriptFile = path.join(dir, 'script.txt');
    const frameFile = path.join(dir, 'frame.rgba');
    fs.writeFileSync(scriptFile, script);
    const args = [scriptFile, String(presents)];
    if (framePresent) args.push(frameFile, String(framePresent));
    const lines = execFileSync(referenceTool(), args, {encoding: 'utf8'}).trim().split('\n');
    return {
      hashes: lines.map((line) => Number(line.split(' ')[1])),
      frame: framePresent ? fs.readFileSync(frameFile) : null,
    };
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// The page's presents under `script`, hashed, and the canvas at `keep`.
async function pagePresents(script, presents, {pad = false, keep = 0} = {}) {
  const page = await shared.browser.newPage();
  try {
    await watchPresents(page, {hashFrames: true, script, pad});
    if (keep) {
      await page.addInitScript((keep) => {
        const announce = window.spriteDemoPresented;
        window.spriteDemoPresented = () => {
          announce();
          if (window.spriteDemoWatch.presents !== keep) return;
          const canvas = document.getElementById('game');
          window.spriteDemoKept = Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data);
        };
      }, keep);
    }
    await page.goto(shared.url);
    await waitForPresents(page, presents);
    const hashes = await page.evaluate((presents) => window.spriteDemoWatch.hashes.slice(0, presents), presents);
    const kept = keep ? Buffer.from(await page.evaluate(() => window.spriteDemoKept)) : null;
    return {hashes, kept};
  } finally {
    await page.close();
  }
}

function firstDifference(ours, theirs) {
  const at = ours.findIndex((hash, i) => hash !== theirs[i]);
  return at < 0 ? 'none' : `present ${at + 1} of ${ours.length}`;
}

const shared = sharedBrowserAndServer(TEST_PAGE, {'bgm.mp3': null});

test('the first frame on the canvas is the Linux build\'s, pixel for pixel', async () => {
  const linux = reference('', FIRST_FRAME_PRESENT, FIRST_FRAME_PRESENT);
  const web = await pagePresents('', FIRST_FRAME_PRESENT, {keep: FIRST_FRAME_PRESENT});
  let differing = 0;
  for (let i = 0; i < linux.frame.length; ++i) if (web.kept[i] !== linux.frame[i]) ++differing;
  assert.equal(web.kept.length, linux.frame.length, 'the canvas is not 640 x 480');
  assert.equal(differing, 0, `${differing} bytes of the first frame differ from the Linux build's`);
  assert.deepEqual(web.hashes, linux.hashes);
});

for (const [how, pad] of [['keys', false], ['a pad (D-pad, button 0)', true]]) {
  test(`walking, running and jumping by ${how} give the Linux build's frames, present by present`, async () => {
    const linux = reference(WALK_RUN_JUMP, SCRIPT_PRESENTS);
    // The pad has no H and L: its D-pad stands for both directions.
    const script = pad ? WALK_RUN_JUMP.replace(/ L /g, ' Right ').replace(/ H /g, ' Left ') : WALK_RUN_JUMP;
    const web = await pagePresents(script, SCRIPT_PRESENTS, {pad});
    assert.equal(new Set(linux.hashes).size > 100, true, 'the script moves the player too little to tell');
    assert.equal(firstDifference(web.hashes, linux.hashes), 'none');
  });
}
