//= The kit of things: its tools (detail, placing, own light, tubes, clumps) and its trees
  // Takes from the files before: colourNumber, TAU, U (01_start.js); NO_OPTIONS, pick
  // (04_shaders.js).
  // ---------------------------------------------------------------------------------------------
  // The kit of things: low-poly trees, rocks, buildings and small things built into a mesh where
  // it is placed, shapes laid on the ground, far hills, the sky's dome and picture, ripples.
  // The same seed builds the same thing.

  // A detail outside 0..2 builds as the nearest of them.
  function detailOf(d, fallback) {
    const v = Math.round(+d);
    if (d === undefined || d === null || !Number.isFinite(v)) return fallback;
    return v < 0 ? 0 : v > 2 ? 2 : v;
  }

  function colourAt(col, x, z) { return typeof col === 'function' ? col(x, z) : col; }

  // Where a point of the part's own space lands in the world, by a mesh's placement.
  function placed(t, x, y, z) {
    return [t[0] * x + t[3] * y + t[6] * z + t[9], t[1] * x + t[4] * y + t[7] * z + t[10],
      t[2] * x + t[5] * y + t[8] * z + t[11]];
  }

  // Builds what is its own light: into glow at m's placement, else into m with the spare byte 127.
  function ownLight(m, glow, build) {
    const g = glow || m;
    if (glow) for (let k = 0; k < 12; k++) glow.t[k] = m.t[k];
    const was = g.glow;
    g.glow = 127;
    try { build(g); } finally { g.glow = was; }
  }

  // A tube through rings [x, y, z, radius, k] (k: every other corner that much further out), each
  // ring across the tube's way there; a last ring of radius 0 closes it in a point.
  function tube(m, rings, n, cols, rot) {
    const pts = [];
    for (let k = 0; k < rings.length; k++) {
      const a = rings[Math.max(0, k - 1)], b = rings[Math.min(rings.length - 1, k + 1)];
      let dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
      const l = Math.hypot(dx, dy, dz) || 1;
      dx /= l; dy /= l; dz /= l;
      // Two axes across the way: u from a fixed reference, v = way x u.
      let rx = 0, ry = 0, rz = 1;
      if (Math.abs(dz) > 0.9) { rx = 1; rz = 0; }
      let ux = dy * rz - dz * ry, uy = dz * rx - dx * rz, uz = dx * ry - dy * rx;
      const ul = Math.hypot(ux, uy, uz) || 1;
      ux /= ul; uy /= ul; uz /= ul;
      const vx = dy * uz - dz * uy, vy = dz * ux - dx * uz, vz = dx * uy - dy * ux;
      const ring = [], R = rings[k];
      for (let i = 0; i < n; i++) {
        const ang = (rot || 0) + (i / n) * TAU, r = R[3] * (i % 2 === 0 && R[4] ? R[4] : 1);
        const c = Math.cos(ang) * r, s = Math.sin(ang) * r;
        ring.push([R[0] + ux * c + vx * s, R[1] + uy * c + vy * s, R[2] + uz * c + vz * s]);
      }
      pts.push(ring);
    }
    const list = Array.isArray(cols);
    for (let k = 0; k + 1 < rings.length; k++) {
      const col = list ? cols[Math.min(k, cols.length - 1)] : cols;
      const A = rings[k], B = rings[k + 1];
      const ox = (A[0] + B[0]) / 2, oy = (A[1] + B[1]) / 2, oz = (A[2] + B[2]) / 2;
      const lo = pts[k], hi = pts[k + 1];
      for (let i = 0; i < n; i++) {
        const j = (i + 1) % n, a = lo[i], b = lo[j], c = hi[j], d = hi[i];
        if (B[3] === 0) {
          m.tri(a[0], a[1], a[2], b[0], b[1], b[2], B[0], B[1], B[2], col, ox, oy, oz);
        } else {
          m.quad(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2], col, ox, oy, oz);
        }
      }
    }
  }

  // A clump of leaves: a ring of n uneven corners under a second ring turned half a step, a point
  // under and over them; dark underneath, a band of facets, lighter to the top, so that under a
  // flat light it still reads as round. Returns [x, y, z, rx, ry].
  function clump(m, rnd, x, y, z, rx, ry, cols, n) {
    const rot = rnd() * TAU, lo = [], hi = [];
    for (let i = 0; i < n; i++) {
      const a = rot + (i / n) * TAU, b = a + Math.PI / n;
      const k0 = 0.8 + 0.36 * rnd(), k1 = 0.86 + 0.28 * rnd();
      lo.push([x + Math.cos(a) * rx * 0.8 * k0, y - ry * (0.38 + 0.12 * rnd()), z + Math.sin(a) * rx * 0.8 * k0]);
      hi.push([x + Math.cos(b) * rx * k1, y + ry * (0.1 + 0.14 * rnd()), z + Math.sin(b) * rx * k1]);
    }
    const bottom = [x, y - ry, z], top = [x, y + ry * (0.9 + 0.2 * rnd()), z];
    const mid = U.mix(cols[1], cols[2], 0.35);
    for (let i = 0; i < n; i++) {
      const j = (i + 1) % n, a = lo[i], b = lo[j], c = hi[i], d = hi[j];
      m.tri(a[0], a[1], a[2], b[0], b[1], b[2], bottom[0], bottom[1], bottom[2], cols[0], x, y, z);
      m.tri(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], cols[1], x, y, z);
      m.tri(c[0], c[1], c[2], b[0], b[1], b[2], d[0], d[1], d[2], mid, x, y, z);
      m.tri(c[0], c[1], c[2], d[0], d[1], d[2], top[0], top[1], top[2], cols[2], x, y, z);
    }
    return [x, y, z, rx, ry];
  }

  function leafColours(leaf) {
    if (Array.isArray(leaf)) {
      const a = leaf[0], b = pick(leaf[1], a);
      return [a, b, pick(leaf[2], b)];
    }
    return [U.shade(leaf, 0.7), colourNumber(leaf), U.shade(leaf, 1.2)];
  }

  const TREES = {
    fir: { crown: 'tiers', h: 1.5, r: 0.26, cr: 1.6, ch: 5.6, trunk: 0x4a3426, leaf: 0x2e5a3a },
    birch: { crown: 'tall', h: 2.4, r: 0.17, cr: 1.3, ch: 3.4, lean: 0.35, trunk: 0xe0dccc, marks: 0x2a2a2e,
      leaf: 0x8fae46 },
    oak: { crown: 'round', h: 2.3, r: 0.3, cr: 2.0, ch: 3.2, trunk: 0x5a3a2a, leaf: 0x4a8a3a },
    crooked: { crown: 'caps', h: 1.9, r: 0.3, cr: 1.9, ch: 2.6, lean: 0.9, trunk: 0x2a2026, leaf: 0x4a2a5a },
    dead: { crown: 'bare', h: 1.8, r: 0.26, cr: 1.6, ch: 2.4, lean: 0.3, trunk: 0x6a6258 },
  };

  // A tree grown by rules; its crown as cast wants it thrown.
  function tree(m, glow, x, y, z, yaw, s, o) {
    o = o || NO_OPTIONS;
    s = pick(s, 1);
    const rnd = U.rand(pick(o.seed, 1) * 7919 + 13);
    const detail = detailOf(o.detail, 1), crown = o.crown || 'round';
    const h = pick(o.h, 2.6), r = pick(o.r, 0.26), cr = pick(o.cr, 1.6), ch = pick(o.ch, 2.8);
    const lean = pick(o.lean, 0), trunk = pick(o.trunk, 0x4a3426), marks = o.marks;
    const cols = leafColours(pick(o.leaf, 0x3a6a3a));
    m.room(600);
    m.at(x, y, z, yaw, s);
    const la = rnd() * TAU, ldx = Math.sin(la), ldz = Math.cos(la);
    const pointed = crown === 'bare' || crown === 'tiers';
    const top = crown === 'tiers' ? h + ch * 0.9 : crown === 'bare' ? h + ch * 0.55 :
      crown === 'tall' ? h + ch * 0.8 : h + ch * 0.3;
    // The trunk's middle at a height, leaning off its foot.
    const off = (yy) => lean * Math.pow(Math.max(0, yy) / top, 2);
    const at = (yy) => [ldx * off(yy), yy, ldz * off(yy)];

    const sides = [5, 6, 8][detail], segs = [1, 3, 4][detail];
    const rings = [], bands = [];
    if (detail > 0) { rings.push([0, -0.25, 0, 1.25 * r, 1.55]); bands.push(U.shade(trunk, 0.85)); }
    for (let k = 0; k <= segs; k++) {
      const yy = (top * k) / segs, c = at(yy);
      const radius = k === segs ? (pointed ? 0 : 0.34 * r) : r * (1 - (0.5 * k) / segs);
      rings.push([c[0], c[1], c[2], radius, 0]);
      if (k < segs) bands.push(marks !== undefined && k % 2 === 1 ? marks : trunk);
    }
    const jit = m.jit;
    m.jit = 0.07;
    tube(m, rings, sides, bands, rnd() * TAU);
    if (marks !== undefined && segs === 1) {
      // One band only: a ring of marks round it.
      const c0 = at(top * 0.35), c1 = at(top * 0.42);
      tube(m, [[c0[0], c0[1], c0[2], r * 0.85 * 1.02, 0], [c1[0], c1[1], c1[2], r * 0.82 * 1.02, 0]], sides, marks, 0);
    }

    const clumps = [];
    const n = () => 5 + Math.floor(rnd() * 3);
    const bough = (from, to, r0, r1) => tube(m, [[from[0], from[1], from[2], r0, 0], [to[0], to[1], to[2], r1, 0]],
      detail === 2 ? 4 : 3, U.shade(trunk, 0.92), 0);
    m.jit = 0.05;
    if (crown === 'tiers') {
      const K = [2, 4, 5][detail], P = [6, 7, 9][detail];
      for (let k = 0; k < K; k++) {
        const f = k / K, base = h + ch * 0.82 * f, rad = cr * (1 - 0.72 * f), tall = ch * (0.5 - 0.18 * f);
        const c = at(base), apex = at(base + tall), rot = rnd() * TAU;
        const col = U.mix(cols[1], cols[2], f), under = [c[0], base + tall * 0.22, c[2]];
        const ring = [];
        for (let i = 0; i < P; i++) {
          const a = rot + (i / P) * TAU, rr = rad * (0.86 + 0.28 * rnd());
          ring.push([c[0] + Math.cos(a) * rr, base - rad * 0.18 * (i % 2 ? 1 : 0.6), c[2] + Math.sin(a) * rr]);
        }
        for (let i = 0; i < P; i++) {
          const a = ring[i], b = ring[(i + 1) % P];
          m.tri(a[0], a[1], a[2], b[0], b[1], b[2], apex[0], apex[1], apex[2], col, c[0], base, c[2]);
          m.tri(a[0], a[1], a[2], b[0], b[1], b[2], under[0], under[1], under[2], cols[0], apex[0], apex[1] + 1, apex[2]);
        }
        clumps.push([c[0], base + tall * 0.3, c[2], rad * 0.8, tall * 0.4]);
      }
    } else if (crown === 'bare') {
      const B = 3 + detail, rot = rnd() * TAU;
      for (let k = 0; k < B; k++) {
        const a = rot + (k / B) * TAU + (rnd() - 0.5) * 0.6;
        const fy = h + ch * (0.1 + 0.4 * (k / B)), from = at(fy);
        const reach = cr * (0.75 + 0.3 * rnd());
        const to = [from[0] + Math.sin(a) * reach, fy + ch * (0.35 + 0.2 * rnd()), from[2] + Math.cos(a) * reach];
        bough(from, to, r * 0.38, detail === 2 ? r * 0.16 : 0);
        if (detail === 2) {
          for (const turn of [-0.55, 0.55]) {
            const b = a + turn, l = reach * 0.45;
            bough(to, [to[0] + Math.sin(b) * l, to[1] + l * 0.7, to[2] + Math.cos(b) * l], r * 0.15, 0);
          }
        }
      }
    } else if (detail === 0) {
      const c = at(h + ch * 0.49);
      clumps.push(clump(m, rnd, c[0], c[1], c[2], 0.96 * cr, 0.98 * ch / 2, cols, 7));
    } else if (crown === 'tall') {
      const N = detail === 2 ? 7 : 5;
      for (let k = 0; k < N; k++) {
        const f = 1 - (0.5 * k) / (N - 1), yy = h + (ch * (k + 0.5)) / N, c = at(yy), a = k * 2.4 + rnd();
        const d = cr * 0.3 * f;
        clumps.push(clump(m, rnd, c[0] + Math.sin(a) * d, yy, c[2] + Math.cos(a) * d, cr * 0.72 * f,
          (ch / N) * 0.85, cols, n()));
      }
    } else if (crown === 'caps') {
      const N = detail === 2 ? 4 : 3, rot = rnd() * TAU;
      for (let k = 0; k < N; k++) {
        const a = rot + (k / N) * TAU + (rnd() - 0.5) * 0.8, from = at(h + ch * 0.1 * k);
        const reach = cr * (0.55 + 0.25 * rnd());
        const to = [from[0] + Math.sin(a) * reach, from[1] + ch * (0.35 + 0.35 * rnd()), from[2] + Math.cos(a) * reach];
        bough(from, to, r * 0.4, r * 0.2);
        clumps.push(clump(m, rnd, to[0], to[1] + ch * 0.08, to[2], cr * (0.5 + 0.12 * rnd()), ch * 0.16, cols, n()));
      }
      const c = at(top);
      clumps.push(clump(m, rnd, c[0], c[1] + ch * 0.2, c[2], cr * 0.55, ch * 0.18, cols, n()));
    } else {
      // round: a ring of clumps on boughs under one at the top
      const N = detail === 2 ? 6 : 4, rot = rnd() * TAU, base = at(h);
      const ring = (count, yy, dist, size, turn) => {
        for (let k = 0; k < count; k++) {
          const a = turn + (k / count) * TAU, c = at(yy);
          const p = [c[0] + Math.sin(a) * dist, yy, c[2] + Math.cos(a) * dist];
          bough(base, p, r * 0.4, r * 0.18);
          clumps.push(clump(m, rnd, p[0], p[1], p[2], size, ch * 0.3, cols, n()));
        }
      };
      ring(N, h + ch * 0.38, cr * 0.58, cr * 0.55, rot);
      if (detail === 2) ring(3, h + ch * 0.58, cr * 0.34, cr * 0.48, rot + 0.5);
      const c = at(h + ch * 0.7);
      clumps.push(clump(m, rnd, c[0], c[1], c[2], cr * 0.62, ch * 0.3, cols, 7));
    }
    m.jit = jit;

    if (o.hang !== undefined && o.hang !== null) {
      for (const c of clumps) {
        for (let i = 0; i < 3; i++) {
          const a = rnd() * TAU, d = c[3] * 0.7, px0 = c[0] + Math.sin(a) * d, pz0 = c[2] + Math.cos(a) * d;
          const y0 = c[1] - c[4] * 0.4, y1 = y0 - (0.35 + 0.4 * rnd()), w = 0.05;
          m.both(px0 - w * Math.cos(a), y0, pz0 + w * Math.sin(a), px0 + w * Math.cos(a), y0, pz0 - w * Math.sin(a),
            px0, y1, pz0, o.hang);
        }
      }
    }
    const fruit = o.fruit;
    if (fruit && clumps.length) {
      const count = pick(fruit.n, 5), size = pick(fruit.size, 0.2), col = pick(fruit.col, 0xffb040);
      const spots = [];
      for (let i = 0; i < count; i++) {
        const c = clumps[Math.floor(rnd() * clumps.length)], a = rnd() * TAU;
        spots.push([c[0] + Math.sin(a) * c[3] * 0.95, c[1] + (rnd() - 0.5) * c[4] * 0.5, c[2] + Math.cos(a) * c[3] * 0.95]);
      }
      ownLight(m, glow, (g) => {
        const t = g.t.slice();
        for (const p of spots) {
          if (fruit.gem) {
            const w = placed(t, p[0], p[1], p[2]);
            g.at(w[0], w[1], w[2], yaw, s * size * 0.6);
            g.ico(1, col);
          } else {
            g.at(x, y, z, yaw, s);
            g.box(p[0], p[1] - size / 2, p[2], size, size, size, col);
          }
        }
        for (let k = 0; k < 12; k++) g.t[k] = t[k];
      });
    }
    return [cr * s, h * s, 0.55, (h + 0.6 * ch) * s, (h + ch) * s];
  }

  function palm(m, x, y, z, s, trunk, leaf) {
    s = pick(s, 1);
    m.at(x, y, z, m.rnd() * TAU, s);
    m.stack([[0.35, 0], [0.3, 2.5], [0.25, 5]], 5, trunk, trunk);
    for (let i = 0; i < 6; i++) {
      const a = (i / 6) * TAU, b = a - 0.2, c = a + 0.2;
      const tip = [Math.sin(a) * 3.2, 4.0, Math.cos(a) * 3.2];
      const l = [Math.sin(b) * 2.4, 4.6, Math.cos(b) * 2.4], r = [Math.sin(c) * 2.4, 4.6, Math.cos(c) * 2.4];
      m.both(0, 5, 0, l[0], l[1], l[2], tip[0], tip[1], tip[2], leaf);
      m.both(0, 5, 0, tip[0], tip[1], tip[2], r[0], r[1], r[2], U.shade(leaf, 0.88));
    }
    return m;
  }

  function pine(m, x, y, z, s, trunk, leaf) {
    s = pick(s, 1);
    m.at(x, y, z, m.rnd() * TAU, s);
    m.stack([[0.3, 0], [0.25, 1.5]], 5, trunk);
    m.stack([[2.2, 1.4], [0, 4.6]], 7, leaf);
    m.stack([[1.6, 3.4], [0, 6.4]], 7, U.shade(leaf, 1.1));
    return m;
  }

