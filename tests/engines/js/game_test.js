// The game object in the page's own document and window (host/page.js), ticked by a fake clock:
// the start, the renderer chosen, the loop's fixed steps, TumbleStats, kept tuning, lost WebGL.
const M3 = window.Mur3D;
const SOFTWARE = { renderer: 'llvmpipe (LLVM 19.1.7, 256 bits)', vendor: 'Mesa', caveat: false };
const DESKTOP = { renderer: 'NVIDIA GeForce RTX 3060/PCIe/SSE2', vendor: 'NVIDIA Corporation', caveat: false };

// A new page: no frames or timers of an earlier game left, the given hash and GPU.
function fresh(hash, gpu) {
  KRHost.clock.frames = [];
  KRHost.clock.timers = [];
  Env.kept = {};
  Env.lines = [];
  KR.hash = hash || '';
  Env.gpu = gpu === undefined ? SOFTWARE : gpu;
  document.body.innerHTML = '';
  KRHost.page(Env.page3d);
}

// The new-game 3D page's game, counting its steps and frames; o adds to or replaces its options.
function makeGame(o) {
  const $ = (id) => document.getElementById(id), cam = M3.camera();
  const c = { updates: 0, draws: 0, rungs: [] };
  let block = null, sprite = null;
  const E = M3.game(Object.assign({
    id: 'g', view: $('view'), gl: $('gl'), flat: $('flat'), fps: $('fps'),
    loading: { el: $('loading'), bar: $('loadbar'), text: $('loadtext') },
    prepare(E) {
      const b = new M3.Mesh();
      b.box(0, 0, 0, 1, 1, 1, 0x39ff88);
      if (E.mode === 'gl') block = E.g3.upload(b);
      else sprite = M3.bake(b, { ppu: 24 });
    },
    rung(E, r) { c.rungs.push(r); },
    update() { c.updates++; },
    draw() {
      c.draws++;
      cam.x = 0; cam.y = 6; cam.z = 10; cam.tx = 0; cam.ty = 0.5; cam.tz = 0;
      M3.begin(E, cam);
      if (E.mode === 'gl') E.g3.lit(block, null, 1, 1, 1, 0);
      else { E.flat.sprite(sprite, 0, 0, 0, 1 / 24, 1); E.flat.flush(); }
      E.ui.begin(320, 180);
      E.ui.text('HI', 8, 8, 2);
    },
  }, o || {}));
  E.counts = c;
  return E;
}

Check.test('with #gl on a machine without a GPU: WebGL at rung 1, the plan still 2D', function () {
  fresh('gl');
  const E = makeGame();
  Check.eq(TumbleStats.tier, null, 'no tier before ready');
  E.start();
  Env.advance(200);
  Check.ok(TumbleStats.ready, 'ready');
  const c = E.counts, u0 = c.updates, d0 = c.draws;
  Env.advance(1000);
  // The same texts the browser check (browser/game.js) reads from Chromium's real WebGL.
  Check.eq(TumbleStats.tier, '3D rung 1 of 8');
  Check.eq([E.plan.mode, E.plan.rung, E.plan.top], ['flat', 4, 5], 'the script loop takes no time on a fake clock');
  Check.eq(E.plan.why, 'WebGL here is software (llvmpipe (LLVM 19.1.7, 256 bits))');
  Check.eq(M3.line(E.probe, E.bench, E.plan),
    'llvmpipe (LLVM 19.1.7, 256 bits) | WebGL1 yes WebGL2 no software | 4 cores 8 GB | draws \u2013 fill \u2013 | cpu 0 ms 60 Hz | 2D rung 4/5');
  Check.eq([c.draws - d0, c.updates - u0], [30, 60], '30 frames a second, two fixed steps each');
  Check.eq([E.g3.canvas.width, E.g3.canvas.height, E.div], [640, 360, 2]);
  Check.eq(E.g3.canvas.style.imageRendering, 'pixelated');
  Check.ok(!document.getElementById('gl').classList.contains('hidden') && document.getElementById('flat').classList.contains('hidden'));
  Check.ok(document.getElementById('loading').classList.contains('hidden'), 'the loading screen goes');
  Check.ok(callsNamed(E.g3.gl.log, 'drawArrays').length > 60, 'frames were drawn');
  Check.ok(TumbleStats.fps >= 29 && TumbleStats.fps <= 31, 'fps ' + TumbleStats.fps);
  Check.eq(TumbleStats.workMs, 0);
  Check.throws(() => { 'use strict'; TumbleStats.tier = 'x'; });
  const kept = JSON.parse(Env.kept['g:tune']);
  Check.eq([kept.key, kept.mode, kept.rung, kept.top, kept.lad], [E.probe.key, 'gl', 1, 8, M3.ladderSig(M3.LADDER.gl)]);
  Check.eq(Env.lines, [], 'nothing said on the console');
});

Check.test('without a hash a machine without a GPU draws in 2D', function () {
  fresh('');
  const E = makeGame();
  E.start();
  Env.advance(1500);
  Check.eq([E.mode, TumbleStats.tier], ['flat', '2D rung 4 of 5']);
  // Rung 4 wants 200 lines; 720 device lines hold 180 whole, four screen pixels each.
  Check.eq([E.flat.w, E.flat.h, E.div, E.flat.canvas.style.imageRendering], [320, 180, 4, 'pixelated']);
  Check.ok(E.flat.ctx.calls.some((x) => x[0] === 'putImageData'), 'the ground and sky are put on the canvas');
  Check.ok(E.flat.ctx.calls.some((x) => x[0] === 'drawImage'), 'the sprite and the writing are drawn');
  Check.ok(document.getElementById('gl').classList.contains('hidden'));
});

Check.test('hash options: a held rung, 2D forced over a real GPU, and the frame counter', function () {
  fresh('gl&rung=3&fps', SOFTWARE);
  const E = makeGame();
  E.start();
  Env.advance(9000);
  Check.eq([TumbleStats.tier, E.gov.lock, E.gov.log.length], ['3D rung 3 of 8', true, 0]);
  Check.ok(!Env.kept['g:tune'] || JSON.parse(Env.kept['g:tune']).rung === undefined, 'a held rung is not kept');
  const fps = document.getElementById('fps');
  Check.ok(!fps.classList.contains('hidden'), 'the counter shows');
  Check.ok(/^60 fps \u00b7 3D rung 3 \u00b7 427\u00d7240 \u00b7 \d+ draws \d+ tris\nwork 0\.0 ms$/.test(fps.textContent), fps.textContent);
  fresh('flat', DESKTOP);
  const F = makeGame();
  F.start();
  Env.advance(500);
  Check.eq(F.mode, 'flat');
  Check.eq(F.bench.draws, null, 'no GPU test when 2D is forced');
});

Check.test('a desktop GPU is tested with WebGL and starts high', function () {
  fresh('', DESKTOP);
  const E = makeGame();
  E.start();
  Check.eq(document.getElementById('loadtext').textContent, 'Tuning to this box\u2026');
  Env.advance(4000);
  Check.eq([E.bench.draws, E.bench.fill, E.bench.hz], [512, 32, 60]);
  Check.eq([E.plan.rung, E.plan.top, E.plan.why], [8, 8, 'a desktop GPU, strong in the test']);
  Check.eq(TumbleStats.tier, '3D rung 8 of 8');
  Check.ok(E.g3.gl.options.antialias, 'antialiased on a desktop GPU');
  Check.eq([E.g3.canvas.width, E.g3.canvas.height], [1280, 720], 'capped at the box');
  // The kept result skips the test next time.
  const kept = Env.kept['g:tune'];
  fresh('', DESKTOP);
  Env.kept['g:tune'] = kept;
  const K = makeGame();
  K.start();
  Env.advance(200);
  Check.ok(K.ready && K.bench.draws === 512, 'ready without testing again');
});

Check.test('a kept rung counts only on the ladder it was kept with', function () {
  const probe = (() => { fresh('', DESKTOP); return M3.probe(); })();
  const bench = { cpu: 10, draws: 600, fill: 20, hz: 60, ms: 2000 };
  for (const [lad, want] of [[M3.ladderSig(M3.LADDER.gl), 5], ['216@30 360@30 360@40 216@60', 8]]) {
    fresh('', DESKTOP);
    Env.kept['g:tune'] = JSON.stringify({ key: probe.key, bench: bench, mode: 'gl', rung: 5, top: 6, lad: lad });
    const E = makeGame();
    E.start();
    Env.advance(300);
    Check.eq(E.gov.rung, want, lad);
  }
});

Check.test('a frame that draws nothing holds the governor and shows no list', function () {
  fresh('gl');
  let drawing = true;
  const E = makeGame({ draw() { return drawing ? undefined : false; } });
  E.start();
  Env.advance(500);
  const shown = callsNamed(E.g3.gl.log, 'drawArrays').length;
  drawing = false;
  Env.advance(100);
  Check.ok(E.gov.wait >= Env.now - 100 + 400 - 34, 'held ' + E.gov.wait + ' at ' + Env.now);
  Check.eq(callsNamed(E.g3.gl.log, 'drawArrays').length, shown, 'the last picture stays');
});

Check.test('paused steps, and a draw that throws in WebGL goes to 2D', function () {
  fresh('gl');
  let paused = false, boom = false;
  const E = makeGame({ paused: () => paused });
  const draw = E.o.draw;
  E.o.draw = function (now, dt) { if (boom) throw new Error('boom'); return draw(now, dt); };
  E.start();
  Env.advance(500);
  paused = true;
  const u = E.counts.updates;
  Env.advance(500);
  Check.eq(E.counts.updates, u, 'no steps while paused');
  boom = true;
  Env.advance(50);
  boom = false;
  Check.eq([E.mode, E.broken, E.plan.why, TumbleStats.tier], ['flat', true, 'WebGL stopped', '2D rung 2 of 5']);
  Check.ok(Env.lines.some((l) => l[0] === 'warn' && l[1].indexOf('WebGL failed; drawing in 2D') === 0), JSON.stringify(Env.lines));
  Env.advance(500);
  Check.ok(E.flat.ctx.calls.some((x) => x[0] === 'putImageData'), 'drawing goes on in 2D');
});

Check.test('rows and the report of how it ran', function () {
  fresh('gl');
  const E = makeGame();
  E.start();
  Env.advance(4000);
  const rows = E.rows();
  Check.eq(rows.map((r) => r[0]), ['GPU', 'Made by', 'What it is', 'WebGL', 'Processor', 'Test', 'Chose', 'Now', 'Changes', 'Screen', 'In one line']);
  Check.ok(/^3D, rung 1 \(top 8\): 640\u00d7360, 30 fps wanted, (29|30|31) drawn, draw distance 560 m$/.test(rows[7][1]), rows[7][1]);
  Check.eq(rows[8][1], 'none yet');
  Check.eq(rows[9][1], '1280\u00d7720 \u00b7 page 1280\u00d7720 at 1\u00d7');
  Check.ok(/^g ran: 3D rung 1 \(top 8\) 640x360, 30 fps over 2 s \(wanted 30, lowest second (29|30|31)\), 0 of \d+ frames late, worst 33 ms, work 0\.0 ms \(most 0\), \d+ draws \d+ tris; llvmpipe/.test(E.ran()), E.ran());
  Check.eq(E.tell(true), false, 'told only on the box\'s own pages after 20 s');
});

Check.test('the box is fitted to the window', function () {
  fresh('gl');
  Env.screen = [1000, 700, 2];
  const E = makeGame();
  E.start();
  Env.advance(200);
  const st = document.getElementById('view').style;
  Check.eq([E.vw, E.vh, st.width, st.height, st.left, st.top], [1000, 563, '1000px', '563px', '0px', '68px']);
  Check.eq(st.getPropertyValue ? st.getPropertyValue('--u') : '5.63px', '5.63px');
  Check.eq([E.g3.canvas.width, E.g3.canvas.height, E.div], [Math.round(375 * 16 / 9), 375, 3]);
  Env.screen = [1280, 720, 1];
});

Check.test('on a 120 Hz screen the ladder gains a 40 rung and the start moves up with it', function () {
  fresh('', DESKTOP);
  KRHost.clock.t = Env.now;
  const E = makeGame();
  E.start();
  Env.advance(5000, 1000 / 120);
  Check.eq([E.bench.hz, E.lad.length, E.lad.forty, E.lad[2].fps], [120, 10, 2, 40]);
  Check.eq(TumbleStats.tier, '3D rung 9 of 9');
});

Check.test('the player\'s picture choice', function () {
  let pic = 'light';
  fresh('', DESKTOP);
  Env.kept['g:tune'] = JSON.stringify({ key: (function () { return M3.probe().key; })(), bench: { cpu: 5, draws: 600, fill: 20, hz: 60, ms: 1 } });
  const E = makeGame({ picture: () => pic });
  E.start();
  Env.advance(300);
  Check.eq([E.mode, E.gov.rung, E.gov.top], ['gl', 1, 2], 'light: low rungs');
  pic = 'flat';
  E.setPicture();
  Check.eq([E.mode, TumbleStats.tier], ['flat', '2D rung 2 of 5']);
  pic = 'rich';
  E.setPicture();
  Check.eq([E.mode, E.gov.rung, E.gov.top], ['gl', 8, 8]);
  Check.eq(JSON.parse(Env.kept['g:tune']).rung, undefined, 'a picture choice keeps only the test');
});

Check.test('touch controls are drawn on the writing list for the frame only', function () {
  fresh('gl');
  let covered = null, sizes = null;
  window.TumblePad = {
    touch: {
      attach(el) { this.el = el; },
      frame(c) { covered = c; return !c; },
      draw(paint, w, h) { sizes = [w, h]; paint.disc(100, 100, 20, 0xefe6d2, 0.3); paint.ring(100, 100, 20, 0xefe6d2, 0.5); paint.text('A', 100, 100, 22, 0xefe6d2, 1); },
    },
  };
  const E = makeGame();
  const menuShowing = new M3.Menu({ top: 'title', screens: { title: {} } });
  E.start();
  Env.advance(500);
  Check.ok(window.TumblePad.touch.el === document.getElementById('view'), 'attached to the box');
  Check.eq([covered, sizes, E.ui.n], [false, [320, 180], 2], 'the game\'s own list is as it left it');
  Check.eq(Array.from(E.ui.q.subarray(2 * 16 + 8, 2 * 16 + 12)), [0, 64, 64, 128], 'the disc from the sheet\'s big disc');
  Check.eq([E.ui.q[3 * 16 + 8], E.ui.q[3 * 16 + 10]], [64, 128], 'the ring from the ring cell');
  menuShowing.show('title');
  Env.advance(100);
  Check.eq(covered, true, 'a showing menu covers the picture');
  menuShowing.hide();
  delete window.TumblePad;
});

Check.test('a ray game shows its picture on the 2D screen, the WebGL canvas hidden', function () {
  fresh('');
  let resized = 0, drawn = 0;
  const E = makeGame({ kind: 'ray', resized() { resized++; }, draw() { drawn++; } });
  E.start();
  Env.advance(1000);
  Check.eq([E.mode, E.plan.mode, E.screen instanceof M3.Screen, E.screen.gl], ['ray', 'ray', true, null]);
  Check.ok(/^ray rung \d of 9$/.test(TumbleStats.tier), TumbleStats.tier);
  Check.ok(resized >= 1 && E.div >= 1, 'sized');
  const s = E.size();
  Check.eq([E.screen.w, E.screen.h, E.screen.u32.length], [s[0], s[1], s[0] * s[1]]);
  Check.ok(E.screen.cw >= s[0] && E.screen.ch >= s[1], 'the canvas at least the picture');
  Check.eq([E.o.gl.classList.contains('hidden'), E.o.flat.classList.contains('hidden')], [true, false]);
  Check.ok(drawn > 10 && E.screen.ver > drawn, 'presented every frame');
  Check.eq(M3.begin(E, M3.camera()), undefined);
});

Check.test('a ray game on a real GPU shows its picture through WebGL with the rung\'s glow; a draw that throws puts it on 2D', function () {
  fresh('', DESKTOP);
  let fail = false;
  const E = makeGame({ kind: 'ray', draw() { if (fail) throw new Error('gone'); E.ui.begin(320, 180); E.ui.text('HI', 8, 8, 2); } });
  E.start();
  Env.advance(1000);
  Check.eq([E.mode, E.plan.fx, !!E.screen.gl, E.screen.cw, E.screen.ch], ['ray', true, true, E.o.gl.width, E.o.gl.height]);
  Check.eq([E.o.gl.classList.contains('hidden'), E.o.flat.classList.contains('hidden')], [false, true]);
  const log = E.screen.gl.log, from = log.length;
  Env.advance(100);
  const glows = log.slice(from).filter((c) => c[0] === 'uniform1f' && c[1].name === 'uGlow').map((c) => c[2]);
  Check.eq([E.rung.glow, glows[glows.length - 1]], [1, 1], 'the rung\'s glow');
  Check.ok(log.slice(from).some((c) => c[0] === 'drawArrays' && c[1] === E.screen.gl.TRIANGLES), 'the list over the picture');
  fail = true;
  Env.advance(100);
  fail = false;
  Env.advance(100);
  Check.eq([E.mode, E.broken, E.plan.fx, E.screen.gl], ['ray', true, false, null]);
  Check.eq([E.o.gl.classList.contains('hidden'), E.o.flat.classList.contains('hidden')], [true, false]);
  Check.ok(Env.lines.some((l) => /WebGL failed; drawing in 2D/.test(l)), Env.lines.join('\n'));
});

Check.test('testing again plans again and keeps only the test', function () {
  fresh('', DESKTOP);
  const E = makeGame();
  E.start();
  Env.advance(4000);
  Check.eq(JSON.parse(Env.kept['g:tune']).rung, 8, 'the first start keeps its rung');
  let got = null;
  E.retest((r) => { got = r; });
  Env.advance(4000);
  Check.ok(got && got === E.bench && got.draws === 512, 'a new result');
  const kept = JSON.parse(Env.kept['g:tune']);
  Check.eq([kept.key, kept.bench.draws, kept.rung], [E.probe.key, 512, undefined]);
  Check.eq(TumbleStats.tier, '3D rung 8 of 8');
});
