// A small game on Mur3D's game object, run by a real browser with the renderer forced by the page
// address's hash: #gl (WebGL), or #flat (the 2D renderer into a real 2D canvas). After 120 drawn
// frames (four seconds at rung 1's 30 fps, before the governor may climb) it writes what the page
// host's checks expect of the same game (game_test.js): the tier, the plan, the line, the steps,
// and that the picture was drawn.
(function () {
  'use strict';
  const M3 = window.Mur3D, $ = (id) => document.getElementById(id), cam = M3.camera();
  const out = [], flat = /flat/.test(location.hash);
  let passed = 0, failed = 0, drawn = 0, updates = 0, firstAt = 0, lastAt = 0, ground = null, sprite = null, seen = null;
  function check(name, ok, got) {
    if (ok) { passed++; out.push('PASS ' + name); } else { failed++; out.push('FAIL ' + name + ': ' + got); }
  }
  const E = M3.game({
    id: 'check', view: $('view'), gl: $('gl'), flat: $('flat'), fps: $('fps'),
    loading: { el: $('loading'), bar: $('loadbar'), text: $('loadtext') },
    prepare(E) {
      const g = new M3.Mesh();
      g.disc(40, 36, 0, 0x1f3522);
      g.box(0, 0, 0, 1, 1, 1, 0x39ff88);
      if (E.mode === 'gl') {
        E.g3.light({ sun: [-0.4, 0.85, 0.35], fog: 0x0b1a12, top: 0x0b1a12, horizon: 0x1f3522, near: 20, far: 70 });
        ground = E.g3.upload(g);
      } else {
        const b = new M3.Mesh();
        b.box(0, 0, 0, 1, 1, 1, 0x39ff88);
        sprite = M3.bake(b, { ppu: 16 });
      }
    },
    update() { updates++; },
    draw(now) {
      if (!drawn) firstAt = now;
      lastAt = now;
      cam.x = 0; cam.y = 2; cam.z = 10; cam.tx = 0; cam.ty = 0.5; cam.tz = 0;
      M3.begin(E, cam);
      if (E.mode === 'gl') {
        E.g3.lit(ground, null, 1, 1, 1, 0);
        if (drawn === 60) {
          const gl = E.g3.gl, px = new Uint8Array(4);
          gl.readPixels(gl.canvas.width >> 1, gl.canvas.height >> 2, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
          seen = Array.from(px);
        }
      } else {
        E.flat.sprite(sprite, 0, 0, 0, 1 / 16, 1);
        E.flat.flush();
        if (drawn === 60) {
          const g = E.flat.canvas.getContext('2d'), w = E.flat.w, h = E.flat.h;
          seen = [Array.from(g.getImageData(w >> 3, 1, 1, 1).data), Array.from(g.getImageData(w >> 3, Math.round(h * 0.9), 1, 1).data),
            Array.from(g.getImageData(w >> 1, h >> 1, 1, 1).data)];
        }
      }
      E.ui.begin(320, 180);
      E.ui.text('CHECK', 8, 8, 2, 0xffffff);
      if (++drawn === 120) report();
      else if (!passed && !failed) $('out').textContent = 'drawn ' + drawn + ', ' + window.TumbleStats.tier;
    },
  });
  function report() {
    const st = window.TumbleStats, pl = E.plan, fields = M3.line(E.probe, E.bench, pl).split(' | ');
    check('tier', flat ? /^2D rung \d of 5$/.test(st.tier) && st.tier === '2D rung ' + pl.rung + ' of 5' : st.tier === '3D rung 1 of 8', st.tier);
    check('ready', st.ready === true, st.ready);
    check('plan', pl.mode === 'flat' && pl.top === 5 && /^WebGL here is software \(/.test(pl.why), JSON.stringify(pl));
    check('probe', E.probe.software && E.probe.webgl1 && E.probe.family === 'software', JSON.stringify(E.probe));
    check('line', fields.length === 6 && /^2D rung \d\/5$/.test(fields[5]) && / software$/.test(fields[1]), fields.join(' | '));
    check('rows', E.rows().map((r) => r[0]).join(',') ===
      'GPU,Made by,What it is,WebGL,Processor,Test,Chose,Now,Changes,Screen,In one line', E.rows().map((r) => r[0]).join(','));
    check('canvas', $('gl').classList.contains('hidden') === flat && $('flat').classList.contains('hidden') === !flat, $('gl').className);
    // At 30 fps a frame runs two fixed steps or more (one or more at 60 fps) (a slow frame catches up, at most 6 steps), and
    // the steps never run ahead of real time.
    const most = (lastAt - firstAt) / 1000 * 60 + 2;
    check('steps', updates >= (flat && E.rung.fps === 60 ? 1 : 2) * drawn - 6 && updates <= most + 6,
      updates + ' steps for ' + drawn + ' frames in ' + Math.round(lastAt - firstAt) + ' ms');
    // WebGL: the ground under the camera is lit; 2D: the sky's top row is the top colour of the air
    // (60, 110, 200 graded), the ground the fog colour where there is no ground picture, and the
    // baked block stands in the middle.
    check('drawn', flat ? seen && seen[0][2] > seen[0][0] && seen[0][3] === 255 && seen[1].join() === '180,205,230,255' &&
      seen[2][1] > seen[2][0] && seen[2][1] > seen[2][2]
      : seen && seen[0] + seen[1] + seen[2] > 0, JSON.stringify(seen));
    check('kept', !!localStorage.getItem('check:tune'), localStorage.getItem('check:tune'));
    out.push('tier ' + st.tier);
    out.push('line ' + fields.join(' | '));
    out.push(passed + ' passed, ' + failed + ' failed');
    $('out').textContent = out.join('\n');
  }
  window.addEventListener('error', (e) => { if (!passed && !failed) $('out').textContent = 'FAIL page error: ' + e.message; });
  E.start();
})();
