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
const krScene = (function () {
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

  // What of a thing a builder reads besides its kit: the seed, the detail, both or neither.
  const SEED = 1, DETAIL = 2;

  // The kit's things, each built at the origin, turned 0, size 1, into m (lit) and lamps (its
  // own light), with what each reads of the thing.
  const TABLE = [
    ["fir", tree("fir"), SEED | DETAIL],
    ["birch", tree("birch"), SEED | DETAIL],
    ["oak", tree("oak"), SEED | DETAIL],
    ["crooked", tree("crooked"), SEED | DETAIL],
    ["dead", tree("dead"), SEED | DETAIL],
    ["pine", seeded((M3, m) => M3.Kit.pine(m, 0, 0, 0, 1, 0x4a3426, 0x2e5a3a)), SEED],
    ["palm", seeded((M3, m) => M3.Kit.palm(m, 0, 0, 0, 1, 0x7a5a3a, 0x3a8a4a)), SEED],
    ["rock", seeded((M3, m) => M3.Kit.rock(m, 0, 0, 1.4, 1.8, [0x4a4a52, 0x5c5a62, 0x6e6a70], 0x7a767c)), SEED],
    ["columns", (M3, m, lamps, o) =>
      M3.Kit.columns(m, 0, 0, 2, 3, [0x3a3a44, 0x464650, 0x52525c], 0x5e5e68, M3.U.rand(seedOf(o))), SEED],
    ["house-frame", house("frame"), SEED | DETAIL],
    ["house-logs", house("logs"), SEED | DETAIL],
    ["house-stone", house("stone"), SEED | DETAIL],
    ["house-planks", house("planks"), SEED | DETAIL],
    ["tower-block", tower(18, 14, 20, "block"), SEED | DETAIL],
    ["tower-tower", tower(24, 22, 70, "tower"), SEED | DETAIL],
    ["tower-shed", tower(30, 20, 9, "shed"), SEED | DETAIL],
    ["hut", (M3, m, lamps) => M3.Kit.hut(m, 0, 0, 0, 0, 0xb8a88c, 0x6a332c, lamps, 0xffd890), 0],
    ["lighthouse", (M3, m, lamps) => M3.Kit.lighthouse(m, 0, 0, 0, lamps), 0],
    ["buoy", (M3, m, lamps) => M3.Kit.buoy(m, 0, 0, 0xd84a3e, 0xf2efe8, lamps, 0xffe9a8), 0],
    ["barrel", (M3, m) => M3.Kit.barrel(m, 0, 0, 0, 1), 0],
    ["crate", (M3, m) => M3.Kit.crate(m, 0, 0, 0, 0, 1), 0],
    ["woodpile", (M3, m) => M3.Kit.woodpile(m, 0, 0, 0, 0, 1), 0],
    ["bench", (M3, m) => M3.Kit.bench(m, 0, 0, 0, 0, 1), 0],
    ["lamp", (M3, m) => M3.Kit.lamp(m, 0, 0, 0, 0, { h: 7, reach: 2.5 }), 0],
    ["car", (M3, m) => M3.Kit.car(m, { len: 4.35, wide: 1.82, high: 1.26, wing: 0.14, body: 0x39ff88 }), 0],
    ["cube", (M3, m) => m.at(0, 0, 0).box(0, 0, 0, 1, 1, 1, 0x8a8f94), 0],
  ];
  const BUILDERS = new Map(TABLE.map((e) => [e[0], e[1]]));
  const READS = new Map(TABLE.map((e) => [e[0], e[2]]));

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
  // A copy runs for every vertex of every thing placed: the page host does it natively
  // (KRMeshes.bake, the same bytes); elsewhere the script reads and writes the vertex records in
  // place, a vertex's bytes 12 to 15 (normal and spare byte) and 16 to 19 (colour) as whole 32-bit
  // words, and works a normal out only where it differs from the vertex before's (the three
  // corners of a triangle share theirs), giving the same bytes d.put would.
  /* global KRMeshes */
  const native = typeof KRMeshes === "object" && KRMeshes !== null && typeof KRMeshes.bake === "function"
    ? KRMeshes.bake : null;

  function bake(s, d, M) {
    const n = s.n;
    if (!n) return;
    d.room(n);
    if (native !== null && native(s.u8, n, d.u8, d.n, M)) {
      d.n += n;
      return;
    }
    const m0 = M[0], m1 = M[1], m2 = M[2], m4 = M[4], m5 = M[5], m6 = M[6], m8 = M[8], m9 = M[9], m10 = M[10],
      m12 = M[12], m13 = M[13], m14 = M[14];
    const c0 = m5 * m10 - m6 * m9, c1 = m6 * m8 - m4 * m10, c2 = m4 * m9 - m5 * m8;
    const c3 = m2 * m9 - m1 * m10, c4 = m0 * m10 - m2 * m8, c5 = m1 * m8 - m0 * m9;
    const c6 = m1 * m6 - m2 * m5, c7 = m2 * m4 - m0 * m6, c8 = m0 * m5 - m1 * m4;
    const mirrored = m0 * c0 + m1 * c1 + m2 * c2 < 0, k = mirrored ? -1 : 1;
    const sf = s.f, si8 = s.i8, df = d.f, di8 = d.i8;
    const s32 = new Int32Array(s.u8.buffer, s.u8.byteOffset, 5 * n);
    const d32 = new Int32Array(d.u8.buffer, d.u8.byteOffset + 20 * d.n, 5 * n);
    // Mirrored, each whole triangle is written as its first, third and second corners.
    const whole = mirrored ? n - (n % 3) : 0;
    let last = 0, lastOut = 0, known = false;
    for (let v = 0, o = 5 * d.n, w = 0; v < n; v++, o += 5, w += 5) {
      let a = w;
      if (v < whole) {
        const corner = v % 3;
        if (corner === 1) a += 5;
        else if (corner === 2) a -= 5;
      }
      const x = sf[a], y = sf[a + 1], z = sf[a + 2];
      df[o] = m0 * x + m4 * y + m8 * z + m12;
      df[o + 1] = m1 * x + m5 * y + m9 * z + m13;
      df[o + 2] = m2 * x + m6 * y + m10 * z + m14;
      const word = s32[a + 3];
      if (word === last && known) {
        d32[w + 3] = lastOut;
      } else {
        const j = 4 * a;
        const nx = si8[j + 12] / 127, ny = si8[j + 13] / 127, nz = si8[j + 14] / 127;
        let ox = (c0 * nx + c3 * ny + c6 * nz) * k, oy = (c1 * nx + c4 * ny + c7 * nz) * k,
          oz = (c2 * nx + c5 * ny + c8 * nz) * k;
        const l = Math.hypot(ox, oy, oz);
        if (l > 0) { ox /= l; oy /= l; oz /= l; }
        const p = 4 * o;
        di8[p + 12] = Math.round(ox * 127);
        di8[p + 13] = Math.round(oy * 127);
        di8[p + 14] = Math.round(oz * 127);
        di8[p + 15] = si8[j + 15];
        last = word;
        lastOut = d32[w + 3];
        known = true;
      }
      d32[w + 4] = s32[a + 4];
    }
    d.n += n;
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

  // Which things come out the same: a key of what the thing's builder reads (its kit, and its
  // seed and detail where the builder reads them), or null for a thing that can't be told apart
  // from its kit text alone (seed or detail not a plain value).
  const plain = (v) => v === null || (typeof v !== "object" && typeof v !== "function");

  function keyOf(t) {
    const kit = t.kit;
    if (typeof kit !== "string") return null;
    // (each kind of key begins with its own letter, so no kit text can spell another's)
    if (kit.startsWith("model:")) return "m" + kit;
    const reads = READS.get(kit);
    if (reads === undefined) return "u" + kit;
    const seed = reads & SEED ? seedOf(t) : 1, detail = reads & DETAIL ? detailOf(t) : 1;
    if (!plain(seed) || !plain(detail)) return null;
    return "k" + kit + "\n" + typeof seed + " " + String(seed) + "\n" + typeof detail + " " + String(detail);
  }

  // The thing built at the origin: { m, g } its lit and own-light meshes, or null when it isn't
  // built (no such kit or model, or its builder threw).
  function made(M3, t, models) {
    const m = new M3.Mesh(1024), g = new M3.Mesh(64);
    try {
      return make(M3, t.kit, m, g, t, models) ? { m: m, g: g } : null;
    } catch (e) {
      return null;
    }
  }

  // Things that come out the same are built once and baked as copies: a built thing is kept
  // while more things of its key are still to come.
  function build(M3, S, mesh, lamps, models) {
    const things = S && S.things;
    if (!things) return 0;
    const keys = new Array(things.length), left = new Map();
    for (let i = 0; i < things.length; i++) {
      const t = things[i];
      if (!t || !t.kit) continue;
      const key = keyOf(t);
      keys[i] = key;
      if (key !== null) left.set(key, (left.get(key) || 0) + 1);
    }
    const kept = new Map();
    let count = 0;
    for (let i = 0; i < things.length; i++) {
      const t = things[i];
      if (!t || !t.kit) continue;
      const key = keys[i];
      let built;
      if (key === null) {
        built = made(M3, t, models);
      } else {
        built = kept.get(key);
        if (built === undefined) {
          built = made(M3, t, models);
          // Room for all its copies at once: a mesh grown copy by copy is copied whole again and
          // again as it doubles.
          const copies = left.get(key);
          if (built && copies > 1) {
            mesh.room(built.m.n * copies);
            if (lamps) lamps.room(built.g.n * copies);
          }
        }
        const more = left.get(key) - 1;
        left.set(key, more);
        if (more > 0) kept.set(key, built);
        else kept.delete(key);
      }
      if (!built) continue;
      const W = world(S, t.id);
      bake(built.m, mesh, W);
      if (lamps) bake(built.g, lamps, W);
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
