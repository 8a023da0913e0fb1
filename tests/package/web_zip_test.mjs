// The web zip as a player gets it: unpacked, served by Python's own static
// file server (python3 -m http.server) on 127.0.0.1, played in Debian's
// chromium: the first frame shows, the player walks under the Right arrow,
// Escape ends the game with its line. With a libmpg123.a for emscripten, the
// zip's relink/relink.sh links the game anew and that page plays too.
//
// Usage: node web_zip_test.mjs ZIP [LIBMPG123_A]
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {canvasPixels, launch, statusLine} from '../web/browser.mjs';

const [zip, mpg123] = process.argv.slice(2);
const PLAYER_BOX = {left: 64, top: 368, right: 128, bottom: 432};  // where the player stands at the start

let work;
let browser;
before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'sprite-demo-web-zip-'));
  execFileSync('unzip', ['-q', path.resolve(zip), '-d', work]);
  browser = await launch();
});
after(async () => {
  await browser.close();
  fs.rmSync(work, {recursive: true, force: true});
});

function folder() {
  const [name] = fs.readdirSync(work);
  return path.join(work, name);
}

// python3 -m http.server in `dir`, on a port the system picks.
async function pythonServer(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
                       {stdio: ['ignore', 'pipe', 'ignore']});
  const port = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (data) => {
      text += data;
      const found = /port (\d+)/.exec(text);
      if (found) resolve(Number(found[1]));
    });
    server.on('exit', () => reject(new Error('python3 -m http.server ended')));
  });
  return {url: `http://127.0.0.1:${port}/`, close: () => server.kill()};
}

function playerPixels(pixels) {
  const rows = [];
  for (let y = PLAYER_BOX.top; y < PLAYER_BOX.bottom; ++y)
    rows.push(pixels.subarray((y * 640 + PLAYER_BOX.left) * 4, (y * 640 + PLAYER_BOX.right) * 4));
  return Buffer.concat(rows);
}

async function play(dir) {
  const server = await pythonServer(dir);
  const page = await browser.newPage();
  try {
    await page.goto(server.url);
    // The first frame: the player standing at the left end of the floor.
    await page.waitForFunction((box) => {
      const canvas = document.getElementById('game');
      const data = canvas.getContext('2d').getImageData(box.left, box.top, 64, 64).data;
      return data.some((value, i) => i % 4 !== 3 && value !== 0);
    }, PLAYER_BOX);
    const standing = playerPixels(await canvasPixels(page));
    await page.keyboard.down('ArrowRight');
    await page.waitForFunction(({box, standing}) => {
      const data = document.getElementById('game').getContext('2d').getImageData(box.left, box.top, 64, 64).data;
      return data.join() !== standing;
    }, {box: PLAYER_BOX, standing: Array.from(standing).join()});
    await page.keyboard.up('ArrowRight');
    assert.equal(await statusLine(page), '');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('status').hidden);
    assert.equal(await statusLine(page), 'The game has ended. Reload the page to play again.');
  } finally {
    await page.close();
    server.close();
  }
}

test('the unpacked zip plays from python3 -m http.server', async () => {
  const dir = folder();
  for (const name of ['index.html', 'sprite-demo-page.js', 'sprite-demo.js', 'sprite-demo.wasm', 'README.txt',
                      'licenses/libmpg123-COPYING.txt', 'licenses/emscripten-copyright.txt', 'licenses/copyright.txt'])
    assert.ok(fs.existsSync(path.join(dir, name)), `${name} is missing`);
  assert.ok(fs.readdirSync(path.join(dir, 'source')).some((name) => name.endsWith('.orig.tar.bz2')),
            'libmpg123\'s source is missing');
  await play(dir);
});

test('the zip\'s objects link anew with a libmpg123 of one\'s own, and that page plays', {skip: !mpg123}, async () => {
  const dir = folder();
  execFileSync('sh', [path.join(dir, 'relink', 'relink.sh'), path.resolve(mpg123)], {stdio: 'inherit'});
  const relinked = path.join(work, 'relinked');
  fs.mkdirSync(relinked);
  for (const name of ['index.html', 'sprite-demo-page.js']) fs.copyFileSync(path.join(dir, name), path.join(relinked, name));
  for (const name of ['sprite-demo.js', 'sprite-demo.wasm'])
    fs.copyFileSync(path.join(dir, 'relink', name), path.join(relinked, name));
  await play(relinked);
});
