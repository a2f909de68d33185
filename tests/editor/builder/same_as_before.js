// The scene builder's meshes against the builder before it (scene_builder_before.js), byte for
// byte: every thing of the kit at several seeds and details, placed turned, sized unevenly and
// mirrored, alone and as many copies, under groups, and the game's own models.
// builderDifferences() gives what differs, at most a few lines; none when the meshes are the same.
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

function builderDifferences() {
  const M3 = Mur3D, problems = [];
  const built = (builder) => {
    const mesh = new M3.Mesh(), lamps = new M3.Mesh();
    const count = builder.build(M3, BUILDER_CASES, mesh, lamps, PACKED_MODELS);
    return { count: count, mesh: mesh, lamps: lamps };
  };
  const now = built(krScene), before = built(krSceneBefore);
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
