// The scene builder's meshes against the plain way of building a scene, byte for byte: each thing
// built on its own with krScene.make and baked vertex by vertex through the mesh's put at its
// krScene.world (oneByOne, as the builder built before copies and its native bake). The cases:
// every thing of the kit at several seeds and details, placed turned, sized unevenly and mirrored,
// alone and as many copies, under groups, and the game's own models. builderDifferences() gives
// what differs, at most a few lines; none when the meshes are the same.
var BUILDER_CASES = (function () {
  const things = [];
  let id = 1;
  const add = (t) => {
    const made = Object.assign({ id: id++, name: t.kit || 'group', detail: 1, seed: 1, at: [0, 0, 0], turn: [0, 0, 0],
      size: [1, 1, 1], parent: 0 }, t);
    things.push(made);
    return made.id;
  };
  const group = add({ at: [5, 1, -3], turn: [10, 35, -5], size: [1.5, 1, 0.75] });
  const inner = add({ at: [0, 2, 0], turn: [0, 0, 20], size: [-1, 1, 1], parent: group });
  // The places a thing is put in, in turn: plain, turned on every axis, sized unevenly,
  // mirrored on one axis and on all three, under a group, under a mirrored group.
  const places = [
    {},
    { at: [3.5, -1, 2.25], turn: [12, 200, -33] },
    { turn: [0, 90, 0], size: [2, 0.5, 1.25] },
    { at: [-4, 0, 1], size: [-1, 1, 1] },
    { turn: [30, 60, 90], size: [-0.5, -2, -1] },
    { at: [1, 0, 1], turn: [0, 45, 0], parent: group },
    { at: [-1, 0, 2], size: [1, 1.5, 1], parent: inner },
  ];
  let p = 0;
  for (const kit of krScene.kits) {
    for (const seed of [0, 1, 7]) {
      for (const detail of [0, 1, 2, undefined]) {
        add(Object.assign({ kit: kit, seed: seed, detail: detail }, places[p++ % places.length]));
      }
    }
  }
  // Many copies of one thing, in every place (some mirrored), among others.
  for (let k = 0; k < 3 * places.length; k++) {
    add(Object.assign({ kit: k % 3 === 2 ? 'house-logs' : 'fir', seed: 4, detail: 2 }, places[k % places.length],
      { at: [k, 0, -k] }));
  }
  // Seeds and details as the page may hold them: a text, a fraction, a negative number, none.
  for (const [seed, detail] of [['3', 1], [3, '1'], [2.5, 1], [-6, 1], [null, null], [5, 0.5]]) {
    add({ kit: 'oak', seed: seed, detail: detail, at: [0, 0, 9] });
    add({ kit: 'pine', seed: seed, detail: detail, at: [0, 0, 9], turn: [0, 33, 0] });
  }
  // The game's own models, an unknown kit and a missing model.
  for (const kit of ['model:spike', 'model:flag', 'model:spike', 'model:none', 'nothing', 'cube', 'cube']) {
    add(Object.assign({ kit: kit }, places[p++ % places.length]));
  }
  return { things: things };
})();

var oneByOne = (function () {
  // A vertex at a time through put; a mirroring M turns the cofactors and each whole triangle round.
  function bake(s, d, M) {
    const n = s.n;
    if (!n) return;
    d.room(n);
    const c0 = M[5] * M[10] - M[6] * M[9], c1 = M[6] * M[8] - M[4] * M[10], c2 = M[4] * M[9] - M[5] * M[8];
    const c3 = M[2] * M[9] - M[1] * M[10], c4 = M[0] * M[10] - M[2] * M[8], c5 = M[1] * M[8] - M[0] * M[9];
    const c6 = M[1] * M[6] - M[2] * M[5], c7 = M[2] * M[4] - M[0] * M[6], c8 = M[0] * M[5] - M[1] * M[4];
    const k = M[0] * c0 + M[1] * c1 + M[2] * c2 < 0 ? -1 : 1;
    for (let v = 0; v < n; v++) {
      const corner = v % 3, i = k < 0 && v - corner + 2 < n ? v + (corner === 1 ? 1 : corner === 2 ? -1 : 0) : v;
      const x = s.f[5 * i], y = s.f[5 * i + 1], z = s.f[5 * i + 2], j = 20 * i;
      const nx = s.i8[j + 12] / 127, ny = s.i8[j + 13] / 127, nz = s.i8[j + 14] / 127;
      let ox = (c0 * nx + c3 * ny + c6 * nz) * k, oy = (c1 * nx + c4 * ny + c7 * nz) * k, oz = (c2 * nx + c5 * ny + c8 * nz) * k;
      const l = Math.hypot(ox, oy, oz);
      if (l > 0) { ox /= l; oy /= l; oz /= l; }
      d.put(M[0] * x + M[4] * y + M[8] * z + M[12], M[1] * x + M[5] * y + M[9] * z + M[13],
        M[2] * x + M[6] * y + M[10] * z + M[14], ox, oy, oz, s.u8[j + 16], s.u8[j + 17], s.u8[j + 18], s.u8[j + 19],
        s.i8[j + 15]);
    }
  }
  function build(M3, S, mesh, lamps, models) {
    let count = 0;
    for (const t of (S && S.things) || []) {
      if (!t || !t.kit) continue;
      const m = new M3.Mesh(1024), g = new M3.Mesh(64);
      let made = false;
      try {
        made = krScene.make(M3, t.kit, m, g, t, models);
      } catch (e) {
        made = false;
      }
      if (!made) continue;
      const W = krScene.world(S, t.id);
      bake(m, mesh, W);
      if (lamps) bake(g, lamps, W);
      count++;
    }
    return count;
  }
  return { build: build };
})();

function builderDifferences() {
  const M3 = Mur3D, problems = [];
  const built = (builder) => {
    const mesh = new M3.Mesh(), lamps = new M3.Mesh();
    const count = builder.build(M3, BUILDER_CASES, mesh, lamps, PACKED_MODELS);
    return { count: count, mesh: mesh, lamps: lamps };
  };
  const now = built(krScene), before = built(oneByOne);
  if (now.count !== before.count) problems.push('built ' + now.count + ' things, before ' + before.count);
  for (const name of ['mesh', 'lamps']) {
    const a = now[name], b = before[name];
    if (a.n !== b.n) {
      problems.push(name + ': ' + a.n + ' vertices, before ' + b.n);
      continue;
    }
    for (let v = 0; v < a.n && problems.length < 5; v++) {
      for (let i = 20 * v; i < 20 * v + 20; i++) {
        if (a.u8[i] !== b.u8[i]) {
          problems.push(name + ' vertex ' + v + ', byte ' + (i - 20 * v) + ': ' + a.u8[i] + ', before ' + b.u8[i]);
          break;
        }
      }
    }
  }
  if (now.mesh.n < 100000) problems.push('only ' + now.mesh.n + ' vertices built: the cases are not what they were');
  return problems;
}
