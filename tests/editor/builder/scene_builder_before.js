// The scene builder as it was before things that come out the same were built once and baked
// natively, kept as krSceneBefore to compare the builder's meshes with, vertex for vertex.
// krScene: the things placed in Kestrune's scene editor, built into a game's world with Mur3D.
//
//   krScene.build(M3, SCENE, mesh, lamps, models)
//     SCENE's things baked into mesh, lit, and lamps, their own light; models: the game's own,
//     its MODELS block, the page's when not given. Gives how many things were built.
//   krScene.make(M3, kit, m, lamps, o, models)
//     one thing at the origin, o being { seed, detail }; false when there is none.
//     "model:<name>" is one of the game's own models as its MODELS packs it.
//   krScene.world(S, id)
//     a thing's place in the world: a 4 x 4 of its parents' places and its own.
//
// A thing is { id, name, kit, detail, seed, at: [x, y, z], turn: [x, y, z] (degrees),
// size: [x, y, z], parent: id or 0 }; a group is the same with no kit, and moves what's under it.
const krSceneBefore = (function () {
  "use strict";

  const DEGREES = Math.PI / 180;

  const seedOf = (o) => o.seed || 1;
  const detailOf = (o) => (o.detail === undefined || o.detail === null ? 1 : o.detail);

  const tree = (id) => (M3, m, lamps, o) =>
    M3.Kit.tree(m, lamps, 0, 0, 0, 0, 1, Object.assign({}, M3.Kit.TREES[id], { seed: seedOf(o), detail: detailOf(o) }));
  const house = (walls) => (M3, m, lamps, o) =>
    M3.Kit.house(m, lamps, 0, 0, 0, 0, 1, { seed: seedOf(o), detail: detailOf(o), walls: walls });
  const tower = (w, d, h, kind) => (M3, m, lamps, o) =>
    M3.Kit.tower(m, lamps, 0, 0, 0, 0, w, d, h, { seed: seedOf(o), detail: detailOf(o), kind: kind, sign: 0xff2e88 });
  // Builders that draw their randomness from the mesh.
  const seeded = (build) => (M3, m, lamps, o) => {
    m.seed = seedOf(o);
    build(M3, m);
  };

  // The kit's things, each built at the origin, turned 0, size 1, into m (lit) and lamps (its
  // own light).
  const TABLE = [
    ["fir", tree("fir")],
    ["birch", tree("birch")],
    ["oak", tree("oak")],
    ["crooked", tree("crooked")],
    ["dead", tree("dead")],
    ["pine", seeded((M3, m) => M3.Kit.pine(m, 0, 0, 0, 1, 0x4a3426, 0x2e5a3a))],
    ["palm", seeded((M3, m) => M3.Kit.palm(m, 0, 0, 0, 1, 0x7a5a3a, 0x3a8a4a))],
    ["rock", seeded((M3, m) => M3.Kit.rock(m, 0, 0, 1.4, 1.8, [0x4a4a52, 0x5c5a62, 0x6e6a70], 0x7a767c))],
    ["columns", (M3, m, lamps, o) =>
      M3.Kit.columns(m, 0, 0, 2, 3, [0x3a3a44, 0x464650, 0x52525c], 0x5e5e68, M3.U.rand(seedOf(o)))],
    ["house-frame", house("frame")],
    ["house-logs", house("logs")],
    ["house-stone", house("stone")],
    ["house-planks", house("planks")],
    ["tower-block", tower(18, 14, 20, "block")],
    ["tower-tower", tower(24, 22, 70, "tower")],
    ["tower-shed", tower(30, 20, 9, "shed")],
    ["hut", (M3, m, lamps) => M3.Kit.hut(m, 0, 0, 0, 0, 0xb8a88c, 0x6a332c, lamps, 0xffd890)],
    ["lighthouse", (M3, m, lamps) => M3.Kit.lighthouse(m, 0, 0, 0, lamps)],
    ["buoy", (M3, m, lamps) => M3.Kit.buoy(m, 0, 0, 0xd84a3e, 0xf2efe8, lamps, 0xffe9a8)],
    ["barrel", (M3, m) => M3.Kit.barrel(m, 0, 0, 0, 1)],
    ["crate", (M3, m) => M3.Kit.crate(m, 0, 0, 0, 0, 1)],
    ["woodpile", (M3, m) => M3.Kit.woodpile(m, 0, 0, 0, 0, 1)],
    ["bench", (M3, m) => M3.Kit.bench(m, 0, 0, 0, 0, 1)],
    ["lamp", (M3, m) => M3.Kit.lamp(m, 0, 0, 0, 0, { h: 7, reach: 2.5 })],
    ["car", (M3, m) => M3.Kit.car(m, { len: 4.35, wide: 1.82, high: 1.26, wing: 0.14, body: 0x39ff88 })],
    ["cube", (M3, m) => m.at(0, 0, 0).box(0, 0, 0, 1, 1, 1, 0x8a8f94)],
  ];
  const BUILDERS = new Map(TABLE);

  const three = (v, d) => (Array.isArray(v) && v.length === 3 ? v : d);

  // Sized along its own axes, turned by roll about z, pitch about x and yaw about y, then moved.
  function local(t) {
    const a = three(t.at, [0, 0, 0]), r = three(t.turn, [0, 0, 0]), s = three(t.size, [1, 1, 1]);
    const cy = Math.cos(r[1] * DEGREES), sy = Math.sin(r[1] * DEGREES), cp = Math.cos(r[0] * DEGREES),
      sp = Math.sin(r[0] * DEGREES), cr = Math.cos(r[2] * DEGREES), sr = Math.sin(r[2] * DEGREES);
    const M = new Float32Array(16);
    M[0] = (cy * cr + sy * sp * sr) * s[0]; M[1] = cp * sr * s[0]; M[2] = (-sy * cr + cy * sp * sr) * s[0];
    M[4] = (-cy * sr + sy * sp * cr) * s[1]; M[5] = cp * cr * s[1]; M[6] = (sy * sr + cy * sp * cr) * s[1];
    M[8] = sy * cp * s[2]; M[9] = -sp * s[2]; M[10] = cy * cp * s[2];
    M[12] = a[0]; M[13] = a[1]; M[14] = a[2]; M[15] = 1;
    return M;
  }

  function multiply(a, b) {
    const out = new Float32Array(16);
    for (let c = 0; c < 4; c++) {
      for (let r = 0; r < 4; r++) {
        out[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
      }
    }
    return out;
  }

  function identity() {
    const M = new Float32Array(16);
    M[0] = M[5] = M[10] = M[15] = 1;
    return M;
  }

  // Where each id first stands in a list of things, kept by list so that finding every thing's
  // parents doesn't scan the list again and again; made again when the list changed under it.
  const places = new WeakMap();

  function placesOf(things) {
    const at = new Map();
    for (let i = 0; i < things.length; i++) {
      const t = things[i];
      if (t && !at.has(t.id)) at.set(t.id, i);
    }
    places.set(things, at);
    return at;
  }

  function find(S, id) {
    const things = S && S.things;
    if (!things) return null;
    if (typeof things !== "object") {
      for (let i = 0; i < things.length; i++) {
        if (things[i] && things[i].id === id) return things[i];
      }
      return null;
    }
    let at = places.get(things), i = at && at.get(id);
    if (i === undefined || !things[i] || things[i].id !== id) {
      at = placesOf(things);
      i = at.get(id);
    }
    return i === undefined ? null : things[i];
  }

  // The walk up the parents stops at a thing met a second time, so a loop written by hand ends.
  function world(S, id, seen) {
    const t = find(S, id);
    if (!t) return identity();
    if (!t.parent) return local(t);
    seen = seen || new Set();
    if (seen.has(t)) return local(t);
    seen.add(t);
    return multiply(world(S, t.parent, seen), local(t));
  }

  // Every vertex of s written into d moved by M, normals through M's cofactors so that sizes
  // that differ by axis keep them across their faces. A mirroring M (a negative size) turns the
  // cofactors inwards and the triangles' winding round: both are put back, so faces stay outward.
  function bake(s, d, M) {
    const n = s.n;
    if (!n) return;
    d.room(n);
    const c0 = M[5] * M[10] - M[6] * M[9], c1 = M[6] * M[8] - M[4] * M[10], c2 = M[4] * M[9] - M[5] * M[8];
    const c3 = M[2] * M[9] - M[1] * M[10], c4 = M[0] * M[10] - M[2] * M[8], c5 = M[1] * M[8] - M[0] * M[9];
    const c6 = M[1] * M[6] - M[2] * M[5], c7 = M[2] * M[4] - M[0] * M[6], c8 = M[0] * M[5] - M[1] * M[4];
    const mirrored = M[0] * c0 + M[1] * c1 + M[2] * c2 < 0, k = mirrored ? -1 : 1;
    const f = s.f, i8 = s.i8, u8 = s.u8;
    for (let v = 0; v < n; v++) {
      // Mirrored, each whole triangle is written as its first, third and second corners.
      let i = v;
      if (mirrored && v - (v % 3) + 2 < n) i = v % 3 === 1 ? v + 1 : v % 3 === 2 ? v - 1 : v;
      const x = f[5 * i], y = f[5 * i + 1], z = f[5 * i + 2], j = 20 * i;
      const nx = i8[j + 12] / 127, ny = i8[j + 13] / 127, nz = i8[j + 14] / 127;
      let ox = (c0 * nx + c3 * ny + c6 * nz) * k, oy = (c1 * nx + c4 * ny + c7 * nz) * k, oz = (c2 * nx + c5 * ny + c8 * nz) * k;
      const l = Math.hypot(ox, oy, oz);
      if (l > 0) { ox /= l; oy /= l; oz /= l; }
      d.put(M[0] * x + M[4] * y + M[8] * z + M[12], M[1] * x + M[5] * y + M[9] * z + M[13],
        M[2] * x + M[6] * y + M[10] * z + M[14], ox, oy, oz, u8[j + 16], u8[j + 17], u8[j + 18], u8[j + 19], i8[j + 15]);
    }
  }

  const byte = (v) => Math.max(0, Math.min(255, Math.round(Number(v)) || 0));

  // A packed model: nv corners of 3 bytes each within its box, then nt triangles of three
  // 16-bit corner indexes and a colour index, all little-endian after the two counts.
  function emit(M3, name, p, m) {
    if (!p || typeof p.d !== "string" || !Array.isArray(p.box) || p.box.length !== 6) {
      throw new Error("the model " + name + " isn't packed as { box, c, d }");
    }
    const bytes = atob(p.d), at = (i) => bytes.charCodeAt(i), u16 = (i) => at(i) | (at(i + 1) << 8);
    if (bytes.length < 4) throw new Error("the model " + name + " is cut short");
    const nv = u16(0), nt = u16(2);
    if (bytes.length < 4 + 3 * nv + 7 * nt) throw new Error("the model " + name + " is cut short");
    const box = p.box.map(Number), corners = new Float64Array(3 * nv);
    for (let k = 0; k < 3 * nv; k++) corners[k] = box[k % 3] + (at(4 + k) / 255) * box[3 + k % 3];
    const colours = Array.isArray(p.c) ? p.c : [];
    const was = m.glow;
    m.at(0, 0, 0);
    try {
      for (let t = 0, o = 4 + 3 * nv; t < nt; t++, o += 7) {
        const a = u16(o), b = u16(o + 2), c = u16(o + 4), e = colours[at(o + 6)];
        if (a >= nv || b >= nv || c >= nv) throw new Error("the model " + name + " names a corner it doesn't have");
        const rgbg = Array.isArray(e) ? e : [200, 200, 200, 0];
        m.glow = Number(rgbg[3]) || 0;
        m.tri(corners[3 * a], corners[3 * a + 1], corners[3 * a + 2], corners[3 * b], corners[3 * b + 1],
          corners[3 * b + 2], corners[3 * c], corners[3 * c + 1], corners[3 * c + 2],
          (byte(rgbg[0]) << 16) | (byte(rgbg[1]) << 8) | byte(rgbg[2]));
      }
    } finally {
      m.glow = was;
    }
  }

  function pageModels() {
    try {
      return typeof MODELS === "undefined" ? null : MODELS; // eslint-disable-line no-undef
    } catch (e) {
      return null;
    }
  }

  function make(M3, kit, m, lamps, o, models) {
    if (typeof kit === "string" && kit.startsWith("model:")) {
      const all = models === undefined || models === null ? pageModels() : models;
      const name = kit.slice(6);
      const p = all && typeof all === "object" && Object.prototype.hasOwnProperty.call(all, name) ? all[name] : null;
      if (!p) return false;
      emit(M3, name, p, m);
      return true;
    }
    const builder = BUILDERS.get(kit);
    if (!builder) return false;
    builder(M3, m, lamps, o || {});
    return true;
  }

  function build(M3, S, mesh, lamps, models) {
    const things = S && S.things;
    if (!things) return 0;
    let count = 0;
    for (let i = 0; i < things.length; i++) {
      const t = things[i];
      if (!t || !t.kit) continue;
      const m = new M3.Mesh(1024), g = new M3.Mesh(64);
      let made = false;
      try {
        made = make(M3, t.kit, m, g, t, models);
      } catch (e) {
        made = false;
      }
      if (!made) continue;
      const W = world(S, t.id);
      bake(m, mesh, W);
      if (lamps) bake(g, lamps, W);
      count++;
    }
    return count;
  }

  return {
    build: build,
    make: make,
    world: (S, id) => world(S, id),
    local: local,
    bake: bake,
    kits: TABLE.map((e) => e[0]),
  };
})();
