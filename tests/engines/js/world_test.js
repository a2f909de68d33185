// Paths, chunked and streamed worlds and land: samples against a reference spline, the land's corner
// hash against a Python version, shared corners of two chunks, the waterline against a reference
// contour, and a streamed world with a stand-in builder.
(function () {
  const { Path, Chunks, Stream, Land, Mesh } = Mur3D;

  Check.test('a closed square path: 20 samples at step 2, at wraps, the way round', function () {
    const p = new Path([[0, 0], [10, 0], [10, 10], [0, 10]], { step: 2 });
    Check.ok(p.closed);
    Check.eq(p.n, 20);
    Check.eq(p.knots, [0, 5, 10, 15]);
    Check.near([p.x[5], p.z[5], p.x[10], p.z[10]], [10, 0, 10, 10], 1e-6, 'the given points are samples');
    Check.eq(p.s.length, 21);
    const a = p.at(3), b = p.at(3 + p.len), c = p.at(3 - 2 * p.len);
    Check.near(b, a, 1e-6, 'wraps past its length');
    Check.near(c, a, 1e-6, 'and before its start');
    Check.near([Math.hypot(a[2], a[3])], [1], 1e-6);
    Check.near([p.delta(1, 19)], [-p.s[1] - (p.len - p.s[19])], 1e-9, 'the short way round');
    Check.near([p.delta(19, 1)], [p.len - p.s[19] + p.s[1]], 1e-9);
    const side = p.side(p.s[5], 2);
    Check.near([side[0], side[1]], [p.x[5] - p.tz[5] * 2, p.z[5] + p.tx[5] * 2], 1e-6, 'to the left');
    Check.eq(p.near(10.5, 9.5), 10);
    Check.near([p.dist], [Math.hypot(0.5, 0.5)], 1e-6);
    const d2 = (i) => (p.x[i] - 10.5) ** 2 + (p.z[i] - 9.5) ** 2;
    const inWindow = [17, 18, 19, 0, 1, 2, 3].reduce((a, b) => (d2(b) < d2(a) ? b : a));
    Check.eq(p.near(10.5, 9.5, 0, 3), inWindow, 'within a window of the hint, round the start');
    Check.near(p.bounds(1).map((v) => Math.round(v * 100) / 100), p.bounds(0).map((v, i) => Math.round((v + (i < 2 ? -1 : 1)) * 100) / 100), 1e-9);
    // Two corners within the next 12 samples turn it about half round; a straight line not at all.
    Check.ok(p.curve[2] > 3 && p.curve[2] < 4, 'curve ' + p.curve[2]);
    const straight = new Path([[0, 0], [10, 0], [20, 0]], { closed: false });
    Check.eq(Array.from(straight.curve).every((v) => v === 0), true);
  });

  Check.test('an open path ends at its last point', function () {
    const p = new Path([[0, 0], [8, 0], [8, 8]], { step: 2, closed: false });
    Check.ok(!p.closed);
    Check.eq(p.n, 9);
    Check.near([p.x[8], p.z[8]], [8, 8], 0);
    Check.near(p.at(1e9).slice(0, 2), [8, 8], 1e-6, 'clamped past its end');
    Check.near(p.at(-5).slice(0, 2), [0, 0], 1e-6, 'and before its start');
    Check.eq(p.delta(0, 8), p.len);
  });

  Check.test('samples against the reference cardinal spline at tension 0.5', function () {
    for (const c of WORLD_REFS.splines) {
      const p = new Path(c.points, { step: c.step, closed: c.closed });
      const got = [];
      for (let i = 0; i < p.n; i++) got.push(p.x[i], p.z[i]);
      Check.near(got, c.samples, 1e-4, 'closed ' + c.closed);
    }
  });

  Check.test('the corner hash against a 32-bit Python version', function () {
    for (const [i, j, want] of WORLD_REFS.hashes) {
      Check.near([Mur3D.Land.hash(i, j)], [want], 1e-15, i + ',' + j);
    }
  });

  function hills(x, z) { return 6 * Math.sin(x * 0.05) * Math.cos(z * 0.04) + 0.02 * x * z * 0.1; }

  Check.test('the ground: heights, slopes, the drawn triangles and normals', function () {
    const land = new Land(64, 8);
    Check.eq([land.N, land.cell, land.half, land.h[0], land.jit], [9, 8, 32, -4, 0.04]);
    land.fill((x, z) => 0.5 * x + 0.25 * z + 1);
    Check.near([land.at(3, -5), land.at(100, 0), land.on(3.3, 7.1)], [1 + 1.5 - 1.25, 17 + 0, 1 + 1.65 + 1.775], 1e-5);
    Check.near(land.slope(1, 2), [0.5, 0.25], 1e-6);
    const n = land.norm(5, 5);
    Check.near(n, [-0.5 / Math.hypot(0.5, 1, 0.25), 1 / Math.hypot(0.5, 1, 0.25), -0.25 / Math.hypot(0.5, 1, 0.25)], 1e-6);
    Check.eq([land.cellOf(-40), land.cellOf(-32), land.cellOf(31.9), land.cellOf(99)], [0, 0, 7, 7]);
    // A bent cell: at lies over or under the triangles, on follows them.
    const bent = new Land(2, 1, 0);
    bent.h.set([0, 0, 0, 4]);
    Check.near([bent.at(0, 0), bent.on(0, 0)], [1, 0], 1e-9, 'split along the diagonal whose heights differ least');
    bent.h.set([0, 4, 0, 0]);
    Check.near([bent.on(0, 0), bent.on(0.5, -0.5)], [0, 2], 1e-9);
  });

  Check.test('each: cells under the water give nothing, normals point up', function () {
    const land = new Land(40, 4, -10);
    land.h[0] = 5;
    let count = 0, up = true, cols = [];
    land.each((h, steep, x, z) => { cols.push([h, steep, x, z]); return 0x808080; }, 0, 2, (p, col, nrm) => {
      count++;
      if (nrm[1] <= 0) up = false;
    });
    Check.eq(count, 2, 'only the cell with a corner over water - 2');
    Check.ok(up);
    Check.near(cols[0].slice(2), [-20 + 10 / 3, -20 + 10 / 3], 1e-9, 'split from its second corner to its third');
  });

  Check.test('soft: a corner shared by two chunks has one colour and one normal', function () {
    const land = new Land(64, 16);
    land.fill(hills);
    const col = (h) => (h > 0 ? 0x6a8a4a : 0x8a7a5a);
    const a = new Mesh(), b = new Mesh();
    land.part(a, 0, 0, 8, 8, col, { soft: true });
    land.part(b, 8, 0, 16, 8, col, { soft: { steep: 0.5, jit: 0.1 } });
    const key = (m, v) => m.f[v * 5].toFixed(4) + ',' + m.f[v * 5 + 2].toFixed(4);
    const seen = new Map();
    for (let v = 0; v < a.n; v++) seen.set(key(a, v), Array.from(a.u8.subarray(v * 20 + 12, v * 20 + 19)).join());
    let shared = 0, same = 0;
    const b2 = new Mesh();
    land.part(b2, 8, 0, 16, 8, col, { soft: true });
    for (let v = 0; v < b2.n; v++) {
      const k = key(b2, v);
      if (!seen.has(k)) continue;
      shared++;
      if (seen.get(k) === Array.from(b2.u8.subarray(v * 20 + 12, v * 20 + 19)).join()) same++;
    }
    Check.ok(shared > 8, 'corners on the seam: ' + shared);
    Check.eq(same, shared);
    Check.ok(b.n === b2.n && b.n === 8 * 8 * 6);
    // Flat parts are flat-lit with the land's jitter: one normal a triangle.
    const flat = new Mesh();
    land.part(flat, 0, 0, 2, 2, col);
    Check.eq(flat.n, 24);
    for (let v = 0; v < flat.n; v += 3) Check.eq(flat.u8.subarray(v * 20 + 12, v * 20 + 15).join(), flat.u8.subarray(v * 20 + 32, v * 20 + 35).join());
  });

  Check.test('soft keeps a cliff cut and takes the spare byte from the mesh', function () {
    const land = new Land(2, 1, 0);
    land.h.set([0, 0, 10, 10]);
    const m = new Mesh(8);
    m.glow = 50;
    land.soft(m, 0, 0, 1, 1, () => 0x808080, { soft: true });
    for (let v = 0; v < m.n; v++) Check.eq([m.i8[v * 20 + 13], m.i8[v * 20 + 15]], [m.i8[13], 50]);
  });

  Check.test('inner marks the plateau behind its cliffs; mesh makes big squares of it', function () {
    const land = new Land(64, 16, 0);
    land.fill((x, z) => (Math.abs(x) < 24 && Math.abs(z) < 24 ? 10 : 0));
    const marks = land.inner();
    let count = 0;
    for (const v of marks) count += v;
    Check.eq(count, 4 * 4, 'cells whose corners are all three corners in from the drop');
    const chunks = new Chunks(64, 32);
    land.mesh(chunks, () => 0x808080, -1, 'base', { coarse: marks });
    let tris = 0;
    chunks.each((c) => { tris += c.base ? c.base.n / 3 : 0; });
    const plain = new Chunks(64, 32);
    land.mesh(plain, () => 0x808080, -1);
    let all = 0;
    plain.each((c) => { all += c.base.n / 3; });
    Check.eq(all, 16 * 16 * 2);
    // A 4 x 4 square: two triangles and four skirts (eight) instead of 32.
    Check.eq(tris, all - 32 + 2 + 8);
    const deep = new Chunks(64, 32);
    land.mesh(deep, () => 0x808080, 5, 'base', { under: 1 });
    let kept = 0;
    deep.each((c) => { kept += c.base ? c.base.n / 3 : 0; });
    Check.ok(kept < all && kept > 0, 'triangles deep under the water left out');
  });

  Check.test('paint washes each shallow pixel once, whatever the pixels per metre', function () {
    // Flat ground 1 m under water, 4 m of shallows: (1 - 1/4) × 0.8 = 0.6 of white over black,
    // 153 everywhere; a pixel washed twice reads 214.
    for (const [size, n, k] of [[8, 4, 2], [4, 4, 1.5], [10, 4, 0.7], [6, 3, 2.25]]) {
      const land = new Land(size, n, -1);
      const W = Math.max(1, Math.round(size * k)), data = new Uint8ClampedArray(W * W * 4);
      const g = { getImageData: () => ({ data: data }), putImageData() {} };
      land.paint(g, k, () => 0, null, 0, 0xffffff, 4, true);
      const wrong = [];
      for (let o = 0; o < data.length; o += 4) {
        if (data[o] !== 153 || data[o + 3] !== 153) wrong.push((o / 4) % W + ',' + Math.floor(o / 4 / W) + ': ' + data[o]);
      }
      Check.eq(wrong, [], 'pixels per metre ' + k);
    }
  });

  Check.test('banks against the reference contour', function () {
    for (const c of WORLD_REFS.contours) {
      const land = new Land(c.size, c.n, 0);
      land.h.set(c.heights);
      const banks = land.banks(() => 0x807060, c.water);
      // Every bank's two ends lie on the reference line; as many pieces as it has.
      const onLine = (x, z) => {
        for (const seg of c.segments) {
          const [ax, az, bx, bz] = seg;
          const l = Math.hypot(bx - ax, bz - az), d = Math.abs((bx - ax) * (az - z) - (ax - x) * (bz - az)) / (l || 1);
          const t = ((x - ax) * (bx - ax) + (z - az) * (bz - az)) / (l * l || 1);
          if (d < 1e-6 && t > -1e-6 && t < 1 + 1e-6) return true;
        }
        return false;
      };
      Check.eq(banks.length, c.segments.length, 'pieces');
      for (const b of banks) {
        Check.ok(onLine(b.ax, b.az) && onLine(b.bx, b.bz), 'on the waterline: ' + [b.ax, b.az, b.bx, b.bz]);
        Check.ok(b.ah >= 0.4 && b.bh >= 0.4);
        // Facing the water: a step that way goes down.
        Check.ok(land.at(b.x + b.nx, b.z + b.nz) < land.at(b.x - b.nx, b.z - b.nz), 'faces the water');
      }
    }
  });

  // A recording stand-in for the renderer: uploads, frees and draws.
  function fakeGL() {
    const g = { up: 0, freed: [], drawn: [], upload(m) { this.up++; const b = m.bounds(); return { id: this.up, n: m.n, x: b[0], y: b[1], z: b[2], r: b[3] }; },
      free(h) { if (h) this.freed.push(h.id); }, still(h) { this.drawn.push(h.id); }, sees() { return true; } };
    return g;
  }

  Check.test('a stream made a step a frame, nearest first, given back behind', function () {
    const built = [], closed = [];
    const s = new Stream({ cell: 32, near: 1, keep: 0, open(c) { c.data = 'd' + c.ix + ',' + c.iz; },
      close(c) { closed.push(c.ix + ',' + c.iz); },
      build(c, base, glow, step) {
        if (step === 0) built.push(c.ix + ',' + c.iz);
        base.at(0, 0, 0);
        base.box(c.x0 + 16, 0, c.z0 + 16, 4, 4, 4, 0x808080);
        if (step === 1) glow.box(c.x0 + 16, 5, c.z0 + 16, 1, 1, 1, 0xffff00);
        return step >= 1;
      } });
    const g = fakeGL();
    s.update(g, 16, 16);
    Check.eq(s.job && [s.job.ix, s.job.iz, s.job.state], [0, 0, 1], 'one step a frame: the meshes emptied');
    for (let k = 0; k < 4; k++) s.update(g, 16, 16);
    Check.eq(built, ['0,0']);
    Check.eq(s.at(16, 16).state, 4, 'done in five frames: empty, build twice, light, upload');
    Check.eq(s.made, 1);
    Check.ok(s.pending());
    for (let k = 0; k < 100 && s.pending(); k++) s.update(g, 16, 16);
    Check.eq(built.slice(1, 5), ['0,-1', '-1,0', '1,0', '0,1'], 'the nearest next, in scan order');
    Check.eq(built.length, 9);
    Check.eq(s.draw(g, 16, 16, 1000), 9);
    // A step along: the chunks behind past near + keep close once; the nearest one ahead is made first.
    s.update(g, 16 + 32, 16);
    Check.eq(closed.sort(), ['-1,-1', '-1,0', '-1,1'], 'more than near + keep behind');
    for (let k = 0; k < 6; k++) s.update(g, 16 + 32, 16);
    Check.eq(built[9], '2,0', 'the nearest missing one');
    for (let k = 0; k < 20; k++) s.update(g, 16 + 32, 16);
    Check.eq(closed.length, 3, 'closed once');
    Check.eq(s.at(16 + 64, 16).data, 'd2,0');
    Check.eq(g.freed.length, 3, 'their meshes given back');
  });

  Check.test('remake keeps the old mesh until the new one is up', function () {
    let version = 0;
    const s = new Stream({ cell: 10, near: 0, build(c, base) { base.at(0, 0, 0); base.box(5, 0, 5, 1, 1 + version, 1, 0x808080); return true; } });
    const g = fakeGL();
    s.fill(g, 5, 5);
    const c = s.at(5, 5), first = c.h.id;
    Check.eq(c.state, 4);
    version = 1;
    s.remake(5, 5);
    s.remake(5, 5);
    Check.eq(s.dirty.length, 1, 'once until it is done');
    Check.ok(s.pending());
    s.update(g, 5, 5);
    s.update(g, 5, 5);
    s.update(g, 5, 5);
    Check.eq([c.state, c.h.id, g.freed], [3, first, []], 'still the old mesh while it is being built');
    Check.eq(s.draw(g, 5, 5, 100), 1);
    s.update(g, 5, 5);
    Check.eq([c.state, g.freed], [4, [first]]);
    Check.ok(c.h.id !== first && !s.pending());
    s.unload();
    Check.eq(c.h, null);
    Check.ok(s.pending(), 'built again as update comes to it');
    s.free();
    Check.eq([s.list.length, s.map.size], [0, 0]);
  });

  Check.test('blank chunks stand in where the world has none; the world has an edge', function () {
    const opened = [];
    const s = new Stream({ cell: 10, near: 1, has: (ix, iz) => ix >= 0, open(c) { opened.push(c.ix); }, build() { return true; } });
    s.fill(fakeGL(), 5, 5);
    Check.eq(s.list.length, 9);
    Check.eq(s.list.filter((c) => c.blank).length, 3);
    Check.ok(opened.every((ix) => ix >= 0) && opened.length === 6);
    const edge = new Stream({ cell: 1, near: 1, build() { return true; } });
    edge.fill(fakeGL(), 2047.5, 0.5);
    Check.eq(edge.list.length, 6, 'chunks past 2047 are outside the world');
    Check.eq(edge.at(2048.5, 0.5), null);
  });

  Check.test('chunks: a mesh a layer, drawn nearest first', function () {
    const ch = new Chunks(256, 128);
    Check.eq([ch.nc, ch.half], [2, 128]);
    const a = ch.mesh(-100, -100), b = ch.mesh(-1, -1), c = ch.mesh(500, 500, 'glow');
    Check.ok(a === b && a.cap === 512 && c.cap === 64, 'clamped into the world');
    Check.throws(() => ch.mesh(0, 0, 'roof'), 'no chunk layer "roof"');
    a.box(-100, 0, -100, 2, 2, 2, 0x808080);
    ch.mesh(100, 100).box(100, 0, 100, 2, 2, 2, 0x808080);
    ch.mesh(100, 100, 'detail').box(101, 0, 100, 1, 1, 1, 0x808080);
    c.box(100, 3, 100, 1, 1, 1, 0xffff00);
    const calls = [];
    const g = { upload(m) { return { n: m.n }; }, free() {}, sees() { return true; },
      still(h) { calls.push(['still', h.n]); }, lit(h, m, r, gg, b, glow) { calls.push(['lit', h.n, glow === undefined ? 0 : glow]); } };
    ch.upload(g, null);
    Check.eq(ch.draw(g, 100, 100, 1000), 2);
    Check.eq(calls, [['lit', 36, 0], ['lit', 36, 0], ['lit', 36, 1], ['lit', 36, 0]], 'the near chunk first, its glow at glow 1');
    calls.length = 0;
    ch.upload(g, { light: { sun: [0, 1, 0] } });
    Check.eq(ch.draw(g, 100, 100, 1000, 0.01), 2);
    Check.eq(calls, [['still', 72], ['still', 36], ['still', 36]], 'baked: glow joined into the base, the detail only near');
  });
})();
