// Benchmark (not a test): how much Chromium's heap grows over 10,000 frames of a trail drawn as a
// ribbon, 64 particles drawn as points, 160 confetti and three banners written on the picture, after
// a warm-up. The pools are fixed, so the target is under 64 KB.
//   tools/in-root node tests/engines/browser/bench_moments_heap.cjs
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, connect, finisher } = require('../../support/devtools.cjs');
const { engineFile } = require('../../support/engines.cjs');

const served = fs.mkdtempSync(path.join(os.tmpdir(), 'moments-heap-'));
fs.copyFileSync(engineFile('mur3d.js'), path.join(served, 'mur3d.js'));
fs.writeFileSync(path.join(served, 'index.html'), `<!doctype html><canvas id="c" width="320" height="180"></canvas>
<script src="mur3d.js"></script><script>
const { GL, Mesh, UI, Trail, Particles, Confetti, Banners, Emblem } = Mur3D;
const g = new GL(document.getElementById('c'), { antialias: false });
const trail = new Trail(), parts = new Particles(64), conf = new Confetti(160), banners = new Banners();
const star = new Emblem([[0, 1, -1, -1, 1, -1]]);
const fx = new Mesh(2048), fxH = g.upload(fx, true), dots = new Mesh(64), dotsH = g.upload(dots, true), ui = new UI();
let f = 0;
window.frames = function (n) {
  for (let k = 0; k < n; k++, f++) {
    const t = f / 60;
    trail.step(1 / 60, Math.sin(t) * 10, Math.cos(t) * 10, 1);
    if (f % 20 === 0) parts.emit(0, 0, 0, 8, 3);
    parts.step(1 / 60);
    if (f % 120 === 0) conf.burst(160, 170, 40, 400, [0xff4060, 0x40c0ff, 0xffe040]);
    conf.step(1 / 60);
    if (!banners.busy()) { banners.push({ title: 'lap', text: 'best', emblem: star }); banners.push({ title: 'two' }); banners.push({ title: 'three' }); }
    banners.step(1 / 60);
    g.begin(0, 5, 12, 0, 0, 0, 1, 0.5, 100);
    fx.reset();
    trail.ribbon(fx, 0.05, 0xffc080, 0.3, 0.02, 255, true);
    g.fx(fxH, fx, 0);
    parts.points(dots, 0xffffff);
    g.update(dotsH, dots);
    g.glow(dotsH, null, 1, 1, 1, 1, 'add', 0.2);
    ui.begin(320, 180);
    conf.draw(ui);
    banners.draw(ui, 320, 180, 1, 0.1);
    ui.show(g);
  }
  return f;
};
</script>`);
const browser = launch('moments-heap-');
const { profile } = browser;
const finish = finisher(browser, [served]);

(async function () {
  const send = await connect(profile);
  await send('Page.enable');
  await send('HeapProfiler.enable');
  await send('Page.navigate', { url: 'file://' + path.join(served, 'index.html') });
  for (let i = 0; i < 100; i++) {
    await new Promise((r) => setTimeout(r, 100));
    const r = await send('Runtime.evaluate', { expression: 'typeof window.frames === "function"', returnByValue: true });
    if (r.result && r.result.value) break;
  }
  const run = (n) => send('Runtime.evaluate', { expression: 'frames(' + n + ')', returnByValue: true });
  const used = async () => {
    await send('HeapProfiler.collectGarbage');
    await send('HeapProfiler.collectGarbage');
    return (await send('Runtime.getHeapUsage')).usedSize;
  };
  await run(2000);
  const before = await used();
  for (let k = 0; k < 10; k++) await run(1000);
  const after = await used();
  finish(0, '10,000 frames after 2,000 of warm-up: the heap grew by ' + ((after - before) / 1024).toFixed(1) +
    ' KB (' + before + ' to ' + after + ' bytes used)');
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
