// Meshes: the vertex bytes, building, lighting, copying and the seed.
(function () {
  const Mesh = Mur3D.Mesh;
  const vert = (m, v) => ({
    p: Array.from(m.f.subarray(v * 5, v * 5 + 3)),
    n: Array.from(m.i8.subarray(v * 20 + 12, v * 20 + 16)),
    c: Array.from(m.u8.subarray(v * 20 + 16, v * 20 + 20)),
  });

  Check.test('the store is one buffer with float and byte views, 20 bytes a vertex', function () {
    const m = new Mesh(4);
    Check.eq([m.cap, m.n, m.buf.byteLength], [4, 0, 80]);
    Check.ok(m.f.buffer === m.buf && m.i8.buffer === m.buf && m.u8.buffer === m.buf, 'views over buf');
    m.put(1, 2, 3, 0, 1, 0, 10, 20, 30, 200, 64);
    Check.eq(vert(m, 0), { p: [1, 2, 3], n: [0, 127, 0, 64], c: [10, 20, 30, 200] });
    Check.eq(new Mesh().cap, 1024);
    m.s[0] = 4; m.s[1] = 5; m.s[2] = 6;
    m.v(1, 2, 3, 250, 7);
    Check.eq(vert(m, 1), { p: [4, 5, 6], n: [0, 127, 0, 7], c: [1, 2, 3, 250] });
  });

  Check.test('room doubles and keeps the bytes', function () {
    const m = new Mesh(2);
    m.put(1, 1, 1, 0, 1, 0, 1, 2, 3, 255, 0);
    m.room(5);
    Check.eq([m.cap, m.buf.byteLength], [8, 160]);
    Check.eq(vert(m, 0).c, [1, 2, 3, 255]);
  });

  Check.test('tri: flat normal, outside point, degenerate, placement', function () {
    const m = new Mesh();
    m.tri(0, 0, 0, 1, 0, 0, 0, 0, 1, 0x102030);
    Check.eq(m.n, 3);
    Check.eq(vert(m, 0).n.slice(0, 3), [0, -127, 0], 'counter-clockwise from above faces down');
    m.tri(0, 0, 0, 1, 0, 0, 0, 0, 1, 0x102030, 0, -1, 0);
    Check.eq(vert(m, 3).n.slice(0, 3), [0, 127, 0], 'turned away from the point below');
    Check.eq([vert(m, 4).p, vert(m, 5).p], [[0, 0, 1], [1, 0, 0]], 'B and C swapped');
    m.tri(0, 0, 0, 0, 0, 0, 1, 1, 1, 0xffffff);
    Check.eq(m.n, 6, 'a triangle with two equal corners adds nothing');
    m.at(10, 0, 0, Math.PI / 2, 2);
    m.tri(0, 0, 0, 1, 0, 0, 0, 1, 0, 0xffffff);
    Check.near(vert(m, 7).p, [10, 0, -2], 1e-6, 'sized 2, turned a quarter about y, moved');
    Check.eq(vert(m, 6).c, [255, 255, 255, 255]);
  });

  Check.test('colour jitter, alpha and glow of what is built', function () {
    const m = new Mesh();
    m.jit = 0.5; m.alpha = 200; m.glow = 127; m.seed = 9;
    m.tri(0, 0, 0, 1, 0, 0, 0, 1, 0, 0x808080);
    const k = 1 + (Mur3D.U.rand(9)() * 2 - 1) * 0.5;
    const c = Math.min(255, 128 * k) | 0;
    Check.eq(vert(m, 0).c, [c, c, c, 200]);
    Check.eq(vert(m, 2).n[3], 127);
  });

  Check.test('the same seed builds the same bytes', function () {
    const build = (seed) => {
      const m = new Mesh();
      m.seed = seed; m.jit = 0.2;
      m.stack([[2, 0], [1.5, 2], [0, 3]], 7, [0x336622, 0x448833], null, 0.3, 0.1);
      m.box(3, 0, 0, 1, 2, 1, 0x884422, 0x22aa22);
      return Array.from(m.u8.subarray(0, m.n * 20)).join(',');
    };
    Check.eq(build(5), build(5));
    Check.ok(build(5) !== build(6), 'another seed, another mesh');
  });

  Check.test('box, stack, ico, disc face outwards', function () {
    const outward = (m, cx, cy, cz, label) => {
      for (let v = 0; v < m.n; v += 3) {
        const a = vert(m, v), b = vert(m, v + 1), c = vert(m, v + 2);
        const mid = [0, 1, 2].map((i) => (a.p[i] + b.p[i] + c.p[i]) / 3);
        const d = (mid[0] - cx) * a.n[0] + (mid[1] - cy) * a.n[1] + (mid[2] - cz) * a.n[2];
        if (!(d > 0)) return Check.ok(false, label + ' triangle ' + v / 3 + ' faces in');
      }
    };
    const box = new Mesh();
    box.box(0, 1, 0, 2, 4, 2, 0xff0000, 0x00ff00);
    Check.eq(box.n, 36);
    outward(box, 0, 3, 0, 'box');
    Check.eq(box.bounds(), [0, 3, 0, Math.sqrt(1 + 4 + 1)]);
    const tops = [];
    for (let v = 0; v < 36; v++) if (vert(box, v).n[1] === 127) tops.push(vert(box, v).c.join());
    Check.eq(tops, Array(6).fill('0,255,0,255'), 'the top face in its own colour');
    const st = new Mesh();
    st.stack([[2, 0], [1, 2], [0, 3]], 6, [0x111111, 0x222222], null, 0, 0);
    Check.eq(st.n, 6 * 6 + 6 * 3, 'a band of quads and a cone');
    outward(st, 0, 1.5, 0, 'stack');
    const capped = new Mesh();
    capped.stack([[2, 0], [1, 2]], 5, 0x333333, 0x444444);
    Check.eq(capped.n, 5 * 6 + 5 * 3);
    Check.eq(vert(capped, capped.n - 1).n.slice(0, 3), [0, 127, 0], 'the cap faces up');
    const ico = new Mesh();
    ico.ico(1, 0xffffff);
    Check.eq(ico.n, 24);
    outward(ico, 0, 0, 0, 'ico');
    Check.near(ico.bounds()[3], 1.3, 1e-6);
    const disc = new Mesh();
    disc.disc(2, 8, 1, 0xffffff);
    Check.eq(disc.n, 24);
    for (let v = 0; v < 24; v++) Check.eq(vert(disc, v).n.slice(0, 3), [0, 127, 0]);
    Check.eq(new Mesh().bounds(), [0, 0, 0, 0]);
  });

  Check.test('tris gives corners, normal and colour', function () {
    const m = new Mesh();
    m.alpha = 251;
    m.tri(0, 0, 0, 0, 0, 1, 1, 0, 0, 0x0a141e);
    Check.eq(m.tris(), [[0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 10, 20, 30, 251]]);
  });

  Check.test('turn turns places and normals about a pivot', function () {
    const m = new Mesh();
    m.put(2, 0, 0, 1, 0, 0, 1, 1, 1, 255, 0);
    m.turn(Math.PI / 2, 0, 0, 1, 0, 0);
    Check.near(vert(m, 0).p, [1, 0, -1], 1e-6);
    Check.eq(vert(m, 0).n.slice(0, 3), [0, 0, -127]);
  });

  Check.test('light bakes only what was added since the last call', function () {
    const m = new Mesh();
    const L = { sun: [0, 1, 0], sunCol: 0xffffff, amb: '#808080', ground: 0x000000 };
    m.put(0, 0, 0, 0, 1, 0, 100, 100, 100, 255, 0);
    m.light(L);
    // up: k = 1 → amb 128, sun 255 × 1 → 100 × (128 + 255) / 255 = 150.2
    Check.eq(vert(m, 0).c, [150, 150, 150, 255]);
    m.put(0, 0, 0, 0, -1, 0, 100, 100, 100, 255, 0);
    m.put(0, 0, 0, 0, 1, 0, 10, 20, 30, 254, 0);
    m.put(0, 0, 0, 0, 1, 0, 10, 20, 30, 255, 5);
    m.light(L);
    Check.eq(vert(m, 0).c, [150, 150, 150, 255], 'not lit twice');
    Check.eq(vert(m, 1).c, [0, 0, 0, 255], 'facing down: ground light only');
    Check.eq([vert(m, 2).c, vert(m, 2).n[3]], [[10, 20, 30, 255], 127], 'its own light');
    Check.eq(vert(m, 3).c, [10, 20, 30, 255], 'a spare byte over 0 is left');
    const s = new Mesh();
    s.put(0, 0, 0, 0, 1, 0, 100, 100, 100, 255, 0);
    let asked = null;
    s.light(L, { shade: (x, y, z) => { asked = [x, y, z]; return 0; }, sky: () => 0.5 });
    Check.near(asked, [0, 0.8, 0], 1e-6, 'the shade is asked 0.6 along the normal and 0.2 up');
    Check.eq(vert(s, 0).c, [25, 25, 25, 255]);
  });

  Check.test('sway by height', function () {
    const m = new Mesh();
    for (const y of [0, 0.5, 1, 0.004, -1]) m.put(0, y, 0, 0, 1, 0, 0, 0, 0, 255, 0);
    m.sway(0, 1);
    Check.eq([0, 1, 2, 3, 4].map((v) => vert(m, v).c[3]), [255, 127, 0, 251, 255]);
    m.sway(0, 1, 0.5);
    Check.eq(vert(m, 2).c[3], 127);
  });

  Check.test('stamp, add, join, facing, reset', function () {
    const src = new Mesh();
    src.put(1, 2, 0, 1, 0, 0, 100, 200, 50, 240, 0);
    src.put(0, 1, 0, 0, 1, 0, 100, 200, 50, 255, 127);
    const m = new Mesh(1);
    m.stamp(src, 10, 0, 5, Math.PI / 2, 2, 3, 0.5);
    Check.near(vert(m, 0).p, [10, 6, 3], 1e-6);
    Check.eq(vert(m, 0).n, [0, 0, -127, 0]);
    Check.eq(vert(m, 0).c, [50, 100, 25, 240]);
    Check.eq(vert(m, 1).c, [100, 200, 50, 255], 'its own light is not shaded');
    m.add(src, true);
    Check.eq([m.n, vert(m, 2).n[3], vert(m, 2).c], [4, 127, [100, 200, 50, 240]]);
    const j = Mesh.join([src, m]);
    Check.eq([j.n, j.cap >= 9], [6, true]);
    Check.eq(vert(j, 5), vert(m, 3));
    j.facing(1, 1, 0);
    Check.eq(vert(j, 0).n.slice(0, 3), [90, 90, 0]);
    j.glow = 5; j.jit = 1; j.alpha = 3; j.at(5, 5, 5);
    const cap = j.cap;
    j.reset();
    Check.eq([j.n, j.lit, j.glow, j.jit, j.alpha, j.cap, Array.from(j.t)], [0, 0, 0, 0, 255, cap, [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0]]);
    Check.eq(Mesh.LAID, 252);
  });
})();
