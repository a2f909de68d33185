// The scene builder script with the real Mur3D meshes: what build, make, world and bake give, with
// a recording kit where the kit's own builders would stand.
(function () {
  const M3 = Mur3D;
  const S = (things) => ({ things: things });
  const thing = (id, kit, more) => Object.assign({ id: id, name: kit || 'group', kit: kit, detail: 1, seed: 1,
    at: [0, 0, 0], turn: [0, 0, 0], size: [1, 1, 1], parent: 0 }, more || {});
  const vertex = (m, v) => ({
    p: Array.from(m.f.subarray(v * 5, v * 5 + 3)),
    n: Array.from(m.i8.subarray(v * 20 + 12, v * 20 + 15)).map((x) => x / 127),
    c: Array.from(m.u8.subarray(v * 20 + 16, v * 20 + 19)),
    glow: m.i8[v * 20 + 15],
  });
  // Mur3D with a kit that records each call and builds one triangle into the lit and lamp meshes.
  function recording() {
    const calls = [];
    const record = (name) => function () {
      const args = Array.from(arguments);
      calls.push({ name: name, args: args });
      const m = args[0];
      m.at(0, 0, 0).tri(0, 0, 0, 1, 0, 0, 0, 1, 0, 0x102030);
      for (const a of args) {
        if (a instanceof M3.Mesh && a !== m) a.at(0, 0, 0).tri(0, 0, 0, 0, 0, 1, 0, 1, 0, 0xffffff);
      }
    };
    const Kit = { TREES: { fir: { kind: 'fir', h: 9 }, birch: { kind: 'birch' }, oak: {}, crooked: {}, dead: {} } };
    for (const name of ['tree', 'pine', 'palm', 'rock', 'columns', 'house', 'tower', 'hut', 'lighthouse', 'buoy',
      'barrel', 'crate', 'woodpile', 'bench', 'lamp', 'car']) Kit[name] = record(name);
    return { M3: Object.assign(Object.create(M3), { Kit: Kit }), calls: calls };
  }

  Check.test('the kit table: 26 ids in order, each calling its builder', function () {
    Check.eq(krScene.kits, ['fir', 'birch', 'oak', 'crooked', 'dead', 'pine', 'palm', 'rock', 'columns',
      'house-frame', 'house-logs', 'house-stone', 'house-planks', 'tower-block', 'tower-tower', 'tower-shed', 'hut',
      'lighthouse', 'buoy', 'barrel', 'crate', 'woodpile', 'bench', 'lamp', 'car', 'cube']);
    const r = recording();
    for (const id of krScene.kits) {
      Check.ok(krScene.make(r.M3, id, new M3.Mesh(), new M3.Mesh(), { seed: 4, detail: 2 }), id);
    }
    Check.eq(r.calls.map((c) => c.name), ['tree', 'tree', 'tree', 'tree', 'tree', 'pine', 'palm', 'rock', 'columns',
      'house', 'house', 'house', 'house', 'tower', 'tower', 'tower', 'hut', 'lighthouse', 'buoy', 'barrel', 'crate',
      'woodpile', 'bench', 'lamp', 'car']);
    Check.eq(r.calls[0].args[7], { kind: 'fir', h: 9, seed: 4, detail: 2 }, 'a copy of the tree with seed and detail');
    Check.eq(r.M3.Kit.TREES.fir, { kind: 'fir', h: 9 }, 'the table itself unchanged');
    Check.eq(r.calls[10].args[7], { seed: 4, detail: 2, walls: 'logs' });
    Check.eq(r.calls[14].args.slice(6, 9), [24, 22, 70]);
    Check.eq(r.calls[14].args[9], { seed: 4, detail: 2, kind: 'tower', sign: 0xff2e88 });
    Check.eq(r.calls[24].args[1], { len: 4.35, wide: 1.82, high: 1.26, wing: 0.14, body: 0x39ff88 });
    Check.eq(krScene.make(r.M3, 'tree', new M3.Mesh(), new M3.Mesh(), {}), false, 'not in the table');
  });

  Check.test('seed 0 builds with seed 1, detail 0 with detail 0, a missing detail with 1', function () {
    const r = recording();
    const m = new M3.Mesh();
    krScene.make(r.M3, 'fir', m, new M3.Mesh(), { seed: 0, detail: 0 });
    krScene.make(r.M3, 'house-stone', m, new M3.Mesh(), { seed: 3 });
    krScene.make(r.M3, 'pine', m, new M3.Mesh(), { seed: 0 });
    Check.eq([r.calls[0].args[7].seed, r.calls[0].args[7].detail], [1, 0]);
    Check.eq([r.calls[1].args[7].seed, r.calls[1].args[7].detail], [3, 1]);
    Check.eq(m.seed, 1, 'the mesh seeded for pine');
  });

  Check.test('build skips groups, unknown kits, missing models and throwing builders, and counts the rest', function () {
    const r = recording();
    r.M3.Kit.tree = () => { throw new Error('broken'); };
    const mesh = new M3.Mesh(), lamps = new M3.Mesh();
    const built = krScene.build(r.M3, S([thing(1, 'cube'), thing(2), thing(3, 'tree'), thing(4, 'model:boat'),
      thing(5, 'oak'), thing(6, ''), thing(7, 'hut', { at: [10, 0, 0] })]), mesh, lamps);
    Check.eq(built, 2);
    Check.eq([mesh.n, lamps.n], [36 + 3, 3], 'the cube, the hut, and the hut\'s lamp');
    Check.eq(vertex(lamps, 0).p, [10, 0, 0]);
    Check.eq(krScene.build(r.M3, null, mesh), 0);
    Check.eq(krScene.build(r.M3, {}, mesh), 0);
  });

  Check.test('children are built at their group\'s world matrix times their own; a loop of parents ends', function () {
    const things = [thing(1, undefined, { at: [5, 0, 0], turn: [0, 90, 0], size: [2, 2, 2] }),
      thing(2, 'cube', { at: [1, 0, 0], parent: 1 })];
    const mesh = new M3.Mesh();
    Check.eq(krScene.build(M3, S(things), mesh), 1);
    // The child stands 1 along the group's x, which is the world's -z, sized 2: at (5, 0, -2).
    const W = krScene.world(S(things), 2);
    Check.near(Array.from(W), [0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 5, 0, -2, 1], 1e-6);
    let found = false;
    for (let v = 0; v < mesh.n; v++) {
      const p = vertex(mesh, v).p;
      if (Math.abs(p[0] - 4) < 1e-5 && Math.abs(p[1]) < 1e-5 && Math.abs(p[2] + 3) < 1e-5) found = true;
    }
    Check.ok(found, 'its own corner (0.5, 0, -0.5) at (4, 0, -3)');
    const loop = S([thing(1, 'cube', { parent: 2, at: [1, 0, 0] }), thing(2, 'cube', { parent: 1, at: [0, 0, 1] })]);
    // 1 under 2 under 1 again: the walk stops where it meets 1 a second time.
    Check.near(Array.from(krScene.world(loop, 1)).slice(12, 15), [2, 0, 1], 1e-6);
    Check.eq(krScene.build(M3, loop, new M3.Mesh()), 2);
    Check.eq(Array.from(krScene.world(loop, 99)), [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
    // A list changed after a walk: the next walk sees the change.
    const moving = S([thing(1, undefined, { at: [5, 0, 0] }), thing(2, 'cube', { parent: 1 })]);
    Check.near(Array.from(krScene.world(moving, 2)).slice(12, 15), [5, 0, 0], 1e-6);
    moving.things[0] = thing(3, undefined, { at: [0, 7, 0] });
    moving.things[1].parent = 3;
    Check.near(Array.from(krScene.world(moving, 2)).slice(12, 15), [0, 7, 0], 1e-6);
    moving.things.push(thing(4, 'cube', { parent: 2, at: [1, 0, 0] }));
    Check.near(Array.from(krScene.world(moving, 4)).slice(12, 15), [1, 7, 0], 1e-6);
  });

  Check.test('a negative size keeps the faces outward and their normals with them', function () {
    for (const size of [[1, 1, 1], [-1, 1, 1], [2, -0.5, 3], [-1, -1, -1]]) {
      const mesh = new M3.Mesh();
      krScene.build(M3, S([thing(1, 'cube', { size: size })]), mesh);
      Check.eq(mesh.n, 36);
      const centre = [0, 0, 0];
      for (let v = 0; v < mesh.n; v++) vertex(mesh, v).p.forEach((x, k) => { centre[k] += x / mesh.n; });
      for (let v = 0; v < mesh.n; v += 3) {
        const a = vertex(mesh, v), b = vertex(mesh, v + 1), c = vertex(mesh, v + 2);
        const u = [b.p[0] - a.p[0], b.p[1] - a.p[1], b.p[2] - a.p[2]], w = [c.p[0] - a.p[0], c.p[1] - a.p[1], c.p[2] - a.p[2]];
        const wound = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
        const out = [0, 1, 2].map((k) => (a.p[k] + b.p[k] + c.p[k]) / 3 - centre[k]);
        const dot = (x, y) => x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
        if (dot(wound, out) <= 0 || dot(a.n, out) <= 0) {
          Check.fail('size ' + size + ': triangle ' + v / 3 + ' faces inward');
          break;
        }
      }
    }
  });

  Check.test('packed models: corners within the box, colours, glow, a missing colour in grey', function () {
    const mesh = new M3.Mesh();
    const things = S([thing(1, 'model:spike'), thing(2, 'model:flag'), thing(3, 'model:none')]);
    Check.eq(krScene.build(M3, things, mesh, null, PACKED_MODELS), 2);
    const want = PACKED_TRIANGLES.spike.concat(PACKED_TRIANGLES.flag);
    Check.eq(mesh.n, 3 * want.length);
    want.forEach((t, k) => {
      // tri may wind a triangle round; the corner set and the colour must match.
      const got = [0, 1, 2].map((j) => vertex(mesh, 3 * k + j));
      const key = (p) => p.map((x) => x.toFixed(4)).join(',');
      Check.eq(got.map((g) => key(g.p)).sort(), t.corners.map(key).sort(), 'triangle ' + k);
      Check.eq(got[0].c, t.rgb, 'colour of ' + k);
      Check.eq(got[0].glow, t.glow, 'glow of ' + k);
    });
    const m = new M3.Mesh();
    m.glow = 7;
    Check.ok(krScene.make(M3, 'model:flag', m, new M3.Mesh(), {}, PACKED_MODELS));
    Check.eq(m.glow, 7, 'glow put back');
    Check.eq(krScene.make(M3, 'model:flag', m, new M3.Mesh(), {}), false, 'no models given and none on the page');
    globalThis.MODELS = PACKED_MODELS;
    Check.ok(krScene.make(M3, 'model:flag', m, new M3.Mesh(), {}), 'the page\'s own MODELS');
    delete globalThis.MODELS;
  });

  Check.test('local is the editor\'s matrix in 32-bit floats', function () {
    const L = krScene.local({ at: [1, 2, 3], turn: [30, 60, 90], size: [2, 3, 4] });
    Check.ok(L instanceof Float32Array);
    const d = Math.PI / 180, cy = Math.cos(60 * d), sy = Math.sin(60 * d), cp = Math.cos(30 * d), sp = Math.sin(30 * d);
    const cr = Math.cos(90 * d), sr = Math.sin(90 * d);
    Check.near(Array.from(L), [(cy * cr + sy * sp * sr) * 2, cp * sr * 2, (-sy * cr + cy * sp * sr) * 2, 0,
      (-cy * sr + sy * sp * cr) * 3, cp * cr * 3, (sy * sr + cy * sp * cr) * 3, 0,
      sy * cp * 4, -sp * 4, cy * cp * 4, 0, 1, 2, 3, 1], 1e-6);
    Check.eq(Array.from(krScene.local({})), [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
  });
})();
