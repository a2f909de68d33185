//= Meshes in the engine's one 20-byte vertex
  // Takes from the files before: colourNumber, hexRGB, mulberry, TAU (01_start.js); M4, norm3
  // (02_matrices.js).
  // ---------------------------------------------------------------------------------------------
  // Meshes in the engine's one vertex: position (3 floats), normal x 127 and a spare byte (4 signed
  // bytes), red, green, blue, alpha (4 bytes). 20 bytes a vertex.

  const STRIDE = 20;
  const LAID = 252;

  // The sun, the light around and from below, as 0..255 numbers, from light given the way GL.light
  // takes it.
  function bakeLight(L) {
    const c = (v, d) => (v === undefined ? d : hexRGB(v));
    const sun = L.sun || [0.4, 0.8, 0.3];
    const k = norm3(sun[0], sun[1], sun[2]);
    return {
      sun: [sun[0] * k, sun[1] * k, sun[2] * k],
      sunCol: c(L.sunCol, [255, 242.25, 216.75]),
      amb: c(L.amb, [107.1, 119.85, 140.25]),
      ground: c(L.ground, [63.75, 56.1, 51]),
    };
  }

  class Mesh {
    constructor(cap) {
      this.cap = Math.max(1, cap | 0 || 1024);
      this.n = 0;
      this.views = [];
      this.store(new ArrayBuffer(this.cap * STRIDE));
      this.t = [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0];
      this.jit = 0;
      this.seed = 1;
      this.alpha = 255;
      this.glow = 0;
      this.s = new Float32Array(3);
      this.lit = 0;
    }

    store(buffer) {
      this.buf = buffer;
      this.f = new Float32Array(buffer);
      this.i8 = new Int8Array(buffer);
      this.u8 = new Uint8Array(buffer);
      this.views = [];
    }

    room(k) {
      const need = this.n + k;
      if (need <= this.cap) return this;
      let cap = this.cap;
      while (cap < need) cap *= 2;
      const old = this.u8;
      this.cap = cap;
      this.store(new ArrayBuffer(cap * STRIDE));
      this.u8.set(old.subarray(0, this.n * STRIDE));
      return this;
    }

    // A byte view of the first ceil(n / 256) x 256 vertices (at most the capacity), kept for reuse.
    sendView(n) {
      const k = Math.ceil(n / 256);
      let v = this.views[k];
      if (!v) {
        v = new Uint8Array(this.buf, 0, Math.min(k * 256, this.cap) * STRIDE);
        this.views[k] = v;
      }
      return v;
    }

    at(x, y, z, yaw, sx, sy, sz, pitch, roll) {
      if (sx === undefined) sx = 1;
      if (sy === undefined) sy = sx;
      if (sz === undefined) sz = sx;
      const cy = Math.cos(yaw || 0), syn = Math.sin(yaw || 0), cp = Math.cos(pitch || 0),
        sp = Math.sin(pitch || 0), cr = Math.cos(roll || 0), sr = Math.sin(roll || 0);
      const t = this.t;
      t[0] = (cy * cr + syn * sp * sr) * sx; t[1] = cp * sr * sx; t[2] = (-syn * cr + cy * sp * sr) * sx;
      t[3] = (-cy * sr + syn * sp * cr) * sy; t[4] = cp * cr * sy; t[5] = (syn * sr + cy * sp * cr) * sy;
      t[6] = syn * cp * sz; t[7] = -sp * sz; t[8] = cy * cp * sz;
      t[9] = x || 0; t[10] = y || 0; t[11] = z || 0;
      return this;
    }

    rnd() {
      this.seed = (this.seed + 0x6D2B79F5) | 0;
      return mulberry(this.seed);
    }

    put(x, y, z, nx, ny, nz, r, g, b, a, e) {
      const i = this.n * 5, j = this.n * STRIDE;
      this.f[i] = x; this.f[i + 1] = y; this.f[i + 2] = z;
      this.i8[j + 12] = Math.round(nx * 127);
      this.i8[j + 13] = Math.round(ny * 127);
      this.i8[j + 14] = Math.round(nz * 127);
      this.i8[j + 15] = e | 0;
      this.u8[j + 16] = r; this.u8[j + 17] = g; this.u8[j + 18] = b;
      this.u8[j + 19] = a === undefined ? 255 : a;
      this.n++;
      return this;
    }

    v(r, g, b, a, e) {
      const i = this.n * 5, j = this.n * STRIDE;
      this.f[i] = this.s[0]; this.f[i + 1] = this.s[1]; this.f[i + 2] = this.s[2];
      this.i8[j + 12] = 0; this.i8[j + 13] = 127; this.i8[j + 14] = 0; this.i8[j + 15] = e | 0;
      this.u8[j + 16] = r; this.u8[j + 17] = g; this.u8[j + 18] = b;
      this.u8[j + 19] = a === undefined ? 255 : a;
      this.n++;
    }

    tri(ax, ay, az, bx, by, bz, cx, cy, cz, col, ox, oy, oz) {
      const t = this.t;
      const Ax = t[0] * ax + t[3] * ay + t[6] * az + t[9], Ay = t[1] * ax + t[4] * ay + t[7] * az + t[10],
        Az = t[2] * ax + t[5] * ay + t[8] * az + t[11];
      let Bx = t[0] * bx + t[3] * by + t[6] * bz + t[9], By = t[1] * bx + t[4] * by + t[7] * bz + t[10],
        Bz = t[2] * bx + t[5] * by + t[8] * bz + t[11];
      let Cx = t[0] * cx + t[3] * cy + t[6] * cz + t[9], Cy = t[1] * cx + t[4] * cy + t[7] * cz + t[10],
        Cz = t[2] * cx + t[5] * cy + t[8] * cz + t[11];
      const ux = Bx - Ax, uy = By - Ay, uz = Bz - Az, vx = Cx - Ax, vy = Cy - Ay, vz = Cz - Az;
      let nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      const l = Math.hypot(nx, ny, nz);
      if (!(l >= 1e-9)) return this;
      nx /= l; ny /= l; nz /= l;
      if (ox !== undefined && ox !== null) {
        const Ox = t[0] * ox + t[3] * oy + t[6] * oz + t[9], Oy = t[1] * ox + t[4] * oy + t[7] * oz + t[10],
          Oz = t[2] * ox + t[5] * oy + t[8] * oz + t[11];
        const mx = (Ax + Bx + Cx) / 3 - Ox, my = (Ay + By + Cy) / 3 - Oy, mz = (Az + Bz + Cz) / 3 - Oz;
        if (nx * mx + ny * my + nz * mz < 0) {
          nx = -nx; ny = -ny; nz = -nz;
          let s = Bx; Bx = Cx; Cx = s;
          s = By; By = Cy; Cy = s;
          s = Bz; Bz = Cz; Cz = s;
        }
      }
      const c = colourNumber(col);
      let r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      if (this.jit) {
        const k = 1 + (this.rnd() * 2 - 1) * this.jit;
        r = Math.min(255, Math.max(0, r * k)) | 0;
        g = Math.min(255, Math.max(0, g * k)) | 0;
        b = Math.min(255, Math.max(0, b * k)) | 0;
      }
      this.room(3);
      // The three corners as put writes them, the normal rounded once for all three: every
      // thing of the kit is made of these, so they are written here rather than through put.
      const f = this.f, i8 = this.i8, u8 = this.u8, i = this.n * 5, a = this.alpha === undefined ? 255 : this.alpha;
      const qx = Math.round(nx * 127), qy = Math.round(ny * 127), qz = Math.round(nz * 127), e = this.glow | 0;
      f[i] = Ax; f[i + 1] = Ay; f[i + 2] = Az;
      f[i + 5] = Bx; f[i + 6] = By; f[i + 7] = Bz;
      f[i + 10] = Cx; f[i + 11] = Cy; f[i + 12] = Cz;
      for (let j = i * 4, end = j + 3 * STRIDE; j < end; j += STRIDE) {
        i8[j + 12] = qx; i8[j + 13] = qy; i8[j + 14] = qz; i8[j + 15] = e;
        u8[j + 16] = r; u8[j + 17] = g; u8[j + 18] = b; u8[j + 19] = a;
      }
      this.n += 3;
      return this;
    }

    quad(ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz, col, ox, oy, oz) {
      this.tri(ax, ay, az, bx, by, bz, cx, cy, cz, col, ox, oy, oz);
      this.tri(ax, ay, az, cx, cy, cz, dx, dy, dz, col, ox, oy, oz);
      return this;
    }

    both(ax, ay, az, bx, by, bz, cx, cy, cz, col) {
      this.tri(ax, ay, az, bx, by, bz, cx, cy, cz, col);
      this.tri(ax, ay, az, cx, cy, cz, bx, by, bz, col);
      return this;
    }

    box(x, y, z, w, h, d, col, top) {
      const x0 = x - w / 2, x1 = x + w / 2, y0 = y, y1 = y + h, z0 = z - d / 2, z1 = z + d / 2;
      const my = y + h / 2;
      const tc = top === undefined || top === null ? col : top;
      this.quad(x0, y1, z0, x1, y1, z0, x1, y1, z1, x0, y1, z1, tc, x, my, z);
      this.quad(x0, y0, z0, x1, y0, z0, x1, y0, z1, x0, y0, z1, col, x, my, z);
      this.quad(x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1, col, x, my, z);
      this.quad(x0, y0, z0, x1, y0, z0, x1, y1, z0, x0, y1, z0, col, x, my, z);
      this.quad(x1, y0, z0, x1, y0, z1, x1, y1, z1, x1, y1, z0, col, x, my, z);
      this.quad(x0, y0, z0, x0, y0, z1, x0, y1, z1, x0, y1, z0, col, x, my, z);
      return this;
    }

    stack(rings, n, cols, capCol, jit, rot) {
      jit = jit || 0;
      rot = rot || 0;
      const pts = [];
      for (let k = 0; k < rings.length; k++) {
        const radius = rings[k][0], y = rings[k][1], ring = [];
        for (let i = 0; i < n; i++) {
          const ang = rot + (i / n) * TAU;
          let rr = radius, yy = y;
          if (jit) {
            rr = radius * (1 + (this.rnd() * 2 - 1) * jit);
            if (k > 0) yy = y + (this.rnd() * 2 - 1) * jit * radius * 0.4;
          }
          ring.push([Math.cos(ang) * rr, yy, Math.sin(ang) * rr]);
        }
        pts.push(ring);
      }
      const list = Array.isArray(cols);
      for (let k = 0; k + 1 < rings.length; k++) {
        const col = list ? cols[Math.min(k, cols.length - 1)] : cols;
        const mid = (rings[k][1] + rings[k + 1][1]) / 2;
        const lo = pts[k], hi = pts[k + 1];
        for (let i = 0; i < n; i++) {
          const j = (i + 1) % n, a = lo[i], b = lo[j], c = hi[j], d = hi[i];
          if (rings[k + 1][0] === 0) {
            this.tri(a[0], a[1], a[2], b[0], b[1], b[2], 0, rings[k + 1][1], 0, col, 0, mid, 0);
          } else {
            this.quad(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2], col, 0, mid, 0);
          }
        }
      }
      const last = rings.length - 1;
      if (capCol !== undefined && capCol !== null && last >= 0 && rings[last][0] > 0) {
        const ring = pts[last];
        let cx = 0, cy = 0, cz = 0;
        for (const p of ring) { cx += p[0] / n; cy += p[1] / n; cz += p[2] / n; }
        for (let i = 0; i < n; i++) {
          const a = ring[i], b = ring[(i + 1) % n];
          this.tri(a[0], a[1], a[2], b[0], b[1], b[2], cx, cy, cz, capCol, cx, cy - 1, cz);
        }
      }
      return this;
    }

    ico(r, col) {
      const h = 1.3 * r;
      const P = [[r, 0, 0], [-r, 0, 0], [0, h, 0], [0, -h, 0], [0, 0, r], [0, 0, -r]];
      for (const [a, b] of [[0, 4], [4, 1], [1, 5], [5, 0]]) {
        for (const c of [2, 3]) {
          const A = P[a], B = P[b], C = P[c];
          this.tri(A[0], A[1], A[2], B[0], B[1], B[2], C[0], C[1], C[2], col, 0, 0, 0);
        }
      }
      return this;
    }

    disc(r, n, y, col) {
      y = y || 0;
      for (let i = 0; i < n; i++) {
        const a0 = (i / n) * TAU, a1 = ((i + 1) / n) * TAU;
        this.tri(0, y, 0, Math.cos(a0) * r, y, Math.sin(a0) * r, Math.cos(a1) * r, y, Math.sin(a1) * r,
          col, 0, y - 1, 0);
      }
      return this;
    }

    tris() {
      const out = [];
      for (let v = 0; v + 2 < this.n; v += 3) {
        const t = [];
        for (let k = 0; k < 3; k++) {
          const i = (v + k) * 5;
          t.push(this.f[i], this.f[i + 1], this.f[i + 2]);
        }
        const j = v * STRIDE;
        t.push(this.i8[j + 12] / 127, this.i8[j + 13] / 127, this.i8[j + 14] / 127,
          this.u8[j + 16], this.u8[j + 17], this.u8[j + 18], this.u8[j + 19]);
        out.push(t);
      }
      return out;
    }

    bounds() {
      if (!this.n) return [0, 0, 0, 0];
      const f = this.f;
      let x0 = Infinity, y0 = Infinity, z0 = Infinity, x1 = -Infinity, y1 = -Infinity, z1 = -Infinity;
      for (let v = 0; v < this.n; v++) {
        const i = v * 5, x = f[i], y = f[i + 1], z = f[i + 2];
        if (x < x0) x0 = x; if (x > x1) x1 = x;
        if (y < y0) y0 = y; if (y > y1) y1 = y;
        if (z < z0) z0 = z; if (z > z1) z1 = z;
      }
      const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, cz = (z0 + z1) / 2;
      let r2 = 0;
      for (let v = 0; v < this.n; v++) {
        const i = v * 5, dx = f[i] - cx, dy = f[i + 1] - cy, dz = f[i + 2] - cz;
        const d = dx * dx + dy * dy + dz * dz;
        if (d > r2) r2 = d;
      }
      return [cx, cy, cz, Math.sqrt(r2)];
    }

    turn(yaw, pitch, roll, ox, oy, oz) {
      const m = M4.model(new Float32Array(16), 0, 0, 0, yaw, pitch, roll, 1);
      ox = ox || 0; oy = oy || 0; oz = oz || 0;
      const f = this.f, i8 = this.i8;
      for (let v = 0; v < this.n; v++) {
        const i = v * 5, j = v * STRIDE;
        const x = f[i] - ox, y = f[i + 1] - oy, z = f[i + 2] - oz;
        f[i] = m[0] * x + m[4] * y + m[8] * z + ox;
        f[i + 1] = m[1] * x + m[5] * y + m[9] * z + oy;
        f[i + 2] = m[2] * x + m[6] * y + m[10] * z + oz;
        const nx = i8[j + 12], ny = i8[j + 13], nz = i8[j + 14];
        i8[j + 12] = Math.round(m[0] * nx + m[4] * ny + m[8] * nz);
        i8[j + 13] = Math.round(m[1] * nx + m[5] * ny + m[9] * nz);
        i8[j + 14] = Math.round(m[2] * nx + m[6] * ny + m[10] * nz);
      }
      return this;
    }

    light(L, o) {
      const B = bakeLight(L || {});
      const shade = o && o.shade, sky = o && o.sky;
      const f = this.f, i8 = this.i8, u8 = this.u8;
      // The light's numbers as locals: this loop runs over every vertex a streamed world makes.
      const sx = B.sun[0], sy = B.sun[1], sz = B.sun[2];
      const g0 = B.ground[0], g1 = B.ground[1], g2 = B.ground[2];
      const up0 = B.amb[0] - g0, up1 = B.amb[1] - g1, up2 = B.amb[2] - g2;
      const s0 = B.sunCol[0], s1 = B.sunCol[1], s2 = B.sunCol[2];
      for (let v = this.lit; v < this.n; v++) {
        const i = v * 5, j = v * STRIDE;
        if (u8[j + 19] === 254) {
          i8[j + 15] = 127;
          u8[j + 19] = 255;
          continue;
        }
        if (i8[j + 15] > 0) continue;
        const nx = i8[j + 12] / 127, ny = i8[j + 13] / 127, nz = i8[j + 14] / 127;
        let d = Math.max(nx * sx + ny * sy + nz * sz, 0);
        if (d > 0 && shade) {
          d *= shade(f[i] + nx * 0.6, f[i + 1] + ny * 0.6 + 0.2, f[i + 2] + nz * 0.6);
        }
        const k = 0.5 + 0.5 * ny;
        const a = sky ? sky(f[i], f[i + 1], f[i + 2], ny) : 1;
        u8[j + 16] = Math.min(255, Math.round((u8[j + 16] * ((g0 + up0 * k) * a + s0 * d)) / 255));
        u8[j + 17] = Math.min(255, Math.round((u8[j + 17] * ((g1 + up1 * k) * a + s1 * d)) / 255));
        u8[j + 18] = Math.min(255, Math.round((u8[j + 18] * ((g2 + up2 * k) * a + s2 * d)) / 255));
      }
      this.lit = this.n;
      return this;
    }

    stamp(src, x, y, z, yaw, s, sy, shade) {
      if (s === undefined) s = 1;
      if (sy === undefined) sy = s;
      if (shade === undefined) shade = 1;
      const c = Math.cos(yaw || 0), sn = Math.sin(yaw || 0);
      this.room(src.n);
      const sf = src.f, si = src.i8, su = src.u8, f = this.f, i8 = this.i8, u8 = this.u8;
      for (let v = 0; v < src.n; v++) {
        const a = v * 5, b = v * STRIDE, o = this.n * 5, p = this.n * STRIDE;
        const px0 = sf[a], pz0 = sf[a + 2];
        f[o] = x + (px0 * c + pz0 * sn) * s;
        f[o + 1] = y + sf[a + 1] * sy;
        f[o + 2] = z + (pz0 * c - px0 * sn) * s;
        const nx = si[b + 12], nz = si[b + 14];
        i8[p + 12] = Math.round(nx * c + nz * sn);
        i8[p + 13] = si[b + 13];
        i8[p + 14] = Math.round(nz * c - nx * sn);
        i8[p + 15] = si[b + 15];
        const own = si[b + 15] > 0 || shade === 1;
        for (let k = 0; k < 3; k++) {
          u8[p + 16 + k] = own ? su[b + 16 + k] : Math.min(255, Math.round(su[b + 16 + k] * shade));
        }
        u8[p + 19] = su[b + 19];
        this.n++;
      }
      return this;
    }

    sway(y0, y1, k) {
      if (k === undefined) k = 1;
      const span = Math.max(y1 - y0, 1e-6);
      for (let v = 0; v < this.n; v++) {
        const t = Math.min(1, Math.max(0, (this.f[v * 5 + 1] - y0) / span));
        let a = 255 - Math.round(t * k * 255);
        if (a >= 252 && a <= 254) a = 251;
        this.u8[v * STRIDE + 19] = Math.max(0, Math.min(255, a));
      }
      return this;
    }

    facing(nx, ny, nz) {
      if (nx === undefined) { nx = 0; ny = 1; nz = 0; }
      const k = norm3(nx, ny, nz);
      const a = Math.round(nx * k * 127), b = Math.round(ny * k * 127), c = Math.round(nz * k * 127);
      for (let v = 0; v < this.n; v++) {
        const j = v * STRIDE;
        this.i8[j + 12] = a; this.i8[j + 13] = b; this.i8[j + 14] = c;
      }
      return this;
    }

    reset() {
      this.n = 0;
      this.lit = 0;
      this.glow = 0;
      this.jit = 0;
      this.alpha = 255;
      this.at(0, 0, 0);
      return this;
    }

    add(src, glowing) {
      this.room(src.n);
      const start = this.n * STRIDE;
      this.u8.set(src.u8.subarray(0, src.n * STRIDE), start);
      if (glowing) {
        for (let v = 0; v < src.n; v++) this.i8[start + v * STRIDE + 15] = 127;
      }
      this.n += src.n;
      return this;
    }

    static join(list) {
      let sum = 0;
      for (const m of list) sum += m.n;
      const out = new Mesh(sum + 3);
      for (const m of list) out.add(m);
      return out;
    }
  }
  Mesh.LAID = LAID;

