//= The kit of things: the car, shapes laid on the ground, cast and flat shadows
  // Takes from the files before: colourNumber, TAU, U (01_start.js); LAID, Mesh (03_meshes.js);
  // NO_OPTIONS, pick (04_shaders.js); colourAt (14_kit_trees.js).
  // A car from a recipe, about its own middle, on y = 0, facing +z (its left is +x).
  function car(m, o) {
    o = o || NO_OPTIONS;
    const len = pick(o.len, 4.3), wide = pick(o.wide, 1.8), high = pick(o.high, 1.3), hood = pick(o.hood, 0.3);
    const deck = pick(o.deck, 0.16), belt = pick(o.belt, 0.78), nose = pick(o.nose, 0.8), tail = pick(o.tail, 0.9);
    const roofK = pick(o.roof, 0.76), rake0 = pick(o.rake0, 0.9), rake1 = pick(o.rake1, 1.25);
    const clear = pick(o.clear, 0.2), wheel = pick(o.wheel, 0.33), base = pick(o.base, 0.6), shift = pick(o.shift, 0.02);
    const body = pick(o.body, 0xd0d4dc), trim = pick(o.trim, 0x15161a), glass = pick(o.glass, 0x0c1018);
    const tyre = pick(o.tyre, 0x0c0c0e), rim = pick(o.rim, 0x8a8e96), wing = pick(o.wing, 0), lights = o.lights || [0xfff2d0, 0xff2a2a];
    const L2 = len / 2, W2 = wide / 2;
    m.room(900);
    m.at(0, 0, 0, 0, 1);
    // Six sections from tail to nose: [z, bottom, top, half width].
    const zDeck = -L2 + deck * len, zHood = L2 - hood * len;
    const S = [
      [-L2 + 0.01, clear + 0.1, belt * tail * 0.9, W2 * 0.9],
      [-L2 + 0.07 * len, clear, belt * tail, W2],
      [zDeck, clear, belt, W2],
      [zHood, clear, belt, W2],
      [L2 - 0.07 * len, clear, belt * nose, W2],
      [L2 - 0.01, clear + 0.12, belt * nose * 0.88, W2 * 0.88],
    ];
    const ring = (s) => {
      const [zz, b, t, hw] = s, mid = b + (t - b) * 0.45;
      return [[-hw * 0.9, b, zz], [-hw, mid, zz], [-hw * 0.94, t, zz], [hw * 0.94, t, zz], [hw, mid, zz], [hw * 0.9, b, zz]];
    };
    const rings = S.map(ring), lower = U.shade(body, 0.82);
    for (let k = 0; k + 1 < rings.length; k++) {
      const a = rings[k], b = rings[k + 1], oz = (S[k][0] + S[k + 1][0]) / 2, oy = (S[k][1] + S[k][2]) / 2;
      for (let i = 0; i < 6; i++) {
        const j = (i + 1) % 6, p = a[i], q = a[j], r = b[j], t = b[i];
        const col = i === 5 ? trim : i === 0 || i === 4 ? lower : body;
        m.quad(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2], t[0], t[1], t[2], col, 0, oy, oz);
      }
    }
    for (const [k, out] of [[0, -1], [rings.length - 1, 1]]) {
      const r = rings[k], z0 = S[k][0];
      for (let i = 1; i + 1 < 6; i++) {
        m.tri(r[0][0], r[0][1], r[0][2], r[i][0], r[i][1], r[i][2], r[i + 1][0], r[i + 1][1], r[i + 1][2], body, 0, S[k][2] / 2, z0 - out);
      }
    }
    // The glass cabin under its roof.
    const zc0 = zDeck + 0.04 * len, zc1 = zHood, rise = high - belt;
    const zr0 = zc0 + rise * rake1, zr1 = zc1 - rise * rake0, rw = W2 * roofK, bw = W2 * 0.94;
    const cab = [[-bw, belt, zc0], [bw, belt, zc0], [bw, belt, zc1], [-bw, belt, zc1],
      [-rw, high, zr0], [rw, high, zr0], [rw, high, zr1], [-rw, high, zr1]];
    const cq = (a, b, c, d, col) => m.quad(cab[a][0], cab[a][1], cab[a][2], cab[b][0], cab[b][1], cab[b][2],
      cab[c][0], cab[c][1], cab[c][2], cab[d][0], cab[d][1], cab[d][2], col, 0, belt, (zc0 + zc1) / 2);
    cq(3, 2, 6, 7, glass);
    cq(0, 1, 5, 4, glass);
    cq(1, 2, 6, 5, glass);
    cq(0, 3, 7, 4, glass);
    cq(4, 5, 6, 7, body);
    const zp = (zr0 + zr1) / 2;
    for (const sx of [-1, 1]) {
      const xb = sx * (bw + (rw - bw) * 0.02) + sx * 0.01, xt = sx * rw + sx * 0.01;
      m.quad(xb, belt, zp - 0.06, xb, belt, zp + 0.06, xt, high, zp + 0.06, xt, high, zp - 0.06, body, 0, belt, zp);
    }
    // Sills, bumpers, grille and plates.
    for (const sx of [-1, 1]) {
      const xs = sx * (W2 + 0.005);
      m.quad(xs, clear, -len * 0.28, xs, clear, len * 0.28, xs, clear + 0.1, len * 0.28, xs, clear + 0.1, -len * 0.28, trim, 0, 0.5, 0);
    }
    m.box(0, clear - 0.02, L2 - 0.08, wide * 0.92, 0.17, 0.16, trim);
    m.box(0, clear - 0.02, -L2 + 0.08, wide * 0.92, 0.17, 0.16, trim);
    const nz = L2 - 0.005, nt = belt * nose * 0.88, tt = belt * tail * 0.9;
    m.quad(-W2 * 0.42, clear + 0.2, nz, W2 * 0.42, clear + 0.2, nz, W2 * 0.42, nt - 0.08, nz, -W2 * 0.42, nt - 0.08, nz, trim, 0, 0.5, 0);
    m.quad(-0.26, clear + 0.01, L2 + 0.001, 0.26, clear + 0.01, L2 + 0.001, 0.26, clear + 0.12, L2 + 0.001,
      -0.26, clear + 0.12, L2 + 0.001, 0xe8e8e0, 0, 0.5, 0);
    m.quad(-0.26, clear + 0.01, -L2 - 0.001, 0.26, clear + 0.01, -L2 - 0.001, 0.26, clear + 0.12, -L2 - 0.001,
      -0.26, clear + 0.12, -L2 - 0.001, 0xe8e8e0, 0, 0.5, 0);
    // Lights, their own light.
    const was = m.glow;
    m.glow = 127;
    for (const sx of [-1, 1]) {
      const x0 = sx * W2 * 0.5, x1 = sx * W2 * 0.82;
      m.quad(x0, nt - 0.16, nz, x1, nt - 0.16, nz, x1, nt - 0.05, nz, x0, nt - 0.05, nz, lights[0], 0, 0.5, 0);
      m.quad(x0, tt - 0.17, -L2 + 0.005, x1, tt - 0.17, -L2 + 0.005, x1, tt - 0.05, -L2 + 0.005, x0, tt - 0.05, -L2 + 0.005,
        pick(lights[1], 0xff2a2a), 0, 0.5, 0);
    }
    m.glow = was;
    if (wing) {
      const yw = belt * tail + wing, zw = -L2 + deck * len * 0.45;
      m.box(0, yw, zw, wide * 0.9, 0.05, 0.28, trim);
      for (const sx of [-0.6, 0.6]) m.box(sx * W2, belt * tail - 0.02, zw, 0.06, wing + 0.03, 0.12, trim);
    }
    if (o.scoop) m.box(0, belt - 0.02, zHood + hood * len * 0.4, wide * 0.3, 0.09, hood * len * 0.35, U.shade(body, 0.8));
    // Four wheels under dark arches: 8-sided tyres, 6-sided rims.
    const za = base * L2;
    for (const zw of [za + shift * len, -za + shift * len]) {
      for (const sx of [-1, 1]) {
        const xo = sx * (W2 - 0.02), xi = sx * (W2 - 0.26);
        m.quad(sx * (W2 + 0.004), clear + 0.02, zw - wheel * 1.2, sx * (W2 + 0.004), clear + 0.02, zw + wheel * 1.2,
          sx * (W2 + 0.004), wheel * 2 + 0.06, zw + wheel * 0.9, sx * (W2 + 0.004), wheel * 2 + 0.06, zw - wheel * 0.9,
          trim, 0, 0.5, zw);
        const pt = (i, r, xx) => [xx, wheel + Math.sin((i / 8) * TAU) * r, zw + Math.cos((i / 8) * TAU) * r];
        for (let i = 0; i < 8; i++) {
          const a = pt(i, wheel, xo), b = pt(i + 1, wheel, xo), c = pt(i + 1, wheel, xi), d = pt(i, wheel, xi);
          m.quad(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2], tyre, (xo + xi) / 2, wheel, zw);
          m.tri(xo + sx * 0.005, wheel, zw, a[0] + sx * 0.005, a[1], a[2], b[0] + sx * 0.005, b[1], b[2], tyre, 0, wheel, zw);
        }
        for (let i = 0; i < 6; i++) {
          const a0 = (i / 6) * TAU, a1 = ((i + 1) / 6) * TAU, r = wheel * 0.62, xr = xo + sx * 0.015;
          m.tri(xr, wheel, zw, xr, wheel + Math.sin(a0) * r, zw + Math.cos(a0) * r, xr, wheel + Math.sin(a1) * r,
            zw + Math.cos(a1) * r, rim, 0, wheel, zw);
        }
      }
    }
    return m;
  }

  // Writes a triangle of three corners [x, y, z, nx, ny, nz, colour] wound to face up.
  function upTri(m, A, B, C) {
    const ux = B[0] - A[0], uz = B[2] - A[2], vx = C[0] - A[0], vz = C[2] - A[2];
    if (uz * vx - ux * vz < 0) { const t = B; B = C; C = t; }
    m.room(3);
    for (const P of [A, B, C]) {
      const c = colourNumber(P[6]);
      m.put(P[0], P[1], P[2], P[3], P[4], P[5], (c >> 16) & 255, (c >> 8) & 255, c & 255, m.alpha, m.glow);
    }
  }

  // The flat normal of a triangle, made to point up.
  function upNormal(A, B, C, out) {
    const ux = B[0] - A[0], uy = B[1] - A[1], uz = B[2] - A[2], vx = C[0] - A[0], vy = C[1] - A[1], vz = C[2] - A[2];
    let nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const l = Math.hypot(nx, ny, nz) || 1;
    if (ny < 0) { nx = -nx; ny = -ny; nz = -nz; }
    out[0] = nx / l; out[1] = ny / l; out[2] = nz / l;
    return out;
  }

  // A corner on the ground: [x, y, z, nx, ny, nz, colour]; with norm its own normal and colour.
  function groundCorner(x, z, ground, col, lift, norm) {
    const y = (ground ? ground(x, z) : 0) + lift;
    const c = [x, y, z, 0, 1, 0, 0];
    if (norm) {
      const n = norm(x, z, [0, 1, 0]);
      c[3] = n[0]; c[4] = n[1]; c[5] = n[2];
      c[6] = colourAt(col, x, z);
    }
    return c;
  }

  // A flat piece (three or four corners) in one colour facing up, or with the corners' own.
  function layPiece(m, P, col, norm) {
    if (!norm) {
      let cx = 0, cz = 0;
      for (const p of P) { cx += p[0] / P.length; cz += p[2] / P.length; }
      const c = colourAt(col, cx, cz), n = upNormal(P[0], P[1], P[2], [0, 1, 0]);
      const flat = P.map((p) => [p[0], p[1], p[2], n[0], n[1], n[2], c]);
      upTri(m, flat[0], flat[1], flat[2]);
      if (flat.length === 4) upTri(m, flat[0], flat[2], flat[3]);
      return;
    }
    upTri(m, P[0], P[1], P[2]);
    if (P.length === 4) upTri(m, P[0], P[2], P[3]);
  }

  // The convex hull of points [x, z, …] (Andrew's monotone chain; points on an edge and repeats
  // left out), counter-clockwise seen from above (x right, z down).
  function hullOf(pts, stride) {
    const P = [];
    for (let i = 0; i + 1 < pts.length; i += stride) P.push([+pts[i], +pts[i + 1]]);
    P.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    if (P.length < 3) return P;
    const cross = (o, a, b) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    const lower = [], upper = [];
    for (const p of P) {
      while (lower.length >= 2 && cross(lower[lower.length - 2], lower[lower.length - 1], p) <= 0) lower.pop();
      lower.push(p);
    }
    for (let i = P.length - 1; i >= 0; i--) {
      const p = P[i];
      while (upper.length >= 2 && cross(upper[upper.length - 2], upper[upper.length - 1], p) <= 0) upper.pop();
      upper.push(p);
    }
    lower.pop();
    upper.pop();
    return lower.concat(upper);
  }

  function layHull(m, hull, ground, col, lift, fan, norm) {
    const n = hull.length;
    if (n < 3) return m;
    lift = pick(lift, 0.05);
    // The middle: the hull's centroid by area.
    let a2 = 0, cx = 0, cz = 0;
    for (let i = 0; i < n; i++) {
      const p = hull[i], q = hull[(i + 1) % n], c = p[0] * q[1] - q[0] * p[1];
      a2 += c; cx += (p[0] + q[0]) * c; cz += (p[1] + q[1]) * c;
    }
    cx /= 3 * a2; cz /= 3 * a2;
    const corner = (x, z) => groundCorner(x, z, ground, col, lift, norm);
    const mid = corner(cx, cz), C = hull.map((p) => corner(p[0], p[1]));
    if (fan) {
      for (let i = 0; i < n; i++) layPiece(m, [mid, C[i], C[(i + 1) % n]], col, norm);
      return m;
    }
    const H = hull.map((p) => corner((cx + p[0]) / 2, (cz + p[1]) / 2));
    for (let i = 0; i < n; i++) {
      const j = (i + 1) % n;
      layPiece(m, [mid, H[i], H[j]], col, norm);
      layPiece(m, [H[i], C[i], C[j], H[j]], col, norm);
    }
    return m;
  }

  function lay(m, pts, ground, col, lift, fan, norm) {
    return layHull(m, hullOf(pts, 2), ground, col, lift, fan, norm);
  }

  // The shadow a thing throws: each point [x, z, height] moved by (dx, dz) a metre of its height.
  function cast(m, pts, dx, dz, ground, col, lift, fan, norm) {
    const moved = [];
    for (let i = 0; i + 2 < pts.length; i += 3) moved.push(pts[i] + dx * pts[i + 2], pts[i + 1] + dz * pts[i + 2]);
    const alpha = m.alpha;
    m.alpha = LAID;
    try { lay(m, moved, ground, col, lift, fan, norm); } finally { m.alpha = alpha; }
    return m;
  }

  // A ribbon laid just over the ground along a line: two triangles a step, each corner with its
  // own colour, wound to face up; a and b are its edges to the left of the line.
  function strip(m, pts, a, b, ground, col, lift, norm, ways) {
    const n = Math.floor(pts.length / 2);
    if (n < 2) return m;
    lift = pick(lift, 0.05);
    const L = [], R = [];
    for (let i = 0; i < n; i++) {
      let tx, tz;
      if (ways) { tx = ways[i * 2]; tz = ways[i * 2 + 1]; } else {
        const p = Math.max(0, i - 1), q = Math.min(n - 1, i + 1);
        tx = pts[q * 2] - pts[p * 2]; tz = pts[q * 2 + 1] - pts[p * 2 + 1];
      }
      const l = Math.hypot(tx, tz) || 1;
      tx /= l; tz /= l;
      const x = pts[i * 2], z = pts[i * 2 + 1];
      const corner = (off) => {
        const cx = x - tz * off, cz = z + tx * off, c = groundCorner(cx, cz, ground, col, lift, norm);
        if (!norm) c[6] = colourAt(col, cx, cz);
        return c;
      };
      L.push(corner(a));
      R.push(corner(b));
    }
    const nrm = [0, 1, 0];
    for (let i = 0; i + 1 < n; i++) {
      const q = [L[i], R[i], R[i + 1], L[i + 1]];
      for (const T of [[q[0], q[1], q[2]], [q[0], q[2], q[3]]]) {
        if (!norm) {
          upNormal(T[0], T[1], T[2], nrm);
          for (const P of T) { P[3] = nrm[0]; P[4] = nrm[1]; P[5] = nrm[2]; }
          upTri(m, T[0].slice(), T[1].slice(), T[2].slice());
        } else {
          upTri(m, T[0], T[1], T[2]);
        }
      }
    }
    return m;
  }

  // A flat 12-sided oval at height 0.05, black: a shadow to draw dark and see-through.
  function shadow(sx, sz) {
    sx = pick(sx, 1);
    sz = pick(sz, sx);
    const m = new Mesh(39);
    for (let i = 0; i < 12; i++) {
      const a0 = (i / 12) * TAU, a1 = ((i + 1) / 12) * TAU;
      m.tri(0, 0.05, 0, Math.cos(a0) * sx, 0.05, Math.sin(a0) * sz, Math.cos(a1) * sx, 0.05, Math.sin(a1) * sz, 0, 0, -1, 0);
    }
    return m;
  }

