// Mur3D drawn by a real browser's WebGL: every program compiles and links, and small scenes read
// back the colours the renderer's arithmetic gives. The page writes one line a check into #out and
// ends with "N passed, N failed"; run_checks.sh reads it from the page's DOM.
(function () {
  'use strict';
  const { GL, Mesh, UI } = Mur3D;
  const lines = [];
  let passed = 0, failed = 0;
  function check(name, fn) {
    try {
      const why = fn();
      if (why) { failed++; lines.push('FAIL ' + name + ': ' + why); } else { passed++; lines.push('PASS ' + name); }
    } catch (e) {
      failed++;
      lines.push('FAIL ' + name + ': threw ' + (e && e.stack || e));
    }
  }
  function renderer(w, h) {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    return new GL(c, { antialias: false });
  }
  // The pixel at x, y counted from the top left, as [r, g, b].
  function pixel(g, x, y) {
    const out = new Uint8Array(4);
    g.gl.readPixels(x, g.canvas.height - 1 - y, 1, 1, g.gl.RGBA, g.gl.UNSIGNED_BYTE, out);
    return [out[0], out[1], out[2]];
  }
  function close(got, want, eps) {
    for (let i = 0; i < 3; i++) if (!(Math.abs(got[i] - want[i]) <= eps)) return 'got ' + got + ', want ' + want.map((v) => v.toFixed(1));
    return '';
  }
  // The screen pixel of a world point.
  function onScreen(g, x, y, z) {
    const m = g.vp;
    const cx = m[0] * x + m[4] * y + m[8] * z + m[12], cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    return [Math.floor((cx / cw * 0.5 + 0.5) * g.canvas.width), Math.floor((0.5 - cy / cw * 0.5) * g.canvas.height)];
  }
  // A wall at z = -50 facing the camera at the origin, one colour, no light of its own.
  function wall(g, col) {
    const m = new Mesh();
    m.quad(-60, -60, -50, 60, -60, -50, 60, 60, -50, -60, 60, -50, col, 0, 0, -100);
    return g.upload(m);
  }

  check('every program and variant compiles and links', function () {
    const g = renderer(16, 16);
    const all = ['lit', 'glow', 'sky', 'sea', 'skySun', 'seaWave', 'still', 'stillWind', 'stillShade',
      'stillWindShade', 'cast', 'move', 'dome', 'water', 'waterRich', 'fx', 'fxDots', 'ui', 'bright', 'blur',
      'glowAdd', 'grade'];
    g.warm(all);
    const bad = all.filter((n) => !g.P[n]).map((n) => n + ' (' + (g.failed[n] || 'no derivatives') + ')');
    return bad.length ? bad.join('; ') : '';
  });

  check('fog at a known distance', function () {
    const g = renderer(64, 64);
    g.light({ fog: 0x0000ff, sun: [1, 0, 0], near: 20, far: 80 });
    // Fog is worked out at the vertices: all four corners lie 50 m from the eye.
    const m = new Mesh(), z = -Math.sqrt(2500 - 2 * 400);
    m.quad(-20, -20, z, 20, -20, z, 20, 20, z, -20, 20, z, 0xc80000, 0, 0, -100);
    const h = g.upload(m);
    g.begin(0, 0, 0, 0, 0, -1, 1, 1, 500);
    g.still(h);
    // (50 - 20) / 60 of the fog colour over the wall's own colour.
    return close(pixel(g, 32, 32), [200 * 0.5, 0, 255 * 0.5], 2);
  });

  check('a flat grade', function () {
    const g = renderer(64, 64);
    g.light({ near: 1000, far: 2000 });
    const h = wall(g, 0xc86432);
    g.begin(0, 0, 0, 0, 0, -1, 1, 1, 500);
    g.still(h);
    if (!g.grade({ colour: 0 })) return 'grade refused';
    const l = (0.299 * 200 + 0.587 * 100 + 0.114 * 50);
    const a = close(pixel(g, 32, 32), [l, l, l], 2);
    g.begin(0, 0, 0, 0, 0, -1, 1, 1, 500);
    g.still(h);
    g.grade({ gain: 1.25, curve: 1, warm: [1, 0.5, 0.5] });
    const c = [250, 125, 62.5].map((v) => v / 255).map((v) => v * v * (3 - 2 * v) * 255);
    const lum = 0.299 * 250 / 255 + 0.587 * 125 / 255 + 0.114 * 62.5 / 255;
    const t = Math.min(1, Math.max(0, (lum - 0.12) / (0.7 - 0.12))), k = t * t * (3 - 2 * t);
    const want = [c[0], c[1] * (1 - 0.5 * k), c[2] * (1 - 0.5 * k)];
    return a || close(pixel(g, 32, 32), want, 3);
  });

  check('the bloom threshold', function () {
    const g = renderer(64, 64);
    g.light({ near: 1000, far: 2000 });
    const h = wall(g, 0x808080);
    const draw = (o) => {
      g.begin(0, 0, 0, 0, 0, -1, 1, 1, 500);
      g.still(h);
      if (!g.bloom(o)) throw new Error('bloom refused');
      return pixel(g, 32, 32);
    };
    const v = 128 / 255, t = (v - 0.3) / 0.3, s = t * t * (3 - 2 * t);
    return close(draw({}), [128, 128, 128], 1) || close(draw({ from: 0.3, to: 0.6 }), [1, 1, 1].map(() => (v + 0.8 * v * s) * 255), 3) ||
      close(draw({ from: 0.3, to: 0.6, pure: [0.3, 0.55] }), [128, 128, 128], 1);
  });

  check('a point shadowed by a mover, and one in the sun', function () {
    const g = renderer(64, 64);
    g.light({ near: 1000, far: 2000, sun: [0.2, 1, 0.1] });
    const ground = new Mesh();
    ground.quad(-30, 0, -30, 30, 0, -30, 30, 0, 30, -30, 0, 30, 0xc8c8c8, 0, -1, 0);
    const gh = g.upload(ground);
    const box = new Mesh();
    box.box(0, 3, 0, 4, 2, 4, 0xffffff);
    const bh = g.upload(box);
    if (!g.shadows({ x: 0, z: 0, size: 512 })) return 'shadows refused';
    g.caster(bh);
    g.shadowsDone();
    if (!g.sh.on) return 'shadows not on';
    g.begin(0, 30, 20, 0, 0, 0, 1, 1, 500);
    g.still(gh);
    const sun = onScreen(g, 10, 0, 10);
    return close(pixel(g, 32, 32), [200 * 0.58, 200 * 0.58, 200 * 0.58], 2) || close(pixel(g, sun[0], sun[1]), [200, 200, 200], 1);
  });

  check('laid shadows and own light are never darkened again', function () {
    const g = renderer(64, 64);
    g.light({ near: 1000, far: 2000, sun: [0, 1, 0] });
    const ground = new Mesh();
    ground.alpha = Mur3D.Mesh.LAID;
    ground.quad(-30, 0, -30, 0, 0, -30, 0, 0, 30, -30, 0, 30, 0xc8c8c8, -15, -1, 0);
    ground.alpha = 255;
    ground.glow = 127;
    ground.quad(0, 0, -30, 30, 0, -30, 30, 0, 30, 0, 0, 30, 0xc8c8c8, 15, -1, 0);
    const gh = g.upload(ground);
    const box = new Mesh();
    box.box(0, 3, 0, 20, 2, 4, 0xffffff);
    const bh = g.upload(box);
    g.shadows({ size: 256 });
    g.caster(bh);
    g.shadowsDone();
    g.begin(0, 30, 20, 0, 0, 0, 1, 1, 500);
    g.still(gh);
    const left = onScreen(g, -4, 0, 0), right = onScreen(g, 4, 0, 0);
    return close(pixel(g, left[0], left[1]), [200, 200, 200], 1) || close(pixel(g, right[0], right[1]), [200, 200, 200], 1);
  });

  check('held light and the shine on the still world', function () {
    const g = renderer(64, 64);
    g.light({ near: 1000, far: 2000 });
    const m = new Mesh();
    m.quad(-60, -60, -50, 0, -60, -50, 0, 60, -50, -60, 60, -50, 0xffffff, 0, 0, -100);
    m.glow = 127;
    m.quad(0, -60, -50, 60, -60, -50, 60, 60, -50, 0, 60, -50, 0xffffff, 0, 0, -100);
    const h = g.upload(m);
    g.hold(0.5);
    g.shine(0.8, 0.4, 1);
    g.begin(0, 0, 0, 0, 0, -1, 1, 1, 500);
    g.still(h);
    return close(pixel(g, 16, 32), [0.5 * 255, 0.4 * 255, 0.5 * 255], 1.5) || close(pixel(g, 48, 32), [255, 255, 255], 1);
  });

  check('a mover lit as it turns, and its own light', function () {
    const g = renderer(64, 64);
    g.light({ near: 1000, far: 2000, sun: [0, 0, 1], sunCol: 0x808080, amb: 0x333333, ground: 0x1a1a1a });
    const m = new Mesh();
    m.quad(-20, -20, -30, 20, -20, -30, 20, 20, -30, -20, 20, -30, 0xc86432, 0, 0, -100);
    const h = g.upload(m);
    g.begin(0, 0, 0, 0, 0, -1, 1, 1, 500);
    g.moved(h, null, 1, 1, 1, 0, 0);
    // Facing the sun: the colour × (between ground and sky light at n.y = 0, and the sun).
    const k = (0x1a + 0x33) / 2 / 255 + 0x80 / 255;
    const a = close(pixel(g, 32, 32), [200 * k, 100 * k, 50 * k], 2);
    g.begin(0, 0, 0, 0, 0, -1, 1, 1, 500);
    g.moved(h, null, 0.5, 1, 1, 1, 0);
    return a || close(pixel(g, 32, 32), [100, 100, 50], 1);
  });

  check('the sky dome shows its picture, times the shine', function () {
    const g = renderer(64, 64);
    const tex = g.picture(null, { data: [new Uint8Array([10, 200, 30, 255, 10, 200, 30, 255, 10, 200, 30, 255, 10, 200, 30, 255]), 2, 2] });
    g.begin(0, 0, 0, 0, 5, -10, 1, 0.5, 500);
    g.dome(tex, 0.3);
    const a = close(pixel(g, 32, 5), [10, 200, 30], 1);
    g.shine(0.5, 1, 1);
    g.begin(0, 0, 0, 0, 5, -10, 1, 0.5, 500);
    g.dome(tex, 0.3);
    return a || close(pixel(g, 32, 5), [5, 200, 30], 1);
  });

  check('letters written on the picture', function () {
    const g = renderer(64, 64);
    g.light({ fog: 0x000000 });
    g.begin(0, 0, 0, 0, 0, -1, 1, 1, 500);
    const ui = new UI();
    ui.begin(64, 64);
    ui.text('H', 8, 8, 4, 0xffffff);
    ui.text('I', 40, 8, 2, 0xff0000, 0.5);
    ui.show(g);
    // "H" at 4 pixels a font pixel: its top row 10001; "I" 01110 from its second column.
    return close(pixel(g, 9, 9), [255, 255, 255], 1) || close(pixel(g, 17, 9), [0, 0, 0], 1) ||
      close(pixel(g, 25, 9), [255, 255, 255], 1) || close(pixel(g, 41, 9), [127.5, 0, 0], 1.5) ||
      close(pixel(g, 46, 9), [0, 0, 0], 1) || (ui.n === 2 ? '' : 'quads: ' + ui.n);
  });

  check('the grid renderer draws the fixture world pixel for pixel as QuickJS-ng does', function () {
    const W = RayWorld.build();
    const got = RayWorld.cams.map((c) => RayWorld.hash(RayWorld.draw(W, c)));
    return got.every((h, i) => h === RayWorld.HASHES[i]) ? '' : 'hashes ' + got.join(' ') + ', QuickJS-ng ' + RayWorld.HASHES.join(' ');
  });

  check('the grid renderer\'s 2D screen scales its picture up crisp', function () {
    const c2d = document.createElement('canvas'), cgl = document.createElement('canvas');
    const s = new Mur3D.Screen(c2d, cgl, false);
    if (!s.size(3, 2, 6, 4)) return 'no size change';
    const colours = [0xff0000ff, 0xff00ff00, 0xffff0000, 0xff808080, 0xff102030, 0xffffffff];
    colours.forEach((c, i) => { s.u32[i] = c; });
    s.present(0, 0);
    if (c2d.width !== 6 || c2d.height !== 4 || !cgl.classList.contains('hidden')) return 'canvas ' + c2d.width + 'x' + c2d.height;
    const px = c2d.getContext('2d').getImageData(0, 0, 6, 4).data;
    for (let y = 0; y < 4; y++) {
      for (let x = 0; x < 6; x++) {
        const want = colours[(y >> 1) * 3 + (x >> 1)], o = (y * 6 + x) * 4;
        const got = (px[o + 3] << 24 | px[o + 2] << 16 | px[o + 1] << 8 | px[o]) >>> 0;
        if (got !== want) return 'pixel ' + x + ',' + y + ': ' + got.toString(16) + ' not ' + want.toString(16);
      }
    }
    return '';
  });

  lines.push(passed + ' passed, ' + failed + ' failed');
  document.getElementById('out').textContent = lines.join('\n');
})();
