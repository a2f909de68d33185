// The studio's bench: a hidden page where the game's own Mur3D draws the kit of things, a game's
// bodies in their poses and the scene editor's scene, so the studio shows what the engine shows.
// The studio calls KRBench with plain values and reads plain data back; each bench tick runs one
// frame of the view on show (KRBench.show).
//
//   KRBench.ok                     whether Mur3D got a WebGL context here
//   KRBench.open(b, keep)          a game's blocks { name, floor, models, poses, bodies }
//   KRBench.show(name)             "kit", "poses", "scene" or nothing
//   KRBench.view(w, h, lines)      the studio's view size and the floor's lines
//   KRBench.kit / poses / scene    the three views
//   KRBench.kitCode(id, seed, detail), KRBench.kitIds(), KRBench.commas(n)
//
// Its sections, in order:
//   Numbers as text                   commas, kilobytes, the floors' frame budgets
//   The canvas and the view           the WebGL context and the canvas sized to the studio's view
//   The kit                           the kit's things, each with its builder and code line
//   The kit view                      one thing or a row of five, turning on a floor's lines
//   The poses view                    a game's bodies in their poses, the edits and their text
//   The scene view                    the scene editor's things, their models built once, a
//                                     few each frame
//     Every thing's place in the world  (inside the scene view) world matrices kept between calls
//   The frame                         the tick of the view on show, and KRBench itself
(function (global) {
  "use strict";

  const M3 = global.Mur3D;

  // ---- Numbers as text -------------------------------------------------------------------------

  function commas(n) {
    const r = Math.round(Number(n)) || 0;
    const digits = String(Math.abs(r));
    let out = "";
    for (let i = 0; i < digits.length; i++) {
      if (i > 0 && (digits.length - i) % 3 === 0) out += ",";
      out += digits[i];
    }
    return (r < 0 ? "-" : "") + out;
  }

  function kb(b) {
    return b >= 1048576 ? (b / 1048576).toFixed(2) + " MB" : (b / 1024).toFixed(1) + " KB";
  }

  // What one frame may cost on a floor, measured on its hardware; only the pi3 has been.
  const BUDGETS = { pi3: { draws: 30, tris: 15000, garbage: 300 } };
  const budgetOf = (floor) => (Object.prototype.hasOwnProperty.call(BUDGETS, floor) ? BUDGETS[floor] : null);

  // ---- The canvas and the view -----------------------------------------------------------------

  const canvas = document.createElement("canvas");
  let gl = null;
  try {
    gl = new M3.GL(canvas, { antialias: false });
  } catch (e) {
    gl = null;
  }

  const VIEW = { screen: "", width: 640, height: 360, lines: 360 };

  function size(pixels) {
    const full = Math.max(16, Math.round(VIEW.height));
    const h = pixels ? Math.min(VIEW.lines, full) : full;
    const w = Math.max(16, Math.round((h * VIEW.width) / Math.max(1, VIEW.height)));
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
  }

  const IDENTITY = M3.M4.ident(new Float32Array(16));
  const placed = (x, y, z, yaw) => M3.M4.model(new Float32Array(16), x, y, z, yaw || 0, 0, 0, 1);

  // ---- The kit ---------------------------------------------------------------------------------

  const DETAILS = [0, 1, 2];

  function treeThing(id, name, about) {
    return {
      id, name, group: "trees", details: DETAILS, seeded: true, about,
      build: (m, glow, seed, detail) =>
        M3.Kit.tree(m, glow, 0, 0, 0, 0, 1, Object.assign({}, M3.Kit.TREES[id], { seed: seed, detail: detail })),
      code: (seed, detail) =>
        "M3.Kit.tree(m, glow, x, y, z, yaw, 1, Object.assign({}, M3.Kit.TREES." + id + ", { seed: " + seed +
        ", detail: " + detail + " }));",
    };
  }

  function houseThing(walls, about) {
    return {
      id: "house-" + walls, name: "house, " + walls, group: "buildings", details: DETAILS, seeded: true, about,
      build: (m, glow, seed, detail) =>
        M3.Kit.house(m, glow, 0, 0, 0, 0, 1, { seed: seed, detail: detail, walls: walls }),
      code: (seed, detail) =>
        "M3.Kit.house(m, glow, x, y, z, yaw, 1, { seed: " + seed + ", detail: " + detail + ", walls: \"" + walls +
        "\" });",
    };
  }

  function towerThing(kind, name, w, d, h, about) {
    return {
      id: "tower-" + kind, name, group: "buildings", details: DETAILS, seeded: true, about,
      build: (m, glow, seed, detail) =>
        M3.Kit.tower(m, glow, 0, 0, 0, 0, w, d, h, { seed: seed, detail: detail, kind: kind, sign: 0xff2e88 }),
      code: (seed, detail) =>
        "M3.Kit.tower(m, glow, x, y, z, yaw, " + w + ", " + d + ", " + h + ", { seed: " + seed + ", detail: " +
        detail + ", kind: \"" + kind + "\", sign: 0xff2e88 });",
    };
  }

  // Things whose code line is fixed; `seeded` ones draw their randomness from the mesh's seed.
  function plainThing(id, name, group, seeded, about, line, build) {
    return {
      id, name, group, details: null, seeded, about,
      build: seeded
        ? (m, glow, seed) => {
          m.seed = seed;
          build(m, glow);
        }
        : (m, glow) => build(m, glow),
      code: () => line,
    };
  }

  const KIT = [
    treeThing("fir", "fir", "Skirts of boughs, each over the one below."),
    treeThing("birch", "birch", "A pale leaning trunk with its marks, clumps up it."),
    treeThing("oak", "oak", "A ring of clumps on boughs under one at the top."),
    treeThing("crooked", "crooked tree", "Flat clumps at the ends of crooked boughs."),
    treeThing("dead", "dead tree", "Boughs alone, forked at the top detail."),
    plainThing("pine", "pine, plain", "trees", true, "Two cones on a trunk: the fewest triangles.",
      "M3.Kit.pine(m, x, y, z, 1, 0x4a3426, 0x2e5a3a);", (m) => M3.Kit.pine(m, 0, 0, 0, 1, 0x4a3426, 0x2e5a3a)),
    plainThing("palm", "palm", "trees", true, "A trunk and six fronds, seen from both sides.",
      "M3.Kit.palm(m, x, y, z, 1, 0x7a5a3a, 0x3a8a4a);", (m) => M3.Kit.palm(m, 0, 0, 0, 1, 0x7a5a3a, 0x3a8a4a)),
    plainThing("rock", "rock", "land", true, "A crag, uneven by the mesh's seed.",
      "M3.Kit.rock(m, x, z, 1.4, 1.8, [0x4a4a52, 0x5c5a62, 0x6e6a70], 0x7a767c);",
      (m) => M3.Kit.rock(m, 0, 0, 1.4, 1.8, [0x4a4a52, 0x5c5a62, 0x6e6a70], 0x7a767c)),
    {
      id: "columns", name: "basalt columns", group: "land", details: null, seeded: true,
      about: "Six-sided columns of different heights.",
      build: (m, glow, seed) =>
        M3.Kit.columns(m, 0, 0, 2, 3, [0x3a3a44, 0x464650, 0x52525c], 0x5e5e68, M3.U.rand(seed)),
      code: (seed) =>
        "M3.Kit.columns(m, x, z, 2, 3, [0x3a3a44, 0x464650, 0x52525c], 0x5e5e68, M3.U.rand(" + seed + "));",
    },
    houseThing("frame", "Plaster in a timber frame, a shingle roof, lit windows."),
    houseThing("logs", "Logs laid one on another, their ends crossing."),
    houseThing("stone", "Courses of dressed stone, quoins at the corners."),
    houseThing("planks", "Boards standing side by side, bound with straps."),
    towerThing("block", "town block", 18, 14, 20,
      "A town building: storeys of windows, some lit, a shop front and its sign."),
    towerThing("tower", "tower", 24, 22, 70, "Tall, its top set back, a red light on its mast."),
    towerThing("shed", "shed", 30, 20, 9, "Low and wide under a pitched roof: a big door, a lamp over it."),
    plainThing("hut", "hut", "buildings", false, "Four walls and a roof, a lit window.",
      "M3.Kit.hut(m, x, y, z, yaw, 0xb8a88c, 0x6a332c, lamps, 0xffd890);",
      (m, lamps) => M3.Kit.hut(m, 0, 0, 0, 0, 0xb8a88c, 0x6a332c, lamps, 0xffd890)),
    plainThing("lighthouse", "lighthouse", "buildings", false, "Banded, with its lamp room.",
      "M3.Kit.lighthouse(m, x, y, z, lamps);", (m, lamps) => M3.Kit.lighthouse(m, 0, 0, 0, lamps)),
    plainThing("buoy", "buoy", "things", false, "A striped float with a pole and a lamp.",
      "M3.Kit.buoy(m, x, z, 0xd84a3e, 0xf2efe8, lamps, 0xffe9a8);",
      (m, lamps) => M3.Kit.buoy(m, 0, 0, 0xd84a3e, 0xf2efe8, lamps, 0xffe9a8)),
    plainThing("barrel", "barrel", "things", false, "Staves and two hoops.",
      "M3.Kit.barrel(m, x, y, z, 1);", (m) => M3.Kit.barrel(m, 0, 0, 0, 1)),
    plainThing("crate", "crate", "things", false, "Boards with their battens.",
      "M3.Kit.crate(m, x, y, z, yaw, 1);", (m) => M3.Kit.crate(m, 0, 0, 0, 0, 1)),
    plainThing("woodpile", "woodpile", "things", false, "Cut logs stacked, their ends showing.",
      "M3.Kit.woodpile(m, x, y, z, yaw, 1);", (m) => M3.Kit.woodpile(m, 0, 0, 0, 0, 1)),
    plainThing("bench", "bench", "things", false, "A plank on two legs.",
      "M3.Kit.bench(m, x, y, z, yaw, 1);", (m) => M3.Kit.bench(m, 0, 0, 0, 0, 1)),
    plainThing("lamp", "street lamp", "things", false, "A post, an arm over the road, its head lit.",
      "M3.Kit.lamp(m, x, y, z, yaw, { h: 7, reach: 2.5 });", (m) => M3.Kit.lamp(m, 0, 0, 0, 0, { h: 7, reach: 2.5 })),
    plainThing("car", "car", "things", false,
      "From a recipe of lengths, heights and colours; its lights lit by themselves.",
      "M3.Kit.car(m, { len: 4.35, wide: 1.82, high: 1.26, wing: 0.14, body: 0x39ff88 });",
      (m) => M3.Kit.car(m, { len: 4.35, wide: 1.82, high: 1.26, wing: 0.14, body: 0x39ff88 })),
  ];
  const KIT_BY_ID = new Map(KIT.map((t) => [t.id, t]));

  const LIGHTS = [
    { id: "day", name: "day", sun: [-0.4, 0.85, 0.35], sunCol: 0xefe6d2, amb: 0x46525e, ground: 0x1a1612 },
    { id: "evening", name: "evening", sun: [-0.6, 0.56, 0.7], sunCol: 0xffc296, amb: 0x60669a, ground: 0x241c30 },
    { id: "overcast", name: "overcast", sun: [0.2, 1, 0.1], sunCol: 0x6a7078, amb: 0x8a9098, ground: 0x2a2c2e },
    { id: "night", name: "night", sun: [0.3, 0.6, -0.5], sunCol: 0x30406a, amb: 0x1a2030, ground: 0x0a0c12 },
  ];
  const lightOf = (id, present) => LIGHTS.find((l) => l.id === id) || present;

  // A view's turning as a set asks it: a yaw puts it there and stops the idle spin until a turn, a
  // turn (a drag) moves it and starts the idle count again; "held" says a drag is going on.
  function turnBy(V, o) {
    if (o.yaw !== undefined) {
      V.yaw = Number(o.yaw) || 0;
      V.idle = -1e9;
    }
    if (o.turn !== undefined) {
      V.yaw -= Number(o.turn) || 0;
      V.idle = 0;
    }
    if (o.held !== undefined) V.held = !!o.held;
  }

  // The view's air with a light over it.
  function air(light, near, far) {
    gl.light({
      fog: 0x050706, top: 0x0b1a12, horizon: 0x0f2a1c, near: near, far: far,
      sun: light.sun, sunCol: light.sunCol, amb: light.amb, ground: light.ground,
    });
  }

  const message = (e) => (e && e.message !== undefined ? String(e.message) : String(e));

  // Boxes 0.004 high laid each way across [-reach, reach] at 1 m: a floor's measuring lines.
  function lines(m, reach, length, width, colourOf) {
    for (let i = -reach; i <= reach; i++) {
      const c = colourOf(i), w = width(i);
      m.box(i, -0.002, 0, w, 0.004, length, c);
      m.box(0, -0.002, i, length, 0.004, w, c);
    }
    return m;
  }

  // ---- The kit view ----------------------------------------------------------------------------

  const kit = (function () {
    const K = {
      thing: KIT[0], detail: 1, seed: 1, row: false, pixels: true, light: LIGHTS[0], yaw: 0.6, idle: 0,
      held: false, floor: "pi3", copies: [], B: [0, 1], count: { tris: 0, glow: 0, w: 0, h: 0 }, error: "",
    };
    let ground = null, grid = null, person = null;
    if (gl) {
      ground = gl.upload(new M3.Mesh(64).disc(16, 48, -0.004, 0x2a3324));
      const g = new M3.Mesh(1024);
      g.glow = 127;
      grid = gl.upload(lines(g, 8, 16, () => 0.012, (i) => (i === 0 ? 0x2f8a56 : 0x1c4a30)));
      const p = new M3.Mesh(128);
      p.stack([[0.2, 0], [0.24, 1.0], [0.2, 1.42]], 6, [0x6a3a5a, 0x7a4468]);
      p.at(0, 1.6, 0).ico(0.17, 0xc8a890);
      person = gl.upload(p);
    }

    function takes() {
      const d = K.thing.details;
      if (!d) return null;
      return d.indexOf(K.detail) >= 0 ? K.detail : d[d.length - 1];
    }

    function freeCopies() {
      for (const c of K.copies) {
        gl.free(c.mesh);
        if (c.glow) gl.free(c.glow);
      }
      K.copies = [];
    }

    function build() {
      if (!gl || !K.thing) return;
      freeCopies();
      K.error = "";
      const n = K.row ? 5 : 1, detail = takes() === null ? 1 : takes();
      const built = [];
      let first = null;
      try {
        for (let k = 0; k < n; k++) {
          const m = new M3.Mesh(1024), glow = new M3.Mesh(64);
          K.thing.build(m, glow, K.seed + k, detail);
          built.push({
            mesh: gl.upload(m), glow: glow.n ? gl.upload(glow) : null, tris: m.n / 3, glowTris: glow.n / 3,
            sphere: m.bounds(),
          });
          if (k === 0) first = m;
        }
      } catch (e) {
        for (const c of built) {
          gl.free(c.mesh);
          if (c.glow) gl.free(c.glow);
        }
        K.error = message(e);
        return;
      }
      K.copies = built;
      let x0 = Infinity, x1 = -Infinity, z0 = Infinity, z1 = -Infinity, top = 0;
      for (let v = 0; v < first.n; v++) {
        const x = first.f[5 * v], y = first.f[5 * v + 1], z = first.f[5 * v + 2];
        if (x < x0) x0 = x; if (x > x1) x1 = x;
        if (z < z0) z0 = z; if (z > z1) z1 = z;
        if (y > top) top = y;
      }
      const w = first.n ? Math.max(x1 - x0, z1 - z0) : 0;
      K.count = { tris: built[0].tris, glow: built[0].glowTris, w: w, h: first.n ? top : 0 };
      K.B = [0, 0];
      for (const c of built) {
        K.B[0] = Math.max(K.B[0], c.sphere[3]);
        K.B[1] = Math.max(K.B[1], c.sphere[1]);
      }
    }

    function draw() {
      if (!gl || !K.copies.length) return;
      size(K.pixels);
      const n = K.copies.length, R = K.B[0];
      const gap = R * 1.7 + 0.6, span = ((n - 1) * gap) / 2 + R;
      const aspect = canvas.width / Math.max(1, canvas.height), fov = 0.7, k = Math.tan(fov / 2);
      const dist = Math.max((R * 1.25) / k, (span + 1.2) / (k * aspect)) + R * 0.4;
      air(K.light, dist * 2, dist * 6);
      // The near plane moves out with the camera: at 0.1 a tall thing seen from far off leaves too
      // little depth between a wall and the panes 2 cm in front of it, and they flicker.
      gl.begin(Math.sin(K.yaw) * dist, K.B[1] + dist * 0.2, Math.cos(K.yaw) * dist, 0, K.B[1], 0, fov,
        Math.max(0.1, dist * 0.05), dist * 8);
      gl.lit(ground, IDENTITY, 1, 1, 1);
      gl.lit(grid, IDENTITY, 1, 1, 1, 1);
      for (let i = 0; i < n; i++) {
        const M = placed((i - (n - 1) / 2) * gap, 0, 0);
        gl.lit(K.copies[i].mesh, M, 1, 1, 1);
        if (K.copies[i].glow) gl.lit(K.copies[i].glow, M, 1, 1, 1, 1);
      }
      gl.lit(person, placed(-span - 0.7, 0, 0.4), 1, 1, 1);
    }

    function step(dt) {
      if (!K.held) {
        K.idle += dt;
        if (K.idle > 2) K.yaw += dt * 0.25;
      }
      draw();
    }

    function open(floor) {
      K.floor = floor || "pi3";
    }

    function set(o) {
      o = o || {};
      let rebuild = false;
      if (o.thing !== undefined && KIT_BY_ID.has(o.thing) && KIT_BY_ID.get(o.thing) !== K.thing) {
        K.thing = KIT_BY_ID.get(o.thing);
        rebuild = true;
      }
      if (o.detail !== undefined && o.detail !== K.detail) {
        K.detail = o.detail;
        rebuild = true;
      }
      if (o.seed !== undefined) {
        const seed = Math.max(1, Math.round(Number(o.seed)) || 1);
        if (seed !== K.seed) {
          K.seed = seed;
          rebuild = true;
        }
      }
      if (o.row !== undefined && !!o.row !== K.row) {
        K.row = !!o.row;
        rebuild = true;
      }
      if (o.pixels !== undefined) K.pixels = !!o.pixels;
      if (o.light !== undefined) K.light = lightOf(o.light, K.light);
      turnBy(K, o);
      if (rebuild || !K.copies.length) build();
      return state();
    }

    function state() {
      if (!K.copies.length && !K.error) build();
      const budget = budgetOf(K.floor), c = K.count, all = c.tris + c.glow, t = K.thing, detail = takes();
      let hud = t.name;
      if (t.details) hud += " · detail " + detail;
      if (t.seeded) hud += " · seed " + K.seed;
      hud += " · " + K.light.name + " · " + canvas.height + " lines";
      return {
        list: KIT.map((e) => ({ id: e.id, name: e.name, group: e.group })),
        thing: t.id,
        details: t.details ? t.details.slice() : [],
        detail: detail,
        seeded: !!t.seeded,
        seed: K.seed,
        row: K.row,
        pixels: K.pixels,
        lights: LIGHTS.map((l) => ({ id: l.id, name: l.name })),
        light: K.light.id,
        about: t.about,
        error: K.error,
        tris: commas(c.tris) + (c.glow ? " and " + commas(c.glow) + " of its own light" : ""),
        bytes: ((all * 60) / 1024).toFixed(1) + " KB",
        size: c.h.toFixed(1) + " m tall, " + c.w.toFixed(1) + " m across",
        fitH: "in a frame on the floor (" + K.floor + ")",
        fit: budget ? Math.min(1, all / budget.tris) : 0,
        fitN: budget
          ? commas(all) + " of ~" + commas(budget.tris) + ": " + commas(Math.floor(budget.tris / Math.max(1, all))) +
            " of these fill it"
          : commas(all),
        note: budget
          ? "Still things are built into the world's chunks once, so they cost a frame their triangles and no draw " +
            "call of their own. The floor's frame holds about " + commas(budget.tris) +
            " triangles at 60 a second, for everything in view."
          : "No budget is measured for this floor yet: the bench on that hardware sets it.",
        code: t.code(K.seed, detail === null ? 1 : detail),
        yaw: K.yaw,
        count: K.copies.length,
        hud: hud,
        canvas: [canvas.width, canvas.height],
      };
    }

    return { list: KIT, step, open, set, state };
  })();

  // ---- The poses view --------------------------------------------------------------------------

  const poses = (function () {
    const IDENT = /^[A-Za-z_$][A-Za-z0-9_$]*$/;
    const P = {
      game: null, none: "", name: "", look: null, pose: "", clip: "", joint: "", clipAt: 0, lineup: false,
      pixels: true, playing: true, rate: 6, time: 0, yaw: 0.6, held: false, idle: 0, mark: null, draws: 0,
      tris: 0, edited: new Set(), baked: new Map(),
    };
    let ground = null, markMesh = null, scratch = null;
    if (gl) {
      const g = new M3.Mesh(2048).disc(14, 48, -0.002, 0x101612);
      g.glow = 127;
      for (let i = -6; i <= 6; i++) {
        const c = i === 0 ? 0x1f7a4a : 0x0f3a24;
        g.box(i, -0.001, 0, 0.012, 0.004, 12, c);
        g.box(0, -0.001, i, 12, 0.004, 0.012, c);
      }
      ground = gl.upload(g);
      const mk = new M3.Mesh(64);
      mk.glow = 127;
      markMesh = gl.upload(mk.ico(0.07, 0xff2e88));
      scratch = new M3.Mesh(2048);
    }

    function evaluate(b) {
      const attrs = (b.bodies && b.bodies.attrs) || {};
      const build = attrs.build, rig = attrs.rig;
      const looks = String(attrs.looks || "").split(",").map((s) => s.trim()).filter((s) => s !== "");
      const fine = (s) => typeof s === "string" && IDENT.test(s);
      if (!fine(build) || !looks.length || !looks.every(fine) || (rig !== undefined && !fine(rig))) {
        throw new Error("the bodies mark needs build=… and looks=… (names in the block)");
      }
      const source = (typeof b.models === "string" ? b.models : "const MODELS = {};") + "\n" + b.poses + "\n" +
        b.bodies.text + "\nreturn { poses: POSES, build: " + build + ", rig: " + (rig || "null") + ", looks: { " +
        looks.map((n) => JSON.stringify(n) + ": " + n).join(", ") + " } };";
      return { found: new Function("M3", source)(M3), groups: looks };
    }

    function arc(n) {
      const R = 6.2, half = Math.max(1, Math.ceil((n - 1) / 2)), out = [];
      for (let k = 0; k < n; k++) {
        const side = k === 0 ? 0 : k % 2 ? -Math.ceil(k / 2) : Math.ceil(k / 2);
        const a = (side * 1.25) / half, x = Math.sin(a) * R, z = 3.4 - Math.cos(a) * R;
        out.push({ side: side, x: x, z: z, yaw: Math.atan2(-x, 6 - z) });
      }
      return out;
    }

    function freeAll() {
      for (const byPose of P.baked.values()) for (const e of byPose.values()) gl.free(e.h);
      P.baked.clear();
    }

    function rebake(pose) {
      for (const byPose of P.baked.values()) {
        const e = byPose.get(pose);
        if (e) {
          gl.free(e.h);
          byPose.delete(pose);
        }
      }
      P.mark = null;
    }

    function slot(look, pose) {
      let byPose = P.baked.get(look.id);
      if (!byPose) P.baked.set(look.id, (byPose = new Map()));
      let e = byPose.get(pose);
      if (!e) {
        const m = new M3.Mesh(2048);
        P.game.build(m, look.settings, pose, 1);
        e = { h: gl.upload(m), tris: m.n / 3 };
        byPose.set(pose, e);
      }
      return e;
    }

    const deepCopy = (v) => JSON.parse(JSON.stringify(v));
    const jointNames = () => P.game.rig.joints.map((j) => j[0]);
    const hasJoint = (name) => Object.prototype.hasOwnProperty.call(P.game.rig.index, name);
    const hasPose = (name) => Object.prototype.hasOwnProperty.call(P.game.poses, name);
    function rootName() {
      const j = P.game.rig.joints.find((row) => row[1] < 0);
      return j ? j[0] : null;
    }

    function read(b, keep) {
      if (gl) freeAll();
      const before = P.look ? P.look.id : null;
      P.game = null;
      P.none = "";
      P.mark = null;
      if (!keep) P.edited = new Set();
      P.name = b && typeof b.name === "string" ? b.name : "";
      const floor = (b && b.floor) || "pi3";
      if (!gl) {
        P.none = "No WebGL here, so the bodies can't be drawn.";
        return;
      }
      if (!b || typeof b.poses !== "string" || !b.bodies || typeof b.bodies.text !== "string") {
        P.none = P.name + " has no bodies marked for the maker yet (a poses block and a bodies block).";
        return;
      }
      try {
        const { found, groups } = evaluate(b);
        const looks = [];
        for (const group of groups) {
          const set = found.looks[group] || {};
          for (const name of Object.keys(set)) looks.push({ id: group + "." + name, name, group, settings: set[name] });
        }
        if (!looks.length) throw new Error("the bodies block has no looks");
        const game = {
          poses: found.poses, orig: deepCopy(found.poses), build: found.build, rig: found.rig || new M3.Rig(),
          looks, clips: M3.Rig.clips(found.poses), text: b.poses, floor, budget: budgetOf(floor), arc: arc(looks.length),
        };
        P.game = game;
        const clipNames = Object.keys(game.clips);
        if (!clipNames.length) throw new Error("the poses block has no poses");
        const kept = keep ? looks.find((l) => l.id === before) : null;
        if (!kept) {
          P.look = looks[0];
          P.clip = game.clips.walk ? "walk" : clipNames[0];
          P.clipAt = 0;
          P.pose = game.clips[P.clip][0];
        } else {
          P.look = kept;
          if (!hasPose(P.pose)) {
            P.clip = clipNames[0];
            P.clipAt = 0;
            P.pose = game.clips[P.clip][0];
          }
          if (!game.clips[P.clip]) P.clip = clipNames[0];
        }
        if (!P.joint || !hasJoint(P.joint)) {
          const names = jointNames();
          P.joint = hasJoint("armR") ? "armR" : names.length > 1 ? names[1] : names[0];
        }
      } catch (e) {
        P.game = null;
        P.none = "Couldn't read " + P.name + "'s bodies: " + message(e);
      }
    }

    function value(pose, joint, k) {
      const p = P.game.poses[pose] || {};
      if (joint === rootName()) return (k === 0 ? +p.y : +p.lean) || 0;
      const v = p[joint];
      return Array.isArray(v) ? +v[k] || 0 : 0;
    }

    function num(v) {
      const r = Math.round(Number(v) * 1000) / 1000;
      return r === 0 ? "0" : String(r);
    }

    function poseText(p) {
      return "{ " + Object.keys(p).map((k) => {
        const v = p[k];
        return k + ": " + (Array.isArray(v) ? "[" + v.map(num).join(", ") + "]" : num(v));
      }).join(", ") + " }";
    }

    const escaped = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

    // The kept text with each edited pose written back where it stands alone on one line, under
    // its name as written there (bare or quoted).
    function blockText() {
      let text = P.game.text;
      for (const pose of P.edited) {
        if (!hasPose(pose)) continue;
        const name = escaped(pose);
        const line = new RegExp("^([ \\t]*)(" + name + "|\"" + name + "\"|'" + name + "')[ \\t]*:[ \\t]*\\{.*\\}(,?)[ \\t]*$", "m");
        text = text.replace(line, (all, indent, key, comma) => indent + key + ": " + poseText(P.game.poses[pose]) + comma);
      }
      return text;
    }

    function setVal(pose, joint, k, v) {
      if (!P.game) return;
      if (!hasPose(pose)) throw new Error("the game has no pose " + JSON.stringify(String(pose)));
      P.game.rig.joint(joint);
      P.playing = false;
      const p = P.game.poses[pose];
      if (joint === rootName()) {
        if (Number(k) === 0) p.y = Number(v);
        else p.lean = Number(v);
      } else {
        if (!Array.isArray(p[joint])) p[joint] = [0, 0, 0];
        p[joint][k] = Number(v);
      }
      P.edited.add(pose);
      rebake(pose);
    }

    function mirror() {
      if (!P.game) return;
      P.game.poses[P.pose] = P.game.rig.mirror(P.game.poses[P.pose]);
      P.edited.add(P.pose);
      rebake(P.pose);
    }

    function revert() {
      if (!P.game) return;
      P.game.poses[P.pose] = deepCopy(P.game.orig[P.pose]);
      P.edited.delete(P.pose);
      rebake(P.pose);
    }

    function saved() {
      if (!P.game) return;
      P.game.text = blockText();
      P.edited = new Set();
      P.game.orig = deepCopy(P.game.poses);
    }

    function poseLine() {
      return P.game ? P.pose + ": " + poseText(P.game.poses[P.pose]) + "," : "";
    }

    function blockAll() {
      return P.game ? "/* maker: poses */" + blockText() + "/* maker: end */" : "";
    }

    function draw() {
      if (!gl) return;
      size(P.pixels);
      air({ sun: [-0.4, 0.85, 0.35], sunCol: 0xefe6d2, amb: 0x46525e, ground: 0x1a1612 }, 12, 40);
      const aspect = canvas.width / Math.max(1, canvas.height);
      const lineup = P.game && P.lineup;
      const fov = lineup ? 0.8 : 0.72, k = Math.tan(fov / 2), target = lineup ? 1.4 : 1.2;
      const dist = lineup ? Math.max(11.5, 7.4 / (k * aspect) + 3) : Math.max(1.75 / k, 1.6 / (k * aspect));
      const eyeY = lineup ? 1.4 + dist * 0.26 : 1.2 + dist * 0.16;
      gl.begin(Math.sin(P.yaw) * dist, eyeY, Math.cos(P.yaw) * dist, 0, target, 0, fov, 0.1, 80);
      gl.lit(ground, IDENTITY, 1, 1, 1);
      if (P.game) {
        if (lineup) {
          P.game.looks.forEach((look, i) => {
            const at = P.game.arc[i];
            gl.moved(slot(look, P.pose).h, placed(at.x, 0, at.z, at.yaw), 1, 1, 1, 0, 0.35);
          });
        } else {
          gl.moved(slot(P.look, P.pose).h, IDENTITY, 1, 1, 1, 0, 0.35);
          if (!P.mark) {
            scratch.reset();
            P.game.build(scratch, P.look.settings, P.pose, 1);
            P.mark = P.game.rig.where(P.joint);
          }
          gl.through(true);
          gl.moved(markMesh, placed(P.mark[0], P.mark[1], P.mark[2]), 1, 1, 1, 1, 0);
          gl.through(false);
        }
      }
      P.draws = gl.calls;
      P.tris = Math.round(gl.tris);
    }

    function step(dt) {
      if (P.game && P.playing) {
        P.time += dt * P.rate;
        if (P.time >= 1) {
          P.time -= Math.floor(P.time);
          const clip = P.game.clips[P.clip];
          P.clipAt = (P.clipAt + 1) % clip.length;
          P.pose = clip[P.clipAt];
          P.mark = null;
        }
      }
      if (!P.held) {
        P.idle += dt;
        if (P.idle > 2) {
          if (P.game && P.lineup) P.yaw += (0.45 * Math.sin(performance.now() / 5000) - P.yaw) * Math.min(1, dt);
          else P.yaw += 0.25 * dt;
        }
      }
      draw();
    }

    function set(o) {
      o = o || {};
      if (!P.game) return state();
      const g = P.game;
      if (o.look !== undefined) {
        const look = g.looks.find((l) => l.id === o.look) || g.looks.find((l) => l.name === o.look);
        if (look) P.look = look;
        P.mark = null;
      }
      if (o.clip !== undefined && Object.prototype.hasOwnProperty.call(g.clips, o.clip)) {
        P.clip = o.clip;
        P.clipAt = 0;
        P.pose = g.clips[o.clip][0];
        P.time = 0;
        P.mark = null;
      }
      if (o.pose !== undefined && hasPose(o.pose)) {
        P.playing = false;
        P.pose = o.pose;
        P.clipAt = Math.max(0, g.clips[P.clip].indexOf(o.pose));
        P.mark = null;
      }
      if (o.joint !== undefined && hasJoint(o.joint)) {
        P.joint = o.joint;
        P.mark = null;
      }
      if (o.lineup !== undefined) P.lineup = !!o.lineup;
      if (o.playing !== undefined) P.playing = !!o.playing;
      if (o.pixels !== undefined) P.pixels = !!o.pixels;
      if (o.rate !== undefined) P.rate = Number(o.rate) || 0;
      turnBy(P, o);
      return state();
    }

    function state() {
      if (!P.game) return { ok: false, none: P.none, name: P.name };
      const g = P.game, look = P.look;
      let all = 0, count = 0;
      for (const name of Object.keys(g.poses)) {
        all += slot(look, name).tris;
        count++;
      }
      const poseTris = slot(look, P.pose).tris;
      const root = rootName(), edited = P.edited.has(P.pose);
      const sliders = P.joint === root
        ? [["down", 0, -1, 0.2], ["lean", 1, -1.6, 1.6]]
        : [["swing", 0, -3.2, 3.2], ["roll", 1, -3.2, 3.2], ["turn", 2, -3.2, 3.2]];
      const b = g.budget;
      const text = P.edited.size ? blockText() : g.text;
      return {
        ok: true,
        name: P.name,
        looks: g.looks.map((l) => ({ id: l.id, name: l.name, group: l.group })),
        look: look.id,
        clips: Object.keys(g.clips).map((c) => ({ name: c, edited: g.clips[c].some((p) => P.edited.has(p)) })),
        clip: P.clip,
        frames: g.clips[P.clip].map((p) => ({ name: p, edited: P.edited.has(p) })),
        pose: P.pose,
        joints: jointNames(),
        joint: P.joint,
        sliders: sliders.map((s) => s.concat([value(P.pose, P.joint, s[1])])),
        jname: P.pose + " · " + P.joint + (edited ? " · changed" : ""),
        out: poseLine(),
        sPose: commas(poseTris) + " triangles · " + kb(poseTris * 60),
        sBody: count + " poses · " + commas(all) + " triangles · " + kb(all * 60) + " on the GPU",
        mh: "a frame on the floor (" + g.floor + ")",
        budget: b ? { draws: b.draws, tris: b.tris } : null,
        draws: P.draws,
        tris: P.tris,
        drawsN: String(P.draws) + (b ? " of ~" + b.draws : ""),
        trisN: commas(P.tris) + (b ? " of ~" + commas(b.tris) : ""),
        note: b
          ? "The floor's frame holds about " + b.draws + " draw calls and " + commas(b.tris) +
            " triangles at 60 a second. Each body here is one draw call, its pose baked into one mesh."
          : "No budget is measured for this floor yet: the bench on that hardware sets it. The counts are this frame's.",
        hud: (P.lineup ? g.looks.length + " bodies" : look.name) + " · " + P.pose + " · " + P.draws + " draws · " +
          commas(P.tris) + " tris · " + canvas.height + " lines",
        playing: P.playing,
        lineup: P.lineup,
        pixels: P.pixels,
        rate: P.rate,
        changed: P.edited.size && text !== g.text ? text : null,
        edited: Array.from(P.edited),
        canvas: [canvas.width, canvas.height],
        yaw: P.yaw,
      };
    }

    return {
      open: read, set, setVal, mirror, revert, poseLine, blockAll, saved, state, step,
      arc, num, kb, poseText,
    };
  })();

  // ---- The scene view --------------------------------------------------------------------------
  //
  // A set or a change only asks for the models its things need; each frame of the view builds
  // those still wanted (one at least) and draws what is built so far, so a scene of thousands of
  // things of their own fills in over frames and no call into the bench holds the studio for long.
  // A frame builds for as long as the rest of the last one took (its drawing, the studio's own
  // work, the GPU), within BUILD_MS and BUILD_MOST_MS: while a scene fills in, the studio goes on
  // at half its pace at worst, and a slow machine's frames fill in as much as a quick one's.

  const BUILD_MS = 25, BUILD_MOST_MS = 500;

  const scene = (function () {
    const S = {
      scene: { things: [] }, cam: { eye: [12, 9, 12], at: [0, 0, 0], fov: 0.9, near: 0.1, far: 600 },
      sel: new Set(), light: LIGHTS[0], error: "", models: null, built: new Map(), draws: [],
      wanted: new Map(), // key -> a thing of that key, for each model not built yet, first wanted first
      builtAt: null, // when the last frame's building ended, while models are wanted
    };
    let ground = null, grid = null;
    if (gl) {
      const g = new M3.Mesh(4096);
      g.glow = 127;
      grid = gl.upload(lines(g, 50, 100, (i) => (i === 0 || i % 10 === 0 ? 0.03 : 0.015),
        (i) => (i === 0 ? 0x2f8a56 : i % 10 === 0 ? 0x245c3c : 0x13281c)));
      ground = gl.upload(new M3.Mesh(64).disc(60, 48, -0.01, 0x1a2219));
    }

    const seedOf = (t) => t.seed || 1;
    const detailOf = (t) => (t.detail === undefined || t.detail === null ? 1 : t.detail);
    const keyOf = (t) => t.kit + "|" + detailOf(t) + "|" + seedOf(t);

    function extent(meshes) {
      const b = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
      for (const m of meshes) {
        for (let v = 0; v < m.n; v++) {
          for (let a = 0; a < 3; a++) {
            const x = m.f[5 * v + a];
            if (x < b[a]) b[a] = x;
            if (x > b[3 + a]) b[3 + a] = x;
          }
        }
      }
      return b;
    }

    function get(t) {
      const key = keyOf(t);
      let e = S.built.get(key);
      if (e) return e;
      const m = new M3.Mesh(1024), lamps = new M3.Mesh(64);
      let built = false;
      try {
        built = krScene.make(M3, t.kit, m, lamps, { seed: seedOf(t), detail: detailOf(t) }, S.models) !== false;
      } catch (err) {
        S.error = t.kit + ": " + message(err);
        built = false;
      }
      const any = built && m.n + lamps.n > 0;
      e = {
        mesh: any && gl && m.n ? gl.upload(m) : null,
        lamps: any && gl && lamps.n ? gl.upload(lamps) : null,
        box: any ? extent([m, lamps]) : [-0.5, 0, -0.5, 0.5, 1, 0.5],
        tris: built ? m.n / 3 : 0,
        built: built,
      };
      S.built.set(key, e);
      return e;
    }

    function want(t) {
      const key = keyOf(t);
      if (!S.built.has(key) && !S.wanted.has(key)) S.wanted.set(key, t);
    }

    // Builds wanted models, first wanted first, for this frame's time.
    function buildSome() {
      if (!S.wanted.size) {
        S.builtAt = null;
        return;
      }
      const start = performance.now(), rest = S.builtAt === null ? 0 : start - S.builtAt;
      const until = start + Math.min(Math.max(rest, BUILD_MS), BUILD_MOST_MS);
      for (const [key, t] of S.wanted) {
        S.wanted.delete(key);
        if (!S.built.has(key)) get(t);
        if (performance.now() >= until) break;
      }
      S.builtAt = performance.now();
    }

    // ---- Every thing's place in the world, kept between sets and changes ----
    //
    // A set or a change works out again only the places of the things whose own place or parent
    // changed, and of what is under them. Each place is krScene.world's, to the bit: a thing's
    // is its parent's times its own, and a thing in or under a loop of parents (only a hand-made
    // list has one) asks krScene.world itself.

    const W = {
      first: new Map(), // id -> where the id first stands in the list: the thing krScene finds
      // id -> what is kept of that thing: thing, the thing itself; at, turn, size and parent as
      // its place was last worked out; local, its matrix in its parent's frame (none until it
      // is worked out again); world, its matrix in the world; up, the kept record of its
      // parent; under, those of the things under it; loop, whether its walk up its parents
      // meets a thing twice.
      kept: new Map(),
      round: 0, // counts the refreshes, which mark the records they change and work out
    };

    // krScene's product of two 4 x 4s, the same sums in the same order, written into out: each
    // number read once, as a drag of a group works out everything under it every frame.
    function multiply(a, b, out) {
      const a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
      const a8 = a[8], a9 = a[9], a10 = a[10], a11 = a[11], a12 = a[12], a13 = a[13], a14 = a[14], a15 = a[15];
      for (let c = 0; c < 16; c += 4) {
        const b0 = b[c], b1 = b[c + 1], b2 = b[c + 2], b3 = b[c + 3];
        out[c] = a0 * b0 + a4 * b1 + a8 * b2 + a12 * b3;
        out[c + 1] = a1 * b0 + a5 * b1 + a9 * b2 + a13 * b3;
        out[c + 2] = a2 * b0 + a6 * b1 + a10 * b2 + a14 * b3;
        out[c + 3] = a3 * b0 + a7 * b1 + a11 * b2 + a15 * b3;
      }
    }

    // A copy of what krScene.local reads of a vector (none for its default), and the test of
    // a vector against one.
    const copyOf = (v) => (Array.isArray(v) && v.length === 3 ? [v[0], v[1], v[2]] : null);
    const sameAs = (v, c) => (Array.isArray(v) && v.length === 3
      ? c !== null && Object.is(v[0], c[0]) && Object.is(v[1], c[1]) && Object.is(v[2], c[2])
      : c === null);
    const placeKept = (t, k) => sameAs(t.at, k.at) && sameAs(t.turn, k.turn) && sameAs(t.size, k.size) &&
      Object.is(t.parent, k.parent);

    function keep(t, k) {
      k.at = copyOf(t.at);
      k.turn = copyOf(t.turn);
      k.size = copyOf(t.size);
      k.parent = t.parent;
      k.local = null;
    }

    // Who is under whom, and which things' walk up their parents meets a thing twice.
    function tree() {
      for (const k of W.kept.values()) k.under = [];
      for (const k of W.kept.values()) {
        const p = k.thing.parent;
        k.up = (p && W.kept.get(p)) || null;
        if (k.up) k.up.under.push(k);
      }
      const known = new Map(); // record -> whether its walk meets a loop
      for (const k of W.kept.values()) {
        const path = [], on = new Set();
        let at = k, loop = false;
        while (at) {
          if (known.has(at)) {
            loop = known.get(at);
            break;
          }
          if (on.has(at)) {
            loop = true;
            break;
          }
          path.push(at);
          on.add(at);
          at = at.up;
        }
        for (const a of path) known.set(a, loop);
      }
      for (const k of W.kept.values()) k.loop = known.get(k);
    }

    function work(k) {
      if (k.loop) {
        k.world = krScene.world(S.scene, k.thing.id);
        return;
      }
      const local = k.local || (k.local = krScene.local(k.thing));
      if (!k.thing.parent) {
        k.world = local;
        return;
      }
      if (!k.world || k.world === local) k.world = new Float32Array(16);
      multiply(k.up ? k.up.world : IDENTITY, local, k.world);
    }

    // Works out again the places of the records `changed` and of everything under them, each
    // after its parent.
    function refresh(changed) {
      const round = ++W.round;
      for (const k of changed) k.changed = round;
      const stack = [];
      for (const k of changed) {
        // One under another changed thing is worked out with it.
        let up = k.loop ? null : k.up;
        while (up && up.changed !== round) up = up.up;
        if (!up) stack.push(k);
      }
      while (stack.length) {
        const k = stack.pop();
        if (k.done === round) continue;
        k.done = round;
        work(k);
        for (const c of k.under) stack.push(c);
      }
    }

    // What the view draws at each place of the list: a kit thing's model key and kept place.
    function drawOf(t) {
      if (!t || !t.kit) return null;
      want(t);
      return { id: t.id, key: keyOf(t), kept: W.kept.get(t.id) };
    }

    function set(next) {
      S.scene = next && Array.isArray(next.things) && next.things.length ? next : { things: [] };
      const things = S.scene.things, first = new Map();
      for (let i = 0; i < things.length; i++) {
        const t = things[i];
        if (t && !first.has(t.id)) first.set(t.id, i);
      }
      const changed = [];
      let shape = first.size !== W.first.size;
      for (const [id, i] of first) {
        const t = things[i];
        let k = W.kept.get(id);
        if (!k) {
          k = { thing: t, local: null, world: null, up: null, under: [], loop: false, changed: 0, done: 0 };
          W.kept.set(id, k);
          shape = true;
        }
        k.thing = t;
        if (k.world && placeKept(t, k)) continue;
        if (!Object.is(t.parent, k.parent)) shape = true;
        keep(t, k);
        changed.push(k);
      }
      for (const [id, k] of W.kept) {
        if (first.has(id)) continue;
        W.kept.delete(id);
        // What was under it now stands in the world by itself.
        for (const c of k.under) if (W.kept.get(c.thing.id) === c) changed.push(c);
      }
      W.first = first;
      if (shape) tree();
      refresh(changed);
      S.draws = things.map(drawOf);
    }

    // Things of the list given again, each in the place of the one with its id; false, and
    // nothing changed, when one of them isn't in the list.
    function change(list) {
      if (!Array.isArray(list) || !list.every((t) => t && W.first.has(t.id))) return false;
      const things = S.scene.things, changed = [];
      let shape = false;
      for (const t of list) {
        const i = W.first.get(t.id), k = W.kept.get(t.id);
        things[i] = t;
        k.thing = t;
        S.draws[i] = drawOf(t);
        if (placeKept(t, k)) continue;
        if (!Object.is(t.parent, k.parent)) shape = true;
        keep(t, k);
        changed.push(k);
      }
      if (shape) tree();
      refresh(changed);
      return true;
    }

    function models(text) {
      for (const [key, e] of S.built) {
        if (!key.startsWith("model:")) continue;
        if (gl) {
          gl.free(e.mesh);
          gl.free(e.lamps);
        }
        S.built.delete(key);
      }
      S.models = null;
      if (typeof text === "string") {
        try {
          S.models = new Function(text + "\nreturn typeof MODELS === 'undefined' ? null : MODELS;")();
        } catch (e) {
          S.models = null;
          S.error = "the models block: " + message(e);
        }
      }
      // The game's own models in the scene are built again from the new block.
      for (let i = 0; i < S.draws.length; i++) {
        if (S.draws[i] && S.draws[i].key.startsWith("model:")) want(S.scene.things[i]);
      }
      return names();
    }

    function names() {
      return S.models && typeof S.models === "object" ? Object.keys(S.models) : [];
    }

    function view(o) {
      o = o || {};
      for (const k of Object.keys(o)) {
        if (k !== "sel" && k !== "light") S.cam[k] = o[k];
      }
      if (o.sel !== undefined) S.sel = new Set(Array.isArray(o.sel) ? o.sel : []);
      if (o.light !== undefined) S.light = lightOf(o.light, S.light);
    }

    function draw() {
      buildSome();
      if (!gl) return;
      size(false);
      const c = S.cam;
      air(S.light, c.far * 0.6, c.far);
      gl.begin(c.eye[0], c.eye[1], c.eye[2], c.at[0], c.at[1], c.at[2], c.fov, c.near, c.far);
      gl.lit(ground, IDENTITY, 1, 1, 1);
      gl.lit(grid, IDENTITY, 1, 1, 1, 1);
      for (let i = 0; i < S.draws.length; i++) {
        const d = S.draws[i];
        if (!d) continue;
        const e = S.built.get(d.key);
        if (!e || !e.mesh) continue;
        const on = S.sel.has(d.id);
        gl.lit(e.mesh, d.kept.world, on ? 1.35 : 1, on ? 1.2 : 1, on ? 0.9 : 1);
        if (e.lamps) gl.lit(e.lamps, d.kept.world, 1, 1, 1, 1);
      }
    }

    function boxes() {
      const out = {};
      for (const [key, e] of S.built) out[key] = e.built ? e.box : null;
      return out;
    }

    // The triangles of the models built so far; `building`: how many models are still wanted.
    function state() {
      let tris = 0;
      for (const t of S.scene.things) {
        const e = t && t.kit ? S.built.get(keyOf(t)) : null;
        if (e) tris += e.tris;
      }
      return {
        things: S.scene.things.length, tris: tris, building: S.wanted.size, canvas: [canvas.width, canvas.height],
        err: S.error, kits: krScene.kits,
      };
    }

    return { set, change, models, names, view, step: draw, boxes, state };
  })();

  // ---- The frame -------------------------------------------------------------------------------

  let last;
  function frame(now) {
    requestAnimationFrame(frame);
    let dt = Math.min(0.1, (now - last) / 1000);
    if (!(dt === dt)) dt = 0;
    last = now;
    try {
      if (VIEW.screen === "poses") poses.step(dt);
      else if (VIEW.screen === "kit") kit.step(dt);
      else if (VIEW.screen === "scene") scene.step(dt);
    } catch (e) {
      console.error(e && e.stack ? e.stack : String(e));
    }
  }

  global.KRBench = {
    ok: !!gl,
    kit: kit,
    poses: poses,
    scene: scene,
    open(b, keep) {
      b = b || {};
      kit.open(b.floor);
      scene.models(b.models);
      poses.open(b, keep);
      return poses.state();
    },
    show(s) {
      VIEW.screen = s === "poses" || s === "kit" || s === "scene" ? s : "";
    },
    view(w, h, n) {
      VIEW.width = Math.max(16, Number(w) || 0);
      VIEW.height = Math.max(16, Number(h) || 0);
      if (n > 0) VIEW.lines = n;
    },
    kitCode(id, seed, detail) {
      const t = KIT_BY_ID.get(id);
      return t ? t.code(seed, detail) : null;
    },
    kitIds() {
      return KIT.map((t) => [t.id, t.name, t.group, t.about, !!t.seeded, t.details ? t.details.join(",") : ""]);
    },
    commas: commas,
  };

  requestAnimationFrame(frame);
})(globalThis);
