// Builds one scene with nested, turned, sized and mirrored things, cubes, packed models and every
// thing of the kit (Mur3D's own builders), and prints every vertex of the two meshes and the world matrices as one JSON line.
(function () {
  const M3 = window.Mur3D;
  const S = { things: [
    { id: 1, name: 'yard', at: [3, 0, -2], turn: [10, 35, -5], size: [1.5, 1, 0.75], parent: 0 },
    { id: 2, name: 'cube', kit: 'cube', detail: 1, seed: 1, at: [1, 0.5, 0], turn: [0, 20, 0], size: [1, 2, 1], parent: 1 },
    { id: 3, name: 'spike', kit: 'model:spike', detail: 1, seed: 1, at: [-2, 0, 1], turn: [45, 0, 30], size: [-1, 1, 1], parent: 1 },
    { id: 4, name: 'flag', kit: 'model:flag', detail: 1, seed: 1, at: [0, 3, 0], turn: [0, 0, 0], size: [2, 2, 2], parent: 3 },
    { id: 5, name: 'lone', kit: 'cube', detail: 1, seed: 1, at: [-7.25, 0, 4.5], turn: [0, -120, 0], size: [0.3, 0.3, 3], parent: 0 },
  ] };
  // The kit's things in a ring round the yard, each with a seed and detail of its own.
  krScene.kits.forEach((kit, i) => S.things.push({ id: 10 + i, name: kit, kit: kit, detail: i % 3, seed: 3 + 5 * i,
    at: [40 * Math.sin(i / 4), 0, 40 * Math.cos(i / 4)], turn: [0, 13 * i, 0], size: [1, 1 + (i % 2) / 2, 1],
    parent: i % 4 === 0 ? 1 : 0 }));
  const mesh = new M3.Mesh(), lamps = new M3.Mesh();
  const built = krScene.build(M3, S, mesh, lamps, PACKED_MODELS);
  const dump = (m) => {
    const out = [];
    for (let v = 0; v < m.n; v++) {
      out.push(Array.from(m.f.subarray(5 * v, 5 * v + 3)).concat(Array.from(m.i8.subarray(20 * v + 12, 20 * v + 16)),
        Array.from(m.u8.subarray(20 * v + 16, 20 * v + 20))));
    }
    return out;
  };
  const worlds = S.things.map((t) => Array.from(krScene.world(S, t.id)));
  const line = JSON.stringify({ built: built, mesh: dump(mesh), lamps: dump(lamps), worlds: worlds });
  (typeof print === 'function' ? print : console.log)(line);
})();
