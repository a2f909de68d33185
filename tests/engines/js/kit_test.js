// The kit of things: every line a game writes for the kit screen's things builds at each seed and
// detail, within its sizes; the same seed builds the same bytes; shapes laid on the ground.
(function () {
  const { Kit, Mesh, U } = Mur3D;

  // Each thing's size, from its box [x0, y0, z0, x1, y1, z1]: true, or what is wrong.
  const CHECKS = {
    pine: (b) => b[4] === 6.4 || 'top ' + b[4],
    palm: (b) => Math.abs(b[4] - 5) < 1e-6 || 'top ' + b[4],
    rock: (b) => (b[1] === -1 && b[4] > 1.5 && b[4] < 2.1) || 'heights ' + b[1] + ' ' + b[4],
    columns: (b) => (b[1] === -1 && b[4] <= 3 + 1e-6) || 'heights ' + b[1] + ' ' + b[4],
    'tower-block': (b) => (near(b[4], 20) && near(b[3] - b[0], 18, 0.2) && near(b[5] - b[2], 14, 0.2) && b[1] === -1) || 'box ' + b,
    'tower-tower': (b) => (b[4] > 70 && b[4] < 80 && near(b[3] - b[0], 24, 0.2)) || 'box ' + b,
    'tower-shed': (b) => (near(b[4], 9) && near(b[3] - b[0], 30, 0.5)) || 'box ' + b,
    hut: (b) => (near(b[4], 5) && near(b[3], 2.8) && near(b[5], 2.2)) || 'box ' + b,
    lighthouse: (b) => (near(b[4], 19.2) && near(b[3], 2.6)) || 'box ' + b,
    buoy: (b) => (near(b[1], -0.6) && near(b[4], 7.3)) || 'box ' + b,
    barrel: (b) => near(b[4], 0.92) || 'box ' + b,
    crate: (b) => (b[4] >= 0.7 && b[4] < 0.75) || 'box ' + b,
    woodpile: (b) => near(b[3] - b[0], 1.7) || 'box ' + b,
    bench: (b) => (near(b[4], 0.5) && near(b[3] - b[0], 1.5)) || 'box ' + b,
    lamp: (b) => (near(b[4], 7) && b[5] > 2.5) || 'box ' + b,
    car: (b) => (near(b[5] - b[2], 4.35, 0.003) && near(b[4], 1.26) && near(b[3] - b[0], 1.82, 0.02) && b[1] >= 0) || 'box ' + b,
  };
  const KIT = KIT_LINES.map((row) => row.concat([CHECKS[row[0]]]));
  function near(a, b, eps) { return Math.abs(a - b) <= (eps === undefined ? 1e-4 : eps); }

  const build = kitBuild;
  function box(meshes) {
    const b = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
    for (const m of meshes) {
      for (let v = 0; v < m.n; v++) {
        for (let k = 0; k < 3; k++) {
          const x = m.f[v * 5 + k];
          if (x < b[k]) b[k] = x;
          if (x > b[k + 3]) b[k + 3] = x;
        }
      }
    }
    return b.map((x) => Math.round(x * 1e5) / 1e5);
  }
  function bytes(m) { return Array.from(m.u8.subarray(0, m.n * 20)).join(','); }
  function both(b) { return bytes(b.m) + '|' + bytes(b.glow); }

  Check.test('every kit line builds at seeds 1 to 3 and details 0 to 2, within its sizes', function () {
    for (const [id, line, , details, check] of KIT) {
      for (const seed of [1, 2, 3]) {
        for (const detail of details ? [0, 1, 2] : [1]) {
          const name = id + ' seed ' + seed + ' detail ' + detail;
          const { m, glow } = build(line, seed, detail);
          Check.ok(m.n > 0 && m.n % 3 === 0 && glow.n % 3 === 0, name + ': triangles');
          let finite = true;
          for (let i = 0; i < m.n * 5; i++) if (i % 5 < 3 && !Number.isFinite(m.f[i])) finite = false;
          Check.ok(finite, name + ': finite');
          let normals = true;
          for (let v = 0; v < m.n; v++) {
            const l = Math.hypot(m.i8[v * 20 + 12], m.i8[v * 20 + 13], m.i8[v * 20 + 14]);
            if (!(l > 120 && l < 134)) normals = false;
          }
          Check.ok(normals, name + ': unit normals');
          const b = box([m, glow]);
          if (check) {
            const why = check(b);
            Check.ok(why === true, name + ': ' + why);
          }
        }
      }
    }
  });

  Check.test('the same seed builds the same bytes, another seed another thing', function () {
    for (const [id, line, seeded, details] of KIT) {
      const d = details ? 2 : 1;
      const a = build(line, 2, d), b = build(line, 2, d);
      Check.ok(bytes(a.m) === bytes(b.m) && bytes(a.glow) === bytes(b.glow), id + ': the same');
      if (seeded) Check.ok(both(build(line, 3, d)) !== both(a), id + ': seed 3 differs');
      if (details) {
        const d0 = build(line, 2, 0), d1 = build(line, 2, 1);
        Check.ok(both(d0) !== both(a), id + ': detail 0 differs');
        Check.ok(d0.m.n + d0.glow.n <= d1.m.n + d1.glow.n, id + ': detail 0 has the fewest triangles');
        Check.ok(both(build(line, 2, 7)) === both(a), id + ': detail 7 builds as 2');
        Check.ok(both(build(line, 2, -3)) === both(d0), id + ': detail -3 builds as 0');
      }
    }
  });

  Check.test('things are placed where the line puts them', function () {
    for (const [id, line] of KIT) {
      if (/Kit\.car/.test(line)) continue;
      const at = build(line, 1, 1, [10, 2, -5, 0]), origin = build(line, 1, 1);
      const b = box([at.m]), o = box([origin.m]);
      const dy = /Kit\.(rock|columns|buoy)\(/.test(line) ? 0 : 2;
      Check.near([b[0] - o[0], b[1] - o[1], b[2] - o[2]], [10, dy, -5], 1e-4, id);
    }
    // Turned by yaw a quarter round, the front (+z) faces +x.
    const a = box([build('M3.Kit.bench(m, x, y, z, yaw, 1);', 1, 1, [0, 0, 0, Math.PI / 2]).m]);
    Check.near([a[3] - a[0], a[5] - a[2]], [0.42, 1.5], 1e-4);
  });

  Check.test('what trees, houses and lamps hand back', function () {
    Check.ok(Mur3D.bench !== Kit.bench && Kit.bench.length === 7, 'the bench to sit on is not the probe\'s timing');
    const tr = Kit.tree(new Mesh(), null, 0, 0, 0, 0, 2, Kit.TREES.oak);
    Check.near(tr, [4, 4.6, 0.55, (2.3 + 0.6 * 3.2) * 2, (2.3 + 3.2) * 2], 1e-9);
    // The chimney's top: 0.8 over the ridge, away from the door's side; the door from the seed
    // by the remainder that is never negative (seed -1 puts it on the right, as seed 2 does).
    const chimney = (seed, place) => Kit.house(new Mesh(), null, place[0], place[1], place[2], place[3], 1, { seed: seed });
    Check.near(chimney(0, [0, 0, 0, 0]), [1.35, 6, -0.75], 1e-9, 'door on the left');
    Check.near(chimney(2, [0, 0, 0, 0]), [-1.35, 6, -0.75], 1e-9, 'door on the right');
    Check.near(chimney(-1, [0, 0, 0, 0]), chimney(2, [0, 0, 0, 0]), 0);
    Check.near(chimney(-2, [0, 0, 0, 0]), chimney(1, [0, 0, 0, 0]), 0);
    Check.near(chimney(1, [5, 1, 2, Math.PI / 2]), [5 - 0.75, 7, 2 - 1.35], 1e-9, 'placed and turned');
    Check.near(Kit.house(new Mesh(), null, 0, 0, 0, 0, 1, { stilts: 1.5 }), [1.35, 7.5, -0.75], 1e-9, 'on stilts');
    Check.near(Kit.lamp(new Mesh(), 1, 2, 3, Math.PI / 2, { h: 7, reach: 2.5 }), [3.5, 8.7, 3], 1e-9);
    // Own light: into the glow mesh when there is one, else the mesh's spare byte 127.
    const m = new Mesh(), g = new Mesh(64);
    Kit.tower(m, g, 0, 0, 0, 0, 24, 22, 70, { kind: 'tower', seed: 4 });
    const spare = (mesh) => { const s = new Set(); for (let v = 0; v < mesh.n; v++) s.add(mesh.i8[v * 20 + 15]); return [...s].sort(); };
    Check.eq(spare(m), [0]);
    Check.eq(spare(g), [127]);
    let red = false;
    for (let v = 0; v < g.n; v++) if (g.u8[v * 20 + 16] === 0xff && g.u8[v * 20 + 17] === 0x3a && g.f[v * 5 + 1] > 70) red = true;
    Check.ok(red, 'the mast\'s red light over 44 m');
    const alone = new Mesh();
    Kit.tower(alone, null, 0, 0, 0, 0, 24, 22, 70, { kind: 'tower', seed: 4 });
    Check.eq(alone.n, m.n + g.n);
    Check.eq(spare(alone), [0, 127]);
    Check.eq(alone.glow, 0, 'the spare byte is put back');
  });

  Check.test('the fruit and strands of a tree', function () {
    const m = new Mesh(), g = new Mesh(64);
    const plain = new Mesh();
    Kit.tree(plain, null, 0, 0, 0, 0, 1, { seed: 3 });
    Kit.tree(m, g, 0, 0, 0, 0, 1, { seed: 3, hang: 0x203020, fruit: { col: 0xff8020, n: 4 } });
    Check.eq(g.n, 4 * 36, 'four boxes of fruit in the glow mesh');
    Check.ok(m.n > plain.n, 'strands');
    const gems = new Mesh(64);
    Kit.tree(new Mesh(), gems, 0, 0, 0, 0, 1, { seed: 3, fruit: { col: 0xff8020, gem: true } });
    Check.eq(gems.n, 5 * 24, 'five gems');
  });

  // Corners of the outer ring laid by lay (without fan: every other piece is a quad of the ring).
  function laidCorners(m, fan) {
    const out = new Set();
    for (let v = 0; v < m.n; v++) out.add(m.f[v * 5].toFixed(4) + ',' + m.f[v * 5 + 2].toFixed(4));
    return out;
  }

  Check.test('lay: the hull of the points, laid on the ground facing up', function () {
    const ground = (x, z) => 0.1 * x;
    for (const [pts, hull] of WORLD_REFS.hulls) {
      const flat = [].concat(...pts);
      for (const fan of [false, true]) {
        const m = new Mesh(16);
        Kit.lay(m, flat, ground, 0x808080, 0.05, fan);
        if (hull.length < 3) { Check.eq(m.n, 0, 'fewer than three corners: nothing'); continue; }
        Check.eq(m.n, hull.length * 3 * (fan ? 1 : 3), 'triangles for ' + hull.length + ' corners');
        const corners = laidCorners(m);
        for (const p of hull) Check.ok(corners.has(p[0].toFixed(4) + ',' + p[1].toFixed(4)), 'hull corner ' + p);
        // Every point is inside or on the laid shape: its x and z within the hull's box.
        let up = true, onGround = true;
        for (let v = 0; v < m.n; v++) {
          if (m.i8[v * 20 + 13] <= 0) up = false;
          if (Math.abs(m.f[v * 5 + 1] - (0.1 * m.f[v * 5] + 0.05)) > 1e-5) onGround = false;
        }
        Check.ok(up && onGround, 'faces up, just over the ground');
        for (let v = 0; v < m.n; v += 3) {
          const ax = m.f[v * 5], az = m.f[v * 5 + 2], bx = m.f[v * 5 + 5], bz = m.f[v * 5 + 7], cx = m.f[v * 5 + 10], cz = m.f[v * 5 + 12];
          if ((bz - az) * (cx - ax) - (bx - ax) * (cz - az) < 0) up = false;
        }
        Check.ok(up, 'wound to face up');
      }
    }
  });

  Check.test('lay with the ground\'s own normals and colours', function () {
    const m = new Mesh(16);
    const norm = (x, z, out) => { out[0] = 0.6; out[1] = 0.8; out[2] = 0; return out; };
    const col = (x, z) => (x > 0 ? 0xff0000 : 0x0000ff);
    Kit.lay(m, [-1, -1, 1, -1, 1, 1, -1, 1], null, col, 0, true, norm);
    Check.eq(m.n, 12);
    const reds = [];
    for (let v = 0; v < m.n; v++) {
      Check.eq([m.i8[v * 20 + 12], m.i8[v * 20 + 13]], [76, 102]);
      reds.push(m.u8[v * 20 + 16] === 255);
    }
    Check.ok(reds.some((r) => r) && reds.some((r) => !r), 'each corner its own colour');
  });

  Check.test('cast lays the shadow at alpha LAID and puts the mesh\'s alpha back', function () {
    const m = new Mesh(16);
    m.alpha = 200;
    Kit.cast(m, [0, 0, 2, 1, 0, 2, 0, 1, 0], 0.5, -0.25, null, 0x000000, 0.05, true);
    Check.eq(m.alpha, 200);
    Check.eq(m.n, 9, 'a fan of three triangles');
    const corners = new Set();
    for (let v = 0; v < m.n; v++) {
      Check.eq(m.u8[v * 20 + 19], Mesh.LAID);
      corners.add(Math.round(m.f[v * 5] * 100) + ',' + Math.round(m.f[v * 5 + 2] * 100));
    }
    for (const c of ['100,-50', '200,-50', '0,100']) Check.ok(corners.has(c), 'moved by (dx, dz) a metre of height: ' + c);
    Check.throws(() => Kit.cast(m, [0, 0, 1, 1, 0, 1, 0, 1, 1], 0, 0, () => { throw new Error('no ground'); }, 0), 'no ground');
    Check.eq(m.alpha, 200, 'put back when the ground throws');
  });

  Check.test('strip: a ribbon along a line, its edges to the left', function () {
    const m = new Mesh(16);
    Kit.strip(m, [0, 0, 0, 10, 0, 20], 6, -6, (x, z) => z * 0.1, (x, z) => (x > 0 ? 0xffffff : 0x000000), 0.05);
    Check.eq(m.n, 12);
    const b = box([m]);
    Check.near(b, [-6, 0.05, 0, 6, 2.05, 20], 1e-5);
    // Going +z, the left (a positive distance) is -x, the way Path.side puts it.
    for (let v = 0; v < m.n; v++) {
      Check.ok(m.i8[v * 20 + 13] > 0, 'faces up');
      Check.eq(m.u8[v * 20 + 16], m.f[v * 5] > 0 ? 255 : 0, 'each corner its own colour');
    }
    const shared = new Mesh(16);
    Kit.strip(shared, [0, 0, 0, 10], 1, -1, null, 0x808080, 0, null, [0, 1, 0, 1]);
    Check.near(box([shared]), [-1, 0, 0, 1, 0, 10], 1e-6, 'the ways given');
    Check.eq(Kit.strip(new Mesh(4), [1, 1], 1, -1, null, 0).n, 0, 'one point: nothing');
  });

  Check.test('shadow, hills, skyline, the sky\'s rows and its dome', function () {
    const s = Kit.shadow(2, 0.5);
    Check.eq(s.n, 36);
    Check.near(box([s]), [-2, 0.05, -0.5, 2, 0.05, 0.5], 1e-6);
    Check.eq([s.u8[16], s.u8[17], s.u8[18], s.i8[13]], [0, 0, 0, 127]);
    Check.near(box([Kit.shadow()]), [-1, 0.05, -1, 1, 0.05, 1], 1e-6);
    const list = [{ a: 0, d: 100, r: 20, h: 10, seed: 1 }, { a: Math.PI / 2, d: 80, r: 30, h: 25, seed: 2 }];
    const hm = Kit.hills(list, 0x405060);
    Check.eq(hm.n, 2 * 7 * 4 * 3 + 2 * 7 * 3);
    Check.ok(box([hm])[5] > 100 && box([hm])[3] > 100, 'round the world');
    const line = Kit.skyline(list, 720);
    Check.eq(line.length, 720);
    Check.near([line[0]], [Math.atan(0.1) * (0.85 + 0.15 * Math.sin(1))], 1e-6, 'the hill at angle 0');
    Check.eq(line[360], 0, 'nothing behind');
    Check.ok(line[180] > line[170] && line[170] > 0, 'the second hill at a quarter round');
    Check.eq(Array.from(Kit.skyline([], 8)), [0, 0, 0, 0, 0, 0, 0, 0]);
    Check.near([Kit.skyV(Math.PI / 2), Kit.skyV(0), Kit.skyV(-1), Kit.skyV(Math.PI / 8)], [0, 1, 1, 0.5], 1e-12);
    const dome = Kit.dome();
    Check.eq(dome.n, 1152, 'the mesh GL.dome draws');
  });

  Check.test('ripples: three pictures in one, the same at every edge', function () {
    const r = Kit.ripples(32, 5);
    Check.eq([r.data[1], r.data[2], r.repeat, r.mip], [32, 32, true, true]);
    const px = r.data[0];
    Check.eq(px.length, 32 * 32 * 4);
    let lines = 0, dark = 0, alpha = true;
    for (let i = 0; i < 32 * 32; i++) {
      if (px[i * 4] > 200) lines++;
      if (px[i * 4] === 0) dark++;
      if (px[i * 4 + 3] !== 255) alpha = false;
    }
    Check.ok(alpha, 'opaque');
    Check.ok(lines > 10 && dark > 32 * 32 / 3, 'thin bright lines: ' + lines + ' ' + dark);
    // Across the wrap the blue swells step no more than inside the picture.
    let inner = 0, edge = 0;
    for (let y = 0; y < 32; y++) {
      inner = Math.max(inner, Math.abs(px[(y * 32 + 16) * 4 + 2] - px[(y * 32 + 15) * 4 + 2]));
      edge = Math.max(edge, Math.abs(px[(y * 32) * 4 + 2] - px[(y * 32 + 31) * 4 + 2]));
    }
    Check.ok(edge <= inner + 4, 'blue wraps: ' + edge + ' vs ' + inner);
    Check.eq(Array.from(Kit.ripples(32, 5).data[0]).join(), Array.from(px).join(), 'the same seed');
    Check.ok(Array.from(Kit.ripples(32, 6).data[0]).join() !== Array.from(px).join(), 'another seed');
  });
})();
