// The 2D canvas's calls over a whole 1280 x 720 canvas (tests/host/canvas_calls.js) in the page
// host and in headless Chromium's software canvas (--disable-gpu), in turns on the same machine,
// in nanoseconds a pixel: each figure is the best of the rounds' fastest batches (the machine is
// shared; a busy moment slows a batch, never speeds one). Then the frame fixture
// (fixtures/canvas_frame, each mix of its hash): the page host's work a frame and its drawing alone
// (bench_canvas_frame), beside Chromium's drawing of the same frames with a flushing read after each.
//   tools/in-root node tests/js/canvas_calls.cjs [rounds] [build folder]
// Chromium's take is a getImageData of the whole canvas: the picture read back un-premultiplied,
// the nearest thing a page can ask of it to the page host's straight copy for the renderer.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { launch, connect, finisher } = require('../support/devtools.cjs');
const { serve } = require('../support/serve_folder.cjs');

const top = path.resolve(__dirname, '..', '..');
const rounds = Math.max(1, +process.argv[2] || 2);
const build = path.resolve(top, process.argv[3] || 'build');
const calls = fs.readFileSync(path.join(top, 'tests', 'host', 'canvas_calls.js'), 'utf8');

const MIXES = ['fixture', 'other', 'layers', 'paths', 'small', 'boxes', 'sprites', 'turned', 'pictures', 'game'];

function inHost() {
  const out = execFileSync(path.join(build, 'tests', 'js', 'bench_canvas'),
    ['tests/host/canvas_calls.js', 'tests/host/canvas_calls_host.js'], { cwd: top, encoding: 'utf8' });
  return JSON.parse(out.trim().split('\n').pop());
}

// Each mix's page work and drawing alone, in ms, from bench_canvas_frame's lines.
function framesInHost() {
  const out = execFileSync(path.join(build, 'tests', 'js', 'bench_canvas_frame'), ['300', ...MIXES], { cwd: top, encoding: 'utf8' });
  const got = new Map();
  for (const m of out.matchAll(/^(\w+): .* page work ([\d.]+) ms a frame median.* the drawing alone ([\d.]+) ms/gm)) {
    got.set(m[1], { work: +m[2], drawing: +m[3] });
  }
  return got;
}

// The median time of a frame drawn and read back, over 300 frames of a 60 Hz clock.
const framesInBrowser = `(() => {
  const g = document.getElementById('c').getContext('2d'), times = [];
  for (let t = 1; t <= 320; t++) {
    const t0 = performance.now();
    FrameDraw(1000 + t * 1000 / 60);
    g.getImageData(0, 0, 1, 1);
    if (t > 20) times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[times.length >> 1];
})()`;

const inBrowser = `${calls}
JSON.stringify(CanvasCalls.run((w, h) => {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c;
}, () => performance.now(), 1.5, (c) => c.getContext('2d').getImageData(0, 0, c.width, c.height)));`;

const median = (v) => (v.length ? v.slice().sort((a, b) => a - b)[v.length >> 1] : NaN);

// An empty page served cross-origin isolated: its clock then counts in microseconds, not in
// tenths of a millisecond.
const served = fs.mkdtempSync(path.join(os.tmpdir(), 'canvas-calls-page-'));
fs.writeFileSync(path.join(served, 'index.html'), '<!doctype html><title>calls</title>');
fs.cpSync(path.join(top, 'tests', 'fixtures', 'canvas_frame'), served, { recursive: true });
fs.copyFileSync(path.join(build, 'engines', 'mur3d.js'), path.join(served, 'mur3d.js'));
const ISOLATED = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };

const browser = launch('canvas-calls-', ['--disable-gpu']);
const finish = finisher(browser, [served], process.stdout);
setTimeout(() => finish(1, 'FAIL no figures in 20 minutes'), 20 * 60 * 1000);

(async function () {
  const server = await serve(served, ISOLATED);
  const send = await connect(browser.profile);
  await send('Page.enable');
  const open = async (page, ready) => {
    await send('Page.navigate', { url: `http://127.0.0.1:${server.address().port}/${page}` });
    for (let i = 0; i < 100; i++) {
      const r = await send('Runtime.evaluate', { expression: `self.crossOriginIsolated && document.readyState === 'complete' && ${ready}`, returnByValue: true });
      if (r.result && r.result.value === true) return;
      await new Promise((done) => setTimeout(done, 100));
    }
    throw new Error(page + ' did not open cross-origin isolated');
  };
  const evaluate = async (expression) => {
    const got = await send('Runtime.evaluate', { expression, returnByValue: true });
    if (!got.result || got.result.value === undefined) throw new Error(JSON.stringify(got));
    return got.result.value;
  };
  const host = new Map(), chromium = new Map(), names = [];
  const keep = (into, results) => {
    for (const r of results) {
      if (!into.has(r.name)) into.set(r.name, []);
      into.get(r.name).push(r.ns);
      if (!names.includes(r.name)) names.push(r.name);
    }
  };
  const frames = new Map(MIXES.map((mix) => [mix, { work: [], drawing: [], chromium: [] }]));
  for (let round = 0; round < rounds; round++) {
    keep(host, inHost());
    await open('index.html', 'true');
    keep(chromium, JSON.parse(await evaluate(inBrowser)));
    for (const [mix, f] of framesInHost()) {
      frames.get(mix).work.push(f.work);
      frames.get(mix).drawing.push(f.drawing);
    }
    for (const mix of MIXES) {
      await open('full/index.html#mix=' + mix, "typeof FrameDraw === 'function'");
      frames.get(mix).chromium.push(await evaluate(framesInBrowser));
    }
  }
  const lines = ['| call (1280 × 720) | page host ns/px | Chromium ns/px | ratio |', '|---|---|---|---|'];
  for (const name of names) {
    const a = Math.min(...(host.get(name) || [NaN])), b = Math.min(...(chromium.get(name) || [NaN]));
    lines.push(`| ${name} | ${a.toFixed(3)} | ${b.toFixed(3)} | ${(a / b).toFixed(2)} |`);
  }
  lines.push('', '| frame (fixtures/canvas_frame) | page host: page work ms | drawing alone ms | Chromium: drawing and a read ms |',
    '|---|---|---|---|');
  for (const [mix, f] of frames) {
    lines.push(`| ${mix} | ${median(f.work).toFixed(2)} | ${median(f.drawing).toFixed(2)} | ${median(f.chromium).toFixed(2)} |`);
  }
  server.close();
  finish(0, lines.join('\n'));
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
