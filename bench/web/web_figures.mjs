// The web build's figures, each beside its goal, measured in one run with
// Debian's chromium headless (playwright-core, tests/web/browser.mjs):
//   the page's size gzipped, without bgm.mp3
//   navigation to the first frame on the canvas, Chromium already running
//   the renderer process's CPU walking and standing, above a blank page that
//     only asks for animation frames, measured beside it over the same
//     seconds, and where it goes: the page before its sound starts, its sound
//     without music, and each case by thread
//   frame lateness p99 against the schedule, by performance.now at each present
//   the landing sound: the landing frame's PlayLandingSound to its first
//     sample leaving the page's audio graph, worst of the landings
// It reports; it never fails for a slow machine.
//   node bench/web/web_figures.mjs BUILD_WEB_DIR [--before OTHER_BUILD_WEB_DIR]
// With --before, the other build's page is measured turn about with this
// one's, case by case, for a change's CPU before and after it.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import {chromiumPath, launch, serve, tapSound, waitForPresents, watchPresents} from '../../tests/web/browser.mjs';

const build = path.resolve(process.argv[2] || 'build-web');
// Another web build whose page's CPU is measured turn about with this one's.
const before = process.argv[3] === '--before' && process.argv[4] ? path.resolve(process.argv[4]) : null;
const page = path.join(build, 'page');
const testPage = path.join(build, 'test-page');
const tone = path.join(build, 'tests', 'kit', 'fixtures', 'tone.mp3');
const PAGE_FILES = ['index.html', 'sprite-demo-page.js', 'sprite-demo.js', 'sprite-demo.wasm'];
const CPU_SECONDS = 10;
const CPU_TURNS = 3;
const PACING_SECONDS = 10;
const LANDINGS = 30;
const JUMP_PRESENTS = 45;        // a jump is 43 frames; X pressed again two later
const LANDING_AFTER_PRESS = 43;  // X seen after present p: the landing frame is present p + 43
const PERIOD_MS = 1000 / 60;

const rows = [];
// A figure beside its goal; one without a goal (goal and met null) tells
// where another's cost goes.
function row(figure, value, goal, met) {
  rows.push({figure, value, goal: goal === null ? '' : goal, met: met === null ? '' : met ? 'yes' : 'no'});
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

// Each thread's CPU seconds by its name (the page's main thread is
// "chromium"), live threads only: for the split of the renderer's share.
function threadCpuSeconds(pid) {
  const byName = {};
  for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      const name = fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
      const ns = Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
      byName[name] = (byName[name] || 0) + ns / 1e9;
    } catch {
      // The thread ended meanwhile.
    }
  }
  return byName;
}

// The renderer of a page just opened: of the browser's renderers, not its
// own pages' (its WebUI) nor `taken`'s, the busiest over a second. Each page
// is a browser context of its own, and so a process of its own.
async function rendererPid(browser, page, taken = []) {
  const cdp = await browser.newBrowserCDPSession();
  const {processInfo} = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  const renderers = processInfo.filter((process) => process.type === 'renderer').map((process) => process.id)
    .filter((pid) => !taken.includes(pid) && !fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--top-chrome-webui'));
  const start = renderers.map(processCpuSeconds);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1000)));
  const end = renderers.map(processCpuSeconds);
  let busiest = 0;
  for (let i = 1; i < renderers.length; ++i) if (end[i] - start[i] > end[busiest] - start[busiest]) busiest = i;
  return renderers[busiest];
}

const BLANK = `<!doctype html><html><body style="background:#000"><script>
  (function frame() { requestAnimationFrame(frame); })();
</script></body></html>`;

// What is measured of the game's page, each beside a blank page over the
// same seconds: the figure's two (a key pressed, so its sound runs, and the
// music looping), and where their cost goes: the page before any key (its
// sound held), and its sound running without music.
const CPU_CASES = [
  {name: 'walking', key: true, walk: true, music: true},
  {name: 'standing', key: true, walk: false, music: true},
  {name: 'standing, no key (the sound held)', key: false, walk: false, music: true},
  {name: 'standing, sound without music', key: true, walk: false, music: false},
];

// The game's renderer's share of a core and the blank page's, measured at
// once, with the game's split by thread.
async function cpuBesideBlank(browser, gameUrl, blankUrl, {key, walk}) {
  const blank = await browser.newPage();
  const game = await browser.newPage();
  try {
    await blank.goto(blankUrl);
    const blankPid = await rendererPid(browser, blank);
    await game.goto(gameUrl);
    await game.waitForFunction(() => document.getElementById('game').width === 640);
    // A key starts the sound as a player's would.
    if (key) await game.keyboard.press('KeyA');
    if (walk) await game.keyboard.down('ArrowRight');
    const gamePid = await rendererPid(browser, game, [blankPid]);
    const start = [processCpuSeconds(gamePid), processCpuSeconds(blankPid), threadCpuSeconds(gamePid), Date.now()];
    await game.evaluate((ms) => new Promise((resolve) => setTimeout(resolve, ms)), CPU_SECONDS * 1000);
    const seconds = (Date.now() - start[3]) / 1000;
    const threads = threadCpuSeconds(gamePid);
    const split = {};
    for (const [name, cpu] of Object.entries(threads)) split[name] = (cpu - (start[2][name] || 0)) / seconds;
    return {game: (processCpuSeconds(gamePid) - start[0]) / seconds,
            blank: (processCpuSeconds(blankPid) - start[1]) / seconds, split};
  } finally {
    await game.close();
    await blank.close();
  }
}

// Every case of CPU_CASES for each page folder of `builds` ({label: folder}),
// turn about, CPU_TURNS times: {label: {case: [{game, blank, split}]}}.
async function measureCpu(browser, builds) {
  const blankDir = fs.mkdtempSync(path.join(os.tmpdir(), 'sprite-demo-blank-'));
  fs.writeFileSync(path.join(blankDir, 'index.html'), BLANK);
  const blankServer = await serve(blankDir);
  const servers = {};
  const results = {};
  try {
    for (const [label, folder] of Object.entries(builds)) {
      servers[label] = {music: await serve(folder, {'bgm.mp3': tone}), silent: await serve(folder, {'bgm.mp3': null})};
      results[label] = {};
    }
    for (let turn = 0; turn < CPU_TURNS; ++turn) {
      for (const what of CPU_CASES) {
        for (const label of Object.keys(builds)) {
          const server = what.music ? servers[label].music : servers[label].silent;
          (results[label][what.name] = results[label][what.name] || [])
            .push(await cpuBesideBlank(browser, server.url, blankServer.url, what));
        }
      }
    }
  } finally {
    await blankServer.close();
    for (const server of Object.values(servers)) {
      await server.music.close();
      await server.silent.close();
    }
    fs.rmSync(blankDir, {recursive: true, force: true});
  }
  return results;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Points of a core above the blank page, median of the turns, with the
// game's and the blank page's shares beside them.
function aboveBlank(turns) {
  const above = median(turns.map((turn) => turn.game - turn.blank));
  return {above, text: `${(above * 100).toFixed(1)} (${(median(turns.map((turn) => turn.game)) * 100).toFixed(1)}% ` +
                       `over ${(median(turns.map((turn) => turn.blank)) * 100).toFixed(1)}%)`};
}

// The game's renderer by thread: the page's main thread, the AudioWorklet's,
// the audio device's, the compositor's, and the rest; medians of the turns.
function threadSplit(turns) {
  const groups = {'main thread': ['chromium'], 'AudioWorklet': ['Realtime AudioW'], 'audio device': ['AudioOutputDevi'],
                  'compositor': ['Compositor']};
  const parts = [];
  let named = 0;
  for (const [group, names] of Object.entries(groups)) {
    const share = median(turns.map((turn) => names.reduce((sum, name) => sum + (turn.split[name] || 0), 0)));
    named += share;
    if (share > 0) parts.push(`${group} ${(share * 100).toFixed(1)}`);
  }
  const all = median(turns.map((turn) => Object.values(turn.split).reduce((a, b) => a + b, 0)));
  parts.push(`the rest ${(Math.max(0, all - named) * 100).toFixed(1)}`);
  return parts.join(', ');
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
  return {median: median(times), worst: Math.max(...times)};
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
  const builds = {after: page};
  if (before) builds.before = path.join(before, 'page');
  const cpu = await measureCpu(browser, builds);
  const walking = aboveBlank(cpu.after.walking);
  const standing = aboveBlank(cpu.after.standing);
  row('renderer CPU above a blank page asking for animation frames, measured beside it, walking / standing, ' +
      `music looping (points of a core, median of ${CPU_TURNS}; the page's share over the blank page's)`,
      `${walking.text} / ${standing.text}`, 2, walking.above <= 0.02 && standing.above <= 0.02);
  for (const what of CPU_CASES.slice(2)) {
    row(`where it goes: renderer CPU above the blank page, ${what.name}`, aboveBlank(cpu.after[what.name]).text, null, null);
  }
  for (const what of CPU_CASES) {
    row(`where it goes: the renderer's share by thread, ${what.name} (% of a core)`, threadSplit(cpu.after[what.name]),
        null, null);
  }
  if (before) {
    for (const what of CPU_CASES) {
      row(`the build of ${before}: renderer CPU above the blank page, ${what.name}`,
          aboveBlank(cpu.before[what.name]).text, null, null);
    }
  }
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
            execFileSync(chromiumPath(), ['--version'], {encoding: 'utf8'}).trim());
console.log('| Figure | Value | Goal | Met |');
console.log('|---|---|---|---|');
for (const {figure, value, goal, met} of rows) console.log(`| ${figure} | ${value} | ${goal} | ${met} |`);
