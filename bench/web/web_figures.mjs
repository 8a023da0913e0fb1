// The web build's figures, each beside its goal, measured in one run with
// Debian's chromium headless (playwright-core, tests/web/browser.mjs):
//   the page's size gzipped, without bgm.mp3
//   navigation to the first frame on the canvas, Chromium already running
//   the renderer process's CPU walking and standing, above a blank page that
//     only asks for animation frames, measured beside it, turn about
//   frame lateness p99 against the schedule, by performance.now at each present
//   the landing sound: the landing frame's PlayLandingSound to its first
//     sample leaving the page's audio graph, worst of the landings
// It reports; it never fails for a slow machine.
//   node bench/web/web_figures.mjs BUILD_WEB_DIR
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import {launch, serve, tapSound, waitForPresents, watchPresents} from '../../tests/web/browser.mjs';

const build = path.resolve(process.argv[2] || 'build-web');
const page = path.join(build, 'page');
const testPage = path.join(build, 'test-page');
const tone = path.join(build, 'tests', 'kit', 'fixtures', 'tone.mp3');
const PAGE_FILES = ['index.html', 'sprite-demo-page.js', 'sprite-demo.js', 'sprite-demo.wasm'];
const CPU_SECONDS = 10;
const CPU_TURNS = 2;
const PACING_SECONDS = 10;
const LANDINGS = 30;
const JUMP_PRESENTS = 45;        // a jump is 43 frames; X pressed again two later
const LANDING_AFTER_PRESS = 43;  // X seen after present p: the landing frame is present p + 43
const PERIOD_MS = 1000 / 60;

const rows = [];
function row(figure, value, goal, met) {
  rows.push({figure, value, goal, met: met ? 'yes' : 'no'});
}

function gzippedSize() {
  let total = 0;
  const parts = [];
  for (const name of PAGE_FILES) {
    const size = zlib.gzipSync(fs.readFileSync(path.join(page, name)), {level: 9}).length;
    total += size;
    parts.push(`${name} ${(size / 1024).toFixed(1)}`);
  }
  return {total, parts};
}

function processCpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;  // utime + stime, in the kernel's 100 Hz ticks
}

// The renderer of a page: the process the browser lists for its frame.
async function rendererPid(browser, page) {
  const cdp = await browser.newBrowserCDPSession();
  const {processInfo} = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  // Not the browser's own pages' (its WebUI), nor the spare one it keeps:
  // one page is open at a time, and its renderer is the one that runs.
  const renderers = processInfo.filter((process) => process.type === 'renderer').map((process) => process.id)
    .filter((pid) => !fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--top-chrome-webui'));
  const before = renderers.map(processCpuSeconds);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1000)));
  const after = renderers.map(processCpuSeconds);
  let busiest = 0;
  for (let i = 1; i < renderers.length; ++i) if (after[i] - before[i] > after[busiest] - before[busiest]) busiest = i;
  return renderers[busiest];
}

async function cpuShare(browser, page) {
  const pid = await rendererPid(browser, page);
  const cpu = processCpuSeconds(pid);
  const start = Date.now();
  await page.evaluate((ms) => new Promise((resolve) => setTimeout(resolve, ms)), CPU_SECONDS * 1000);
  return (processCpuSeconds(pid) - cpu) / ((Date.now() - start) / 1000);
}

const BLANK = `<!doctype html><html><body style="background:#000"><script>
  (function frame() { requestAnimationFrame(frame); })();
</script></body></html>`;

async function measureCpu(browser) {
  const blankDir = fs.mkdtempSync(path.join(os.tmpdir(), 'sprite-demo-blank-'));
  fs.writeFileSync(path.join(blankDir, 'index.html'), BLANK);
  const blankServer = await serve(blankDir);
  const gameServer = await serve(page, {'bgm.mp3': tone});
  const shares = {blank: [], standing: [], walking: []};
  try {
    for (let turn = 0; turn < CPU_TURNS; ++turn) {
      for (const what of ['blank', 'standing', 'walking']) {
        const tab = await browser.newPage();
        await tab.goto(what === 'blank' ? blankServer.url : gameServer.url);
        if (what !== 'blank') {
          await tab.waitForFunction(() => document.getElementById('game').width === 640);
          // A key starts the sound as a player's would; the music loops.
          await tab.keyboard.press('KeyA');
          if (what === 'walking') await tab.keyboard.down('ArrowRight');
        }
        shares[what].push(await cpuShare(browser, tab));
        await tab.close();
      }
    }
  } finally {
    await blankServer.close();
    await gameServer.close();
    fs.rmSync(blankDir, {recursive: true, force: true});
  }
  const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
  return {blank: mean(shares.blank), standing: mean(shares.standing), walking: mean(shares.walking), shares};
}

async function firstFrameMs(browser) {
  const server = await serve(testPage, {'bgm.mp3': null});
  const times = [];
  try {
    for (let run = 0; run < 6; ++run) {
      const tab = await browser.newPage();
      await watchPresents(tab);
      await tab.goto(server.url);
      await waitForPresents(tab, 2);
      // performance.now counts from the navigation's start; the second
      // present is the first frame the loop rendered.
      const time = await tab.evaluate(() => window.spriteDemoWatch.times[1]);
      if (run > 0) times.push(time);  // the first load fills the browser's own caches
      await tab.close();
    }
  } finally {
    await server.close();
  }
  times.sort((a, b) => a - b);
  return {median: times[Math.floor(times.length / 2)], worst: times[times.length - 1]};
}

async function pacing(browser) {
  const server = await serve(testPage, {'bgm.mp3': null});
  try {
    const tab = await browser.newPage();
    await watchPresents(tab);
    await tab.goto(server.url);
    await waitForPresents(tab, 60 + PACING_SECONDS * 60);
    const times = (await tab.evaluate(() => window.spriteDemoWatch.times)).slice(60);
    await tab.close();
    // As bench/figure_table.py takes the desktop's: lateness against the
    // ideal schedule anchored at the earliest frame.
    const offsets = times.map((time, i) => time - times[0] - i * PERIOD_MS);
    const least = Math.min(...offsets);
    const late = offsets.map((offset) => offset - least).sort((a, b) => a - b);
    const span = times[times.length - 1] - times[0];
    return {p99: late[Math.floor(0.99 * (late.length - 1))], missing: Math.round(span / PERIOD_MS) + 1 - times.length};
  } finally {
    await server.close();
  }
}

async function landingLatency(browser) {
  const server = await serve(testPage, {'bgm.mp3': null});
  let script = '';
  const presses = [];
  for (let i = 0; i < LANDINGS; ++i) {
    const at = 20 + i * JUMP_PRESENTS;
    presses.push(at);
    script += `${at} X down\n${at + 1} X up\n`;
  }
  try {
    const tab = await browser.newPage();
    await watchPresents(tab, {script});
    await tapSound(tab);
    // The context's time at every present: at the landing frame's, the
    // graph has rendered up to there when PlayLandingSound is called.
    await tab.addInitScript(() => {
      const announce = window.spriteDemoPresented;
      window.spriteDemoContextTimes = [];
      window.spriteDemoPresented = () => {
        announce();
        const context = window.spriteDemoSound.contexts[0];
        window.spriteDemoContextTimes.push(context ? context.currentTime : NaN);
      };
    });
    await tab.goto(server.url);
    await waitForPresents(tab, 2);
    await tab.keyboard.press('KeyA');
    await tab.waitForFunction(() => window.spriteDemoSound.contexts[0].state === 'running');
    await tab.evaluate(() => window.spriteDemoSound.ready);
    const last = presses[presses.length - 1] + LANDING_AFTER_PRESS;
    const onsets = await tab.evaluate(async ({seconds}) => {
      const sound = window.spriteDemoSound;
      const context = sound.contexts[0];
      const from = Math.ceil(context.currentTime * context.sampleRate) + 128;
      const heard = await sound.record(from, Math.round(seconds * context.sampleRate));
      // The first sample of each sound: a sample above silence after 50 ms of silence.
      const quiet = Math.round(0.05 * context.sampleRate);
      const found = [];
      let silentSince = 0;
      for (let i = 0; i < heard.left.length; ++i) {
        if (Math.abs(heard.left[i]) <= 1e-3) continue;
        if (i - silentSince >= quiet) found.push((from + i) / context.sampleRate);
        silentSince = i;
      }
      return found;
    }, {seconds: (last - 10) / 60 + 1.5});
    await waitForPresents(tab, last);
    const contextTimes = await tab.evaluate(() => window.spriteDemoContextTimes);
    await tab.close();
    const latencies = [];
    for (const press of presses) {
      const called = contextTimes[press + LANDING_AFTER_PRESS - 1];
      const onset = onsets.find((time) => time >= called);
      if (onset !== undefined) latencies.push((onset - called) * 1000);
    }
    latencies.sort((a, b) => a - b);
    return {worst: latencies[latencies.length - 1], median: latencies[Math.floor(latencies.length / 2)],
            count: latencies.length};
  } finally {
    await server.close();
  }
}

const load = () => os.loadavg()[0].toFixed(1);
const loadBefore = load();
const browser = await launch();
try {
  const size = gzippedSize();
  row('the page gzipped, without bgm.mp3 (KB)', `${(size.total / 1024).toFixed(1)} (${size.parts.join(', ')})`, 400,
      size.total <= 400 * 1024);
  const first = await firstFrameMs(browser);
  row('navigation to the first frame on the canvas, Chromium running (ms, median / worst of 5)',
      `${first.median.toFixed(0)} / ${first.worst.toFixed(0)}`, 300, first.median <= 300);
  const cpu = await measureCpu(browser);
  const points = (share) => ((share - cpu.blank) * 100).toFixed(1);
  row('renderer CPU above a blank page asking for animation frames, walking / standing (points of a core; ' +
      'the page\'s share and the blank page\'s beside it)',
      `${points(cpu.walking)} / ${points(cpu.standing)} (${(cpu.walking * 100).toFixed(1)}% / ` +
      `${(cpu.standing * 100).toFixed(1)}% over ${(cpu.blank * 100).toFixed(1)}%)`, 2,
      cpu.walking - cpu.blank <= 0.02 && cpu.standing - cpu.blank <= 0.02);
  const pace = await pacing(browser);
  row(`frame lateness p99 against the schedule over ${PACING_SECONDS} s (ms); frames missing`,
      `${pace.p99.toFixed(2)}; ${pace.missing}`, 2, pace.p99 <= 2);
  const latency = await landingLatency(browser);
  row(`PlayLandingSound to its first sample leaving the page's audio graph, worst of ${latency.count} (ms)`,
      `${latency.worst.toFixed(1)} (median ${latency.median.toFixed(1)})`, 25, latency.worst <= 25);
} finally {
  await browser.close();
}
console.log(`load average ${loadBefore} at the start, ${load()} at the end; chromium ` +
            execFileSync(process.env.SPRITE_DEMO_CHROMIUM || 'chromium', ['--version'], {encoding: 'utf8'}).trim());
console.log('| Figure | Value | Goal | Met |');
console.log('|---|---|---|---|');
for (const {figure, value, goal, met} of rows) console.log(`| ${figure} | ${value} | ${goal} | ${met} |`);
