// The probe's families, the plans, the ladders and the governor's decisions, with a fake clock.
const M = window.Mur3D;

Check.test('families from renderer texts', function () {
  const cases = [
    ['', 'none'], ['   ', 'none'], ['llvmpipe (LLVM 19.1.7, 256 bits)', 'software'],
    ['ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)', 'software'],
    ['Microsoft Basic Render Driver', 'software'], ['VC4 V3D 2.1', 'pi3'], ['V3D 4.2', 'pi4'],
    ['V3D 7.1', 'pi5'], ['Mali-G52 MC2', 'mobile'], ['Adreno (TM) 640', 'mobile'],
    ['NVIDIA GeForce RTX 3060', 'desktop'],
  ];
  for (const [text, want] of cases) Check.eq(M.family(text), want, text);
  Check.eq(M.family('Mali-T860', 'ARM'), 'mobile', 'renderer and vendor joined');
  Check.eq(M.NAMES.pi4, 'Raspberry Pi 4 class (VideoCore VI)');
});

Check.test('a browser without WebGL', function () {
  // The document's canvases, the harness's or the page host's, give no WebGL context for a while.
  const make = document.createElement;
  document.createElement = function (tag) {
    const c = make.call(document, tag), get = c.getContext;
    c.getContext = function (kind, options) { return /webgl/.test(kind) ? null : get.call(c, kind, options); };
    return c;
  };
  let p;
  try { p = M.probe(); } finally { document.createElement = make; }
  Check.eq([p.webgl1, p.family, p.name], [false, 'none', 'no WebGL']);
  Check.eq(M.plan(p, null), { mode: 'flat', rung: 1, top: 5, why: 'no WebGL in this browser' });
});

Check.test('plans by family and test', function () {
  const gpu = (family, extra) => Object.assign({ webgl1: true, software: family === 'software', family: family, renderer: 'R' }, extra || {});
  const test = (cpu, draws, fill) => ({ cpu: cpu, draws: draws, fill: fill, hz: 60, ms: 2000 });
  const cases = [
    [gpu('pi3'), test(30, 1000, 60), { mode: 'gl', rung: 4, top: 5, why: 'a Pi 3\'s GPU' }],
    [gpu('pi4'), null, { mode: 'gl', rung: 6, top: 7, why: 'a Pi 4\'s GPU' }],
    [gpu('pi5'), test(10, 4, 4), { mode: 'gl', rung: 2, top: 8, why: 'a Pi 5\'s GPU, slow in the test' }],
    [gpu('desktop'), test(5, 600, 20), { mode: 'gl', rung: 8, top: 8, why: 'a desktop GPU, strong in the test' }],
    [gpu('mobile'), test(5, 300, 8), { mode: 'gl', rung: 7, top: 8, why: 'a mobile GPU, good in the test' }],
    [gpu('desktop'), test(5, 20, 8), { mode: 'gl', rung: 3, top: 8, why: 'a desktop GPU, modest in the test' }],
    [gpu('software'), test(50, 128, 8), { mode: 'gl', rung: 3, top: 5, why: 'fast software WebGL' }],
    [gpu('software'), test(50, null, null), { mode: 'flat', rung: 2, top: 5, why: 'WebGL here is software (R)' }],
    [gpu('software', { renderer: '' }), test(10, 100, 8), { mode: 'flat', rung: 4, top: 5, why: 'WebGL here is software (no GPU)' }],
  ];
  for (const [p, t, want] of cases) Check.eq(M.plan(p, t), want, p.family);
  // The 2D start rung follows the script time alone.
  const none = { webgl1: false };
  Check.eq([19, 44, 89, 159, 200].map((cpu) => M.plan(none, test(cpu, null, null)).rung), [4, 3, 2, 1, 0]);
});

Check.test('the software renderer plan', function () {
  const p = { webgl1: true, software: false, family: 'desktop', cores: 8 };
  Check.eq(M.helpersFor(p), 3);
  Check.eq(M.helpersFor({ cores: 4 }), 2);
  Check.eq(M.helpersFor({ cores: 2 }), 0);
  Check.eq(M.planRay(p, { cpu: 17 }), {
    mode: 'ray', rung: 9, top: 9, why: 'the processor draws it (script 17 ms, 3 helpers on other cores); the GPU adds the glow',
    fx: true, helpers: 3, show: 1080,
  });
  const pi3 = M.planRay({ webgl1: true, family: 'pi3', cores: 4 }, { cpu: 10 });
  Check.eq([pi3.rung, pi3.top, pi3.show], [4, 6, 360]);
  const soft = M.planRay({ webgl1: true, software: true, family: 'software', cores: 1 }, null);
  Check.eq([soft.rung, soft.top, soft.fx, soft.show, soft.why], [6, 8, false, 360, 'the processor draws it (script 100 ms)']);
  Check.eq(M.planRay(p, { cpu: 17 }, 0).rung, 8, 'no helpers: the script time as it is');
  Check.eq(M.heldRay(0, 0), null);
  Check.eq(M.heldRay(200, 60), [{ h: 200, fps: 60, glow: 0 }]);
  const all = M.heldRay(0, 30);
  Check.eq(all.map((r) => r.h), [108, 120, 135, 150, 180, 216, 270, 360]);
  Check.eq(all.map((r) => r.glow).join(''), '00000111');
  Check.eq(M.heldRay(270, 0).map((r) => r.fps), [30, 60]);
});

Check.test('ladders, the 40 rung and signatures', function () {
  Check.eq(M.LADDER.gl.length, 9);
  Check.eq(M.LADDER.gl[4], { h: 360, far: 560, fps: 60, look: 0, mirror: 2, waves: 0, sun: 1, detail: 0.6, wakes: 4 });
  Check.eq(M.LADDER.flat[3], { h: 160, far: 200, fps: 60, detail: 0.7 });
  Check.eq(M.ladderSig(M.LADDER.ray), '108@30 135@30 108@60 120@60 135@60 150@60 180@60 216@60 270@60 360@60');
  Check.eq(M.ladderSig([{ name: 'big', fps: 60 }]), 'big@60');
  Check.eq([60, 80, 119, 120, 121.3, 144, 160, 240].map(M.fortyOn), [false, true, true, true, false, false, true, true]);
  const g = M.withForty(M.LADDER.gl, 120);
  Check.eq([g.length, g.forty, g[2].h, g[2].fps], [10, 2, 360, 40]);
  Check.ok(M.ladderSig(g).indexOf('216@30 360@30 360@40 216@60') === 0, M.ladderSig(g));
  Check.ok(M.withForty(M.LADDER.gl, 60) === M.LADDER.gl && M.withForty(M.LADDER.gl, 144) === M.LADDER.gl);
  Check.ok(M.withForty(g, 120) === g, 'a ladder with a 40 rung stays');
  const flat = M.withForty(M.LADDER.flat, 120);
  Check.eq([flat.forty, flat[3].fps, flat[3].h], [3, 40, 160]);
  Check.ok(M.withForty([{ h: 1, fps: 60 }], 120).forty === undefined, 'no 30 rung: unchanged');
});

Check.test('rows and the line', function () {
  const p = {
    webgl1: true, webgl2: false, renderer: 'V3D 4.2', vendor: 'Broadcom', family: 'pi4', maxTex: 4096,
    derivatives: true, highp: true, cores: 4, memory: 2, arch: 'arm64', chrome: '120', caveat: false, software: false,
  };
  const t = { cpu: 60.5, draws: 64, fill: 4, hz: 60, ms: 2140 };
  const pl = M.plan(p, t);
  Check.eq(M.rows(p, t, pl), [
    ['GPU', 'V3D 4.2'], ['Made by', 'Broadcom'], ['What it is', 'Raspberry Pi 4 class (VideoCore VI)'],
    ['WebGL', '1 yes \u00b7 2 no \u00b7 max texture 4096 \u00b7 derivatives \u00b7 highp'],
    ['Processor', '4 cores \u00b7 2 GB (as the browser rounds it) \u00b7 arm64 \u00b7 Chromium 120'],
    ['Test', '64 draws and 4 screens of fill at 60 fps \u00b7 script 60.5 ms \u00b7 screen 60 Hz \u00b7 2.1 s'],
    ['Chose', '3D, rung 6 of 8 (up to 7): a Pi 4\'s GPU'],
  ]);
  Check.eq(M.line(p, t, pl), 'V3D 4.2 | WebGL1 yes WebGL2 no | 4 cores 2 GB | draws 64 fill 4 | cpu 60.5 ms 60 Hz | 3D rung 6/7');
  const none = { webgl1: false, webgl2: false, family: 'none', caveat: false, software: false };
  const r = M.rows(none, null, null);
  Check.eq([r[0][1], r[3][1], r[4][1], r[5][1], r[6][1]], ['\u2013', '1 no \u00b7 2 no', '? cores \u00b7 memory not said', 'not run yet', '\u2013']);
  Check.eq(M.rows(none, { cpu: 12, draws: null, fill: null, hz: 60, ms: 30 }, M.plan(none, null))[5][1],
    'no GPU to test \u00b7 script 12 ms \u00b7 screen 60 Hz \u00b7 0.0 s');
  Check.eq(M.line(none, null, null), 'no WebGL | WebGL1 no WebGL2 no | ? cores ? GB | draws \u2013 fill \u2013 | cpu \u2013 ms \u2013 Hz | ');
});

// Refreshes of a 60 Hz screen from `from` for ms; skip(i) leaves refresh i out (a late frame),
// each drawn frame reports `work` ms. Gives the number of frames drawn.
function refreshes(gov, from, ms, work, skip) {
  let drawn = 0;
  for (let i = 0, t = from; t < from + ms; i++, t = from + i * 1000 / 60) {
    if (skip && skip(i)) continue;
    if (gov.tick(t)) { drawn++; gov.work(work || 0); }
  }
  return drawn;
}

Check.test('the governor draws on the rung\'s beat', function () {
  const g60 = new M.Governor(M.LADDER.gl, 5, 8, null);
  Check.eq(refreshes(g60, 1000, 1000), 60);
  refreshes(g60, 2000, 100);
  const g30 = new M.Governor(M.LADDER.gl, 1, 8, null);
  Check.eq(refreshes(g30, 1000, 1000), 30);
  Check.eq(g30.per, 2);
  // 40 frames a second on a 120 Hz screen: every third refresh.
  const g40 = new M.Governor(M.withForty(M.LADDER.gl, 120), 2, 9, null);
  g40.ref = 1000 / 120;
  let n = 0;
  for (let i = 0; i < 120; i++) if (g40.tick(1000 + i * 1000 / 120)) n++;
  Check.eq([g40.per, n], [3, 40]);
  Check.ok(Math.abs(g60.fps - 60) <= 1, 'fps ' + g60.fps);
});

Check.test('the governor steps down on late frames', function () {
  const changes = [];
  const g = new M.Governor(M.LADDER.gl, 5, 8, (r, why) => changes.push([r, why]));
  refreshes(g, 1000, 2100, 2, (i) => i % 6 === 5);
  Check.eq(g.rung, 4);
  Check.ok(/^late \d+%$/.test(changes[0][1]), changes[0][1]);
  Check.ok(/^\d+\.\ds 5\u21924 \(late \d+%\)$/.test(g.log[0]), g.log[0]);
  // The game's own work fills the frame: straight down to the highest 30 rung.
  const busy = new M.Governor(M.LADDER.gl, 5, 8, null);
  refreshes(busy, 1000, 2100, 15, (i) => i % 6 === 5);
  Check.eq(busy.rung, 1);
  Check.ok(/, busy 15 ms\)$/.test(busy.log[0]), busy.log[0]);
  // Locked: nothing changes.
  const locked = new M.Governor(M.LADDER.gl, 5, 8, null);
  locked.lock = true;
  refreshes(locked, 1000, 6000, 15, (i) => i % 3 === 2);
  Check.eq([locked.rung, locked.log.length], [5, 0]);
});

Check.test('the governor climbs after calm and never back to a rung that ran late', function () {
  const g = new M.Governor(M.LADDER.gl, 5, 8, null);
  refreshes(g, 1000, 6100, 2);
  Check.eq(g.rung, 6);
  Check.ok(/5\u21926 \(room to spare\)$/.test(g.log[0]), g.log[0]);
  // Late right after the climb: back down, and the top goes below the rung it left.
  refreshes(g, 7100, 3300, 2, (i) => i % 5 === 4);
  Check.eq([g.rung, g.top], [5, 5]);
  refreshes(g, 10400, 12000, 2);
  Check.eq(g.rung, 5, 'no climb above the new top');
  // No climb past the top.
  const top = new M.Governor(M.LADDER.gl, 3, 3, null);
  refreshes(top, 1000, 8000, 1);
  Check.eq(top.rung, 3);
});

Check.test('the governor holds, resets on long gaps and counts how it ran', function () {
  const g = new M.Governor(M.LADDER.gl, 5, 8, null);
  g.tick(1000);
  g.hold(3000);
  refreshes(g, 1001, 2900, 2, (i) => i % 3 === 2);
  Check.eq([g.rung, g.log.length, g.ran.frames], [5, 0, 1], 'no judging or counting while held');
  const h = new M.Governor(M.LADDER.gl, 5, 8, null);
  refreshes(h, 1000, 1000, 4);
  h.tick(2600);
  Check.eq(h.wait, 3400, 'a gap over 400 ms settles again');
  Check.eq([h.ran.frames, h.ran.late], [60, 0]);
  Check.ok(Math.abs(h.ran.secs - 1) < 0.01 && h.ran.work === 4, JSON.stringify(h.ran));
  h.miss(3);
  Check.eq(h.ran.late, 0, 'no misses counted while settling');
  // The refresh interval is learned.
  const r = new M.Governor(M.LADDER.gl, 5, 8, null);
  for (let i = 0; i < 400; i++) r.tick(1000 + i * 1000 / 75);
  Check.ok(Math.abs(r.ref - 1000 / 75) < 0.2, 'ref ' + r.ref);
  Check.eq(r.set(99, 'test', 9000), undefined);
  Check.eq(r.rung, 8, 'set clamps to the ladder');
});

Check.test('whole steps and whole sizes', function () {
  const DT = 1 / 60;
  const steps = (acc, dt) => Array.from(M.wholeSteps(acc, dt, DT, 6));
  Check.eq(steps(0, DT)[0], 1);
  const forty = steps(0, 0.04);
  Check.eq(forty[0], 2);
  Check.near(forty[1], 0.04 - 2 * DT, 1e-9);
  Check.eq(steps(0, 0.2), [6, 0]);
  Check.eq(steps(0.001, 1 / 59.94)[0], 1, 'a 59.94 Hz frame is one step');
  Check.near(steps(0.001, 1 / 59.94)[1], 0.001 - 0.05 * DT, 1e-12);
  Check.eq(steps(0.0005, 1 / 60.32), [1, 0], 'the carried time lets go a twentieth of a step');
  // 50 Hz runs at real time: 50 frames make 60 steps.
  let acc = 0, total = 0;
  for (let i = 0; i < 50; i++) { const s = M.wholeSteps(acc, 0.02, DT, 6); total += s[0]; acc = s[1]; }
  Check.eq(total, 60);
  Check.ok(M.wholeSteps(0, DT, DT, 6) === M.wholeSteps(0, DT, DT, 6), 'one shared array');
  Check.eq(M.wholeSize(1080, 360), [360, 3]);
  Check.eq(M.wholeSize(720, 540), [720, 1]);
  Check.eq(M.wholeSize(1080, 0), [1, 1080]);
});
