// Mur3D, version 5: the 3D engine of games for the living-room box.
// Load after pad.js (used when present) and before mur2d.js. A second load keeps the first engine.
//
// This file holds the engine's drawing core (matrices, meshes in the 20-byte vertex, small tools,
// the WebGL 1 renderer with its programs, the letters written on the picture), the frame a game
// sits in (the probe, plan and governor, the 2D renderer, cameras and input, the game object and
// its loop, menus, slots and sound) and what games build their worlds from (bodies, the kit of
// things, paths and land, trails and particles, roads and cars, the grid-world renderer).
//
// Sections, in order; each opens with a rule and these words:
//   Small tools
//   Matrices
//   Meshes (the 20-byte vertex)
//   Shader programs
//   The WebGL 1 renderer: programs, meshes and pictures, light and air, a frame, shadows of what
//     moves, what is drawn over the whole picture
//   Letters
//   What the browser offers (probe, test, plan, governor)
//   The 2D renderer
//   Cameras
//   The game's input
//   The game object (box, loop, writing and touch controls)
//   Menus, slots and sound
//   Bodies (parts on a skeleton, poses, skins)
//   The kit of things (trees, rocks, buildings, ground shapes, far hills, the sky, ripples)
//   Paths, chunked worlds and land
//   Trails, particles and moments (confetti, banners)
//   Emblems
//   Roads
//   Car physics
//   The grid-world renderer (palette, textures, map, marks, its drawing core and helpers, the
//     screen it is shown on)
//   What the engine offers: every name a game may use
(function () {
  'use strict';
  if (window.Mur3D) return;

  // ---------------------------------------------------------------------------------------------
  // Small tools

  const TAU = Math.PI * 2;

  // The Mulberry32 generator, one step; the state lives with the caller.
  function mulberry(state) {
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }

  // A colour as "#rrggbb" text or a 0xrrggbb number, as one 0xrrggbb number.
  function colourNumber(c) {
    if (typeof c === 'string') {
      const s = c.charAt(0) === '#' ? c.slice(1) : c;
      const v = parseInt(s, 16);
      return Number.isFinite(v) ? v & 0xffffff : 0;
    }
    return (+c || 0) & 0xffffff;
  }

  function hexRGB(c) {
    const v = colourNumber(c);
    return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
  }

  const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  function px(r, g, b) {
    return littleEndian
      ? (0xff000000 | (b << 16) | (g << 8) | r) >>> 0
      : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
  }

  function channelsOf(v) {
    return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
  }

  const U = {
    TAU: TAU,
    clamp(v, a, b) { return v < a ? a : v > b ? b : v; },
    lerp(a, b, t) { return a + (b - a) * t; },
    wrap(a) { return a - TAU * Math.floor((a + Math.PI) / TAU); },
    rand(seed) {
      let state = seed | 0;
      return function () {
        state = (state + 0x6D2B79F5) | 0;
        return mulberry(state);
      };
    },
    hex(c) { return '#' + colourNumber(c).toString(16).padStart(6, '0'); },
    rgb01(c) {
      const v = colourNumber(c);
      return [((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255];
    },
    shade(c, k) {
      const ch = channelsOf(colourNumber(c));
      for (let i = 0; i < 3; i++) ch[i] = Math.min(255, Math.max(0, Math.round(ch[i] * k)));
      return (ch[0] << 16) | (ch[1] << 8) | ch[2];
    },
    mix(a, b, t) {
      const x = channelsOf(colourNumber(a)), y = channelsOf(colourNumber(b));
      for (let i = 0; i < 3; i++) x[i] = Math.min(255, Math.max(0, Math.round(x[i] + (y[i] - x[i]) * t)));
      return (x[0] << 16) | (x[1] << 8) | x[2];
    },
    esc(s) {
      return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
        .replace(/"/g, '&quot;');
    },
    time(t) {
      if (!Number.isFinite(t) || t >= 1e8) return '\u2013';
      // Rounded to tenths first, so 59.96 s reads 1:00.0 and not 0:60.0.
      const tenths = Math.round(t * 10), m = Math.floor(tenths / 600);
      return m + ':' + ((tenths - m * 600) / 10).toFixed(1).padStart(4, '0');
    },
    ord(n) {
      const h = Math.abs(n) % 100, t = Math.abs(n) % 10;
      if (h >= 11 && h <= 13) return n + 'th';
      return n + (t === 1 ? 'st' : t === 2 ? 'nd' : t === 3 ? 'rd' : 'th');
    },
  };

  // ---------------------------------------------------------------------------------------------
  // Matrices: 16 floats, column-major, changed in place; every function returns its output.

  function norm3(x, y, z) {
    const l = Math.hypot(x, y, z);
    return l > 0 ? 1 / l : 1;
  }

  const M4 = {
    ident(o) {
      for (let i = 0; i < 16; i++) o[i] = i % 5 === 0 ? 1 : 0;
      return o;
    },
    persp(o, fovy, aspect, near, far) {
      const f = 1 / Math.tan(fovy / 2), nf = 1 / (near - far);
      for (let i = 0; i < 16; i++) o[i] = 0;
      o[0] = f / aspect;
      o[5] = f;
      o[10] = (far + near) * nf;
      o[11] = -1;
      o[14] = 2 * far * near * nf;
      return o;
    },
    ortho(o, l, r, b, t, n, f) {
      for (let i = 0; i < 16; i++) o[i] = 0;
      o[0] = 2 / (r - l);
      o[5] = 2 / (t - b);
      o[10] = -2 / (f - n);
      o[12] = -(r + l) / (r - l);
      o[13] = -(t + b) / (t - b);
      o[14] = -(f + n) / (f - n);
      o[15] = 1;
      return o;
    },
    // look (o, ex, ey, ez, tx, ty, tz, ux, uy, uz); three arrays are taken too.
    look(o, ex, ey, ez, tx, ty, tz, ux, uy, uz) {
      if (typeof ex === 'object') {
        const e = ex, t = ey, u = ez;
        return M4.look(o, e[0], e[1], e[2], t[0], t[1], t[2], u[0], u[1], u[2]);
      }
      let zx = ex - tx, zy = ey - ty, zz = ez - tz;
      let k = norm3(zx, zy, zz);
      zx *= k; zy *= k; zz *= k;
      let xx = uy * zz - uz * zy, xy = uz * zx - ux * zz, xz = ux * zy - uy * zx;
      k = norm3(xx, xy, xz);
      xx *= k; xy *= k; xz *= k;
      const yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx;
      o[0] = xx; o[1] = yx; o[2] = zx; o[3] = 0;
      o[4] = xy; o[5] = yy; o[6] = zy; o[7] = 0;
      o[8] = xz; o[9] = yz; o[10] = zz; o[11] = 0;
      o[12] = -(xx * ex + xy * ey + xz * ez);
      o[13] = -(yx * ex + yy * ey + yz * ez);
      o[14] = -(zx * ex + zy * ey + zz * ez);
      o[15] = 1;
      return o;
    },
    mul(o, a, b) {
      const a00 = a[0], a01 = a[1], a02 = a[2], a03 = a[3], a10 = a[4], a11 = a[5], a12 = a[6],
        a13 = a[7], a20 = a[8], a21 = a[9], a22 = a[10], a23 = a[11], a30 = a[12], a31 = a[13],
        a32 = a[14], a33 = a[15];
      for (let c = 0; c < 4; c++) {
        const b0 = b[c * 4], b1 = b[c * 4 + 1], b2 = b[c * 4 + 2], b3 = b[c * 4 + 3];
        o[c * 4] = a00 * b0 + a10 * b1 + a20 * b2 + a30 * b3;
        o[c * 4 + 1] = a01 * b0 + a11 * b1 + a21 * b2 + a31 * b3;
        o[c * 4 + 2] = a02 * b0 + a12 * b1 + a22 * b2 + a32 * b3;
        o[c * 4 + 3] = a03 * b0 + a13 * b1 + a23 * b2 + a33 * b3;
      }
      return o;
    },
    model(o, x, y, z, yaw, pitch, roll, s) {
      if (s === undefined) s = 1;
      const cy = Math.cos(yaw || 0), sy = Math.sin(yaw || 0), cp = Math.cos(pitch || 0),
        sp = Math.sin(pitch || 0), cr = Math.cos(roll || 0), sr = Math.sin(roll || 0);
      o[0] = (cy * cr + sy * sp * sr) * s; o[1] = cp * sr * s; o[2] = (-sy * cr + cy * sp * sr) * s;
      o[3] = 0;
      o[4] = (-cy * sr + sy * sp * cr) * s; o[5] = cp * cr * s; o[6] = (sy * sr + cy * sp * cr) * s;
      o[7] = 0;
      o[8] = sy * cp * s; o[9] = -sp * s; o[10] = cy * cp * s; o[11] = 0;
      o[12] = x; o[13] = y; o[14] = z; o[15] = 1;
      return o;
    },
    planes(o, m) {
      for (let i = 0; i < 6; i++) {
        const r = i >> 1, sg = i & 1 ? -1 : 1;
        const a = m[3] + sg * m[r], b = m[7] + sg * m[4 + r], c = m[11] + sg * m[8 + r],
          d = m[15] + sg * m[12 + r];
        const l = Math.hypot(a, b, c) || 1;
        o[i * 4] = a / l; o[i * 4 + 1] = b / l; o[i * 4 + 2] = c / l; o[i * 4 + 3] = d / l;
      }
      return o;
    },
    sees(p, x, y, z, r) {
      for (let i = 0; i < 24; i += 4) {
        if (p[i] * x + p[i + 1] * y + p[i + 2] * z + p[i + 3] < -r) return false;
      }
      return true;
    },
  };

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

  // ---------------------------------------------------------------------------------------------
  // Shader programs, GLSL ES 1.00, one declaration a line.

  const FRAG_TOP = [
    '#ifdef GL_FRAGMENT_PRECISION_HIGH',
    'precision highp float;',
    '#else',
    'precision mediump float;',
    '#endif',
  ].join('\n');

  const MESH_IN = [
    'attribute vec3 aPos;',
    'attribute vec4 aNor;',
    'attribute vec4 aCol;',
  ].join('\n');

  const SRC = {
    litV: `${MESH_IN}
uniform mat4 uVP;
uniform mat4 uM;
uniform vec4 uTint;
uniform vec3 uEye;
uniform vec2 uFog;
uniform vec3 uSun;
uniform vec3 uSunCol;
uniform vec3 uAmb;
uniform vec3 uGround;
varying vec3 vCol;
varying float vFog;
void main() {
  vec4 w = uM * vec4(aPos, 1.0);
  vec3 n = normalize((uM * vec4(aNor.xyz, 0.0)).xyz);
  float d = max(dot(n, uSun), 0.0);
  vec3 c = aCol.rgb * uTint.rgb;
  vCol = mix(c * (mix(uGround, uAmb, 0.5 + 0.5 * n.y) + uSunCol * d), c, uTint.a);
  vFog = clamp((length(w.xyz - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  gl_Position = uVP * w;
}`,
    litF: `${FRAG_TOP}
uniform vec3 uFogCol;
varying vec3 vCol;
varying float vFog;
void main() {
  gl_FragColor = vec4(mix(vCol, uFogCol, vFog), 1.0);
}`,
    glowV: `${MESH_IN}
uniform mat4 uVP;
uniform mat4 uM;
uniform vec4 uTint;
uniform vec3 uEye;
uniform vec2 uFog;
uniform float uPoint;
varying vec4 vCol;
void main() {
  vec4 w = uM * vec4(aPos, 1.0);
  float fog = clamp((length(w.xyz - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  vCol = vec4(aCol.rgb * uTint.rgb, aCol.a * uTint.a * (1.0 - fog));
  gl_Position = uVP * w;
  gl_PointSize = uPoint / max(gl_Position.w, 0.5);
}`,
    glowF: `${FRAG_TOP}
uniform float uDots;
varying vec4 vCol;
void main() {
  float a = vCol.a;
  if (uDots > 0.5) {
    vec2 q = gl_PointCoord - 0.5;
    float r = 4.0 * dot(q, q);
    if (r > 1.0) discard;
    a *= 1.0 - r * r;
  }
  gl_FragColor = vec4(vCol.rgb, a);
}`,
    seaV: `${MESH_IN}
uniform mat4 uVP;
uniform vec3 uEye;
uniform vec2 uFog;
uniform vec4 uSea;
uniform float uWave;
varying vec2 vUV;
varying vec3 vPos;
varying float vFog;
void main() {
  vec3 p = aPos;
  vUV = (p.xz - uSea.xy) / uSea.z;
#ifdef WAVES
  vec2 b = min(vUV, 1.0 - vUV);
  float edge = clamp(12.0 * min(b.x, b.y), 0.0, 1.0);
  float t = uSea.w;
  p.y += (sin(0.09 * p.x + 1.1 * t) * 0.55 + sin(0.071 * p.z - 0.9 * t) * 0.45
    + sin(0.043 * (p.x - p.z) + 0.6 * t) * 0.5) * uWave * edge;
#endif
  vPos = p;
  vFog = clamp((length(p - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  gl_Position = uVP * vec4(p, 1.0);
}`,
    seaF: `#ifdef WAVES
#extension GL_OES_standard_derivatives : enable
#endif
${FRAG_TOP}
uniform sampler2D uTex;
uniform vec3 uEye;
uniform vec3 uSun;
uniform vec3 uSunCol;
uniform vec3 uAmb;
uniform vec3 uHorizon;
uniform vec3 uFogCol;
varying vec2 vUV;
varying vec3 vPos;
varying float vFog;
void main() {
  vec3 c = texture2D(uTex, vUV).rgb;
#ifdef WAVES
  vec3 n = normalize(cross(dFdx(vPos), dFdy(vPos)));
  if (n.y < 0.0) n = -n;
  vec3 v = normalize(uEye - vPos);
  float fr = pow(1.0 - max(dot(n, v), 0.0), 3.0);
  float sp = pow(max(dot(reflect(-uSun, n), v), 0.0), 120.0);
  c = mix(c * mix(vec3(1.0), uAmb + uSunCol * max(dot(n, uSun), 0.0), 0.5), uHorizon, 0.45 * fr)
    + 0.45 * uSunCol * sp;
#else
  c = c * mix(vec3(1.0), uAmb + uSunCol * max(uSun.y, 0.0), 0.35);
#endif
  gl_FragColor = vec4(mix(c, uFogCol, vFog), 1.0);
}`,
    skyV: `attribute vec2 aXY;
uniform vec3 uSkyF;
uniform vec3 uSkyR;
uniform vec3 uSkyU;
varying vec3 vDir;
void main() {
  vDir = uSkyF + uSkyR * aXY.x + uSkyU * aXY.y;
  gl_Position = vec4(aXY, 1.0, 1.0);
}`,
    skyF: `${FRAG_TOP}
uniform vec3 uHorizon;
uniform vec3 uTop;
uniform vec3 uFogCol;
uniform vec3 uSun;
uniform vec3 uSunCol;
varying vec3 vDir;
void main() {
  vec3 d = normalize(vDir);
  vec3 c = mix(uHorizon, uTop, smoothstep(0.0, 0.55, d.y));
  c = mix(uFogCol, c, smoothstep(-0.02, 0.12, d.y));
#ifdef SUN
  float s = max(dot(d, uSun), 0.0);
  c += uSunCol * (pow(s, 600.0) * 1.2 + pow(s, 12.0) * 0.22);
#endif
  gl_FragColor = vec4(c, 1.0);
}`,
    stillV: `${MESH_IN}
uniform mat4 uVP;
uniform vec3 uEye;
uniform vec2 uAir;
uniform vec3 uSun;
uniform vec3 uFogCol;
uniform vec3 uFogSun;
uniform vec3 uShine;
uniform float uCap;
uniform float uFlip;
#ifdef WIND
uniform vec3 uWind;
#endif
#ifdef SHADE
uniform mat4 uLVP;
varying vec3 vSh;
varying float vOff;
#endif
varying vec3 vCol;
varying vec3 vAirCol;
varying float vAir;
void main() {
  vec3 p = aPos;
#ifdef WIND
  float give = aCol.a <= 0.986 ? (1.0 - aCol.a) * uWind.y : 0.0;
  float tg = uWind.x * uWind.z;
  p.x += give * sin(tg + 0.35 * aPos.x + 0.27 * aPos.z);
  p.z += 0.6 * give * sin(0.77 * tg + 0.21 * aPos.x - 0.4 * aPos.z);
#endif
#ifdef SHADE
  vSh = (uLVP * vec4(p, 1.0)).xyz * 0.5 + 0.5;
  vOff = ((aCol.a > 0.986 && aCol.a <= 0.99) || aNor.w >= 0.5) ? 1.0 : 0.0;
#endif
  p.y = mix(p.y, -max(p.y, 0.0), uFlip);
  vec3 rel = p - uEye;
  float d = length(rel);
  float s = max(dot(rel, uSun) / d, 0.0);
  vAirCol = mix(uFogCol, uFogSun, s * s * s);
  vAir = clamp((d - uAir.x) * uAir.y, 0.0, 1.0);
  vCol = mix(min(aCol.rgb * uShine, vec3(uCap)), aCol.rgb, aNor.w);
  gl_Position = uVP * vec4(p, 1.0);
}`,
    stillF: `${FRAG_TOP}
#ifdef SHADE
uniform sampler2D uShadeTex;
uniform vec4 uShadeK;
varying vec3 vSh;
varying float vOff;
float sunAt(vec2 uv) {
  vec4 t = texture2D(uShadeTex, uv);
  return vSh.z - uShadeK.z <= t.r + t.g / 255.0 ? 1.0 : 0.0;
}
#endif
varying vec3 vCol;
varying vec3 vAirCol;
varying float vAir;
void main() {
  vec3 c = vCol;
#ifdef SHADE
  vec2 e = min(vSh.xy, 1.0 - vSh.xy);
  if (vOff < 0.5 && e.x > 0.0 && e.y > 0.0) {
    float t = uShadeK.y;
    vec2 q = vSh.xy / t - 0.5;
    vec2 f = fract(q);
    vec2 b = (floor(q) + 0.5) * t;
    float l = mix(mix(sunAt(b), sunAt(b + vec2(t, 0.0)), f.x),
      mix(sunAt(b + vec2(0.0, t)), sunAt(b + vec2(t, t)), f.x), f.y);
    c *= mix(1.0, uShadeK.x, (1.0 - l) * uShadeK.w * clamp(14.0 * min(e.x, e.y), 0.0, 1.0));
  }
#endif
  gl_FragColor = vec4(mix(c, vAirCol, vAir), 1.0);
}`,
    castV: `${MESH_IN}
uniform mat4 uLVP;
uniform mat4 uM;
void main() {
  gl_Position = uLVP * (uM * vec4(aPos, 1.0));
}`,
    castF: `${FRAG_TOP}
void main() {
  vec2 e = fract(vec2(1.0, 255.0) * gl_FragCoord.z);
  e.x -= e.y / 255.0;
  gl_FragColor = vec4(e.x, e.y, 0.0, 1.0);
}`,
    moveV: `${MESH_IN}
uniform mat4 uVP;
uniform mat4 uM;
uniform vec4 uTint;
uniform float uRim;
uniform vec3 uEye;
uniform vec3 uSun;
uniform vec3 uSunCol;
uniform vec3 uAmb;
uniform vec3 uGround;
uniform float uCap;
uniform float uFlip;
uniform vec2 uAir;
uniform vec3 uFogCol;
uniform vec3 uFogSun;
varying vec3 vCol;
varying vec3 vAirCol;
varying float vAir;
void main() {
  vec4 w = uM * vec4(aPos, 1.0);
  vec3 n = normalize((uM * vec4(aNor.xyz, 0.0)).xyz);
  vec3 rel = w.xyz - uEye;
  float rim = clamp(1.0 + dot(n, rel) / length(rel), 0.0, 1.0);
  rim *= rim;
  vec3 c = aCol.rgb * uTint.rgb;
  vec3 lit = c * (mix(uGround, uAmb, 0.5 + 0.5 * n.y) + uSunCol * max(dot(n, uSun), 0.0))
    + uAmb * rim * uRim;
  vCol = mix(min(lit, vec3(uCap)), c, max(uTint.a, aNor.w));
  w.y = mix(w.y, -w.y, uFlip);
  rel = w.xyz - uEye;
  float d = length(rel);
  float s = max(dot(rel, uSun) / d, 0.0);
  vAirCol = mix(uFogCol, uFogSun, s * s * s);
  vAir = clamp((d - uAir.x) * uAir.y, 0.0, 1.0);
  gl_Position = uVP * w;
}`,
    domeV: `${MESH_IN}
uniform mat4 uSkyVP;
uniform float uFlip;
uniform float uTurn;
varying vec2 vUV;
void main() {
  vec3 p = aPos;
  p.y = mix(p.y, -p.y, uFlip);
  vUV = vec2(aCol.r + uTurn, aCol.g);
  vec4 c = uSkyVP * vec4(p, 1.0);
  gl_Position = c.xyww;
}`,
    domeF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec3 uShine;
varying vec2 vUV;
void main() {
  gl_FragColor = vec4(texture2D(uTex, vUV).rgb * uShine, 1.0);
}`,
    waterV: `${MESH_IN}
uniform mat4 uVP;
uniform vec3 uEye;
uniform vec4 uSea;
uniform vec4 uDrift;
uniform vec2 uGrain;
varying vec2 vUV;
varying vec3 vRel;
varying vec2 vW1;
varying vec2 vW2;
void main() {
  vUV = (aPos.xz - uSea.xy) / uSea.z;
  vRel = aPos - uEye;
  vW1 = aPos.xz * uGrain.x + uDrift.xy;
  vW2 = aPos.zx * uGrain.y + uDrift.zw;
  gl_Position = uVP * vec4(aPos, 1.0);
}`,
    waterF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform sampler2D uDet;
uniform vec4 uSea;
uniform vec3 uSun;
uniform vec3 uShine;
uniform vec3 uFogCol;
uniform vec3 uFogSun;
uniform vec2 uAir;
uniform vec3 uGlint;
uniform vec3 uFoam;
uniform vec4 uLook;
varying vec2 vUV;
varying vec3 vRel;
varying vec2 vW1;
varying vec2 vW2;
void main() {
  float d = length(vRel);
  vec3 v = vRel / d;
  vec3 r1 = texture2D(uDet, vW1).rgb;
  float r2 = texture2D(uDet, vW2).g;
  float n = (r1.r + r2) * (0.35 + 1.3 * r1.b);
#ifdef RICH
  vec4 m = texture2D(uTex, vUV + (n - 0.3) * 0.0016);
#else
  vec4 m = texture2D(uTex, vUV);
#endif
  float s = pow(max(v.x * uSun.x - v.y * uSun.y + v.z * uSun.z, 0.0), 4.0);
  float s8 = s * s;
  float g = n * (uLook.z + 1.1 * s8 + 0.2 * s) + 0.6 * r1.r * r2;
  float fo = clamp((fract(2.5 * m.a - 0.35 * uSea.w + 0.5 * r1.b) - 0.62) * 8.0, 0.0, 1.0) * m.a
    + clamp((m.a - 0.86) * 9.0, 0.0, 1.0);
  vec3 c = m.rgb * uShine * (0.82 + 0.36 * r1.b) + uGlint * g;
  c = mix(c, uFoam, min(fo * uLook.w, 1.0));
  float fr = (1.0 + v.y) * (1.0 + v.y);
  float f = clamp((d - uAir.x) * uAir.y, 0.0, 1.0);
  float sv = max(dot(v, uSun), 0.0);
  c = mix(c, mix(uFogCol, uFogSun, sv * sv * sv), f);
  float a = max(1.0 - (uLook.x + uLook.y * fr) * (1.0 - 0.6 * f), min(1.0, max(0.8 * g, fo * uLook.w)));
  gl_FragColor = vec4(c, a);
}`,
    fxV: `${MESH_IN}
uniform mat4 uVP;
uniform vec3 uEye;
uniform vec2 uAir;
uniform float uPoint;
varying vec4 vCol;
void main() {
  float air = clamp((length(aPos - uEye) - uAir.x) * uAir.y, 0.0, 1.0);
  float a = aCol.a * (1.0 - air);
  vCol = vec4(aCol.rgb * a, a * (1.0 - aNor.w));
  gl_Position = uVP * vec4(aPos, 1.0);
#ifdef DOTS
  gl_PointSize = uPoint / max(gl_Position.w, 0.5);
#endif
}`,
    fxF: `${FRAG_TOP}
varying vec4 vCol;
void main() {
#ifdef DOTS
  vec2 q = gl_PointCoord - 0.5;
  gl_FragColor = vCol * clamp(1.0 - 4.0 * dot(q, q), 0.0, 1.0);
#else
  gl_FragColor = vCol;
#endif
}`,
    uiV: `attribute vec2 aXY;
attribute vec2 aUV;
attribute vec4 aCol;
uniform vec2 uSize;
varying vec2 vUV;
varying vec4 vCol;
void main() {
  vUV = aUV;
  vCol = aCol;
  gl_Position = vec4(aXY.x * 2.0 / uSize.x - 1.0, aXY.y * -2.0 / uSize.y + 1.0, 0.0, 1.0);
}`,
    uiF: `${FRAG_TOP}
uniform sampler2D uTex;
varying vec2 vUV;
varying vec4 vCol;
void main() {
  float a = texture2D(uTex, vUV).a * vCol.a;
  gl_FragColor = vec4(vCol.rgb * a, a);
}`,
    // The grid renderer's screen: each picture pixel a crisp block whatever the scale, with one
    // canvas pixel of blending at its edges (sharpness 1 and 0: smooth all through).
    screenV: `attribute vec2 aXY;
varying vec2 vUV;
void main() {
  vUV = vec2(aXY.x * 0.5 + 0.5, 0.5 - aXY.y * 0.5);
  gl_Position = vec4(aXY, 0.0, 1.0);
}`,
    screenF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec4 uSize;
uniform vec4 uSharp;
uniform float uGlow;
uniform float uVig;
varying vec2 vUV;
void main() {
  vec2 p = vUV * uSize.xy;
  vec2 d = fract(p) - 0.5;
  vec3 c = texture2D(uTex, (floor(p) + (d - clamp(d, -uSharp.zw, uSharp.zw)) * uSharp.xy + 0.5) * uSize.zw).rgb;
#ifdef GLOW
  vec3 a = texture2D(uTex, (p + vec2(1.5, 0.0)) * uSize.zw).rgb;
  vec3 b = texture2D(uTex, (p - vec2(1.5, 0.0)) * uSize.zw).rgb;
  vec3 e = texture2D(uTex, (p + vec2(0.0, 1.5)) * uSize.zw).rgb;
  vec3 f = texture2D(uTex, (p - vec2(0.0, 1.5)) * uSize.zw).rgb;
  c += max((a + b + e + f) / 4.0 - 0.6, 0.0) * uGlow * 1.8;
#endif
  vec2 v = vUV - 0.5;
  c *= 1.0 - uVig * dot(v, v) * 1.6;
  gl_FragColor = vec4(c, 1.0);
}`,
    passV: `attribute vec2 aXY;
varying vec2 vUV;
void main() {
  vUV = aXY * 0.5 + 0.5;
  gl_Position = vec4(aXY, 0.0, 1.0);
}`,
    brightF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec2 uStep;
uniform vec2 uCut;
uniform vec2 uPure;
varying vec2 vUV;
void main() {
  vec3 c = (texture2D(uTex, vUV + uStep * vec2(-1.0, -1.0)).rgb
    + texture2D(uTex, vUV + uStep * vec2(1.0, -1.0)).rgb
    + texture2D(uTex, vUV + uStep * vec2(-1.0, 1.0)).rgb
    + texture2D(uTex, vUV + uStep * vec2(1.0, 1.0)).rgb) * 0.25;
  float v = max(c.r, max(c.g, c.b));
  float pure = (v - min(c.r, min(c.g, c.b))) / max(v, 0.001);
  gl_FragColor = vec4(c * smoothstep(uCut.x, uCut.y, v) * smoothstep(uPure.x, uPure.y, pure), 1.0);
}`,
    blurF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec2 uStep;
varying vec2 vUV;
void main() {
  vec3 c = texture2D(uTex, vUV).rgb * 0.227
    + (texture2D(uTex, vUV + uStep * 1.385).rgb + texture2D(uTex, vUV - uStep * 1.385).rgb) * 0.316
    + (texture2D(uTex, vUV + uStep * 3.231).rgb + texture2D(uTex, vUV - uStep * 3.231).rgb) * 0.070;
  gl_FragColor = vec4(c, 1.0);
}`,
    glowAddF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform float uPower;
varying vec2 vUV;
void main() {
  gl_FragColor = vec4(texture2D(uTex, vUV).rgb * uPower, 1.0);
}`,
    gradeF: `${FRAG_TOP}
uniform sampler2D uTex;
uniform vec4 uGrade;
uniform vec3 uWarm;
uniform vec3 uCool;
varying vec2 vUV;
void main() {
  vec3 c = texture2D(uTex, vUV).rgb * uGrade.x;
  float l = dot(c, vec3(0.299, 0.587, 0.114));
  c = mix(vec3(l), c, uGrade.z);
  c = clamp(c, 0.0, 1.0);
  c = mix(c, c * c * (3.0 - 2.0 * c), uGrade.y);
  c *= mix(uCool, uWarm, smoothstep(0.12, 0.7, l));
  vec2 d = vUV - 0.5;
  c *= 1.0 - uGrade.w * 2.0 * dot(d, d);
  gl_FragColor = vec4(c, 1.0);
}`,
  };

  // name: [vertex source, fragment source, defines]
  const PROGRAMS = {
    lit: ['litV', 'litF', []],
    glow: ['glowV', 'glowF', []],
    sky: ['skyV', 'skyF', []],
    sea: ['seaV', 'seaF', []],
    skySun: ['skyV', 'skyF', ['SUN']],
    seaWave: ['seaV', 'seaF', ['WAVES']],
    still: ['stillV', 'stillF', []],
    stillWind: ['stillV', 'stillF', ['WIND']],
    stillShade: ['stillV', 'stillF', ['SHADE']],
    stillWindShade: ['stillV', 'stillF', ['WIND', 'SHADE']],
    cast: ['castV', 'castF', []],
    move: ['moveV', 'stillF', []],
    dome: ['domeV', 'domeF', []],
    water: ['waterV', 'waterF', []],
    waterRich: ['waterV', 'waterF', ['RICH']],
    fx: ['fxV', 'fxF', []],
    fxDots: ['fxV', 'fxF', ['DOTS']],
    ui: ['uiV', 'uiF', []],
    screen: ['screenV', 'screenF', []],
    screenGlow: ['screenV', 'screenF', ['GLOW']],
    bright: ['passV', 'brightF', []],
    blur: ['passV', 'blurF', []],
    glowAdd: ['passV', 'glowAddF', []],
    grade: ['passV', 'gradeF', []],
  };

  // Attribute names and the locations bound before every link.
  const ATTRIBUTES = [['aPos', 0], ['aXY', 0], ['aNor', 1], ['aUV', 1], ['aCol', 2]];

  const IDENTITY = M4.ident(new Float32Array(16));

  // The 4 corners of a full-screen strip.
  const CORNERS = new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]);

  // The sky dome: 9 rings from the top (V = 0) to the horizon (V = 1), 24 sides, radius 100; the
  // colour carries the picture's place (red across, green down).
  function domeMesh() {
    const rings = 9, sides = 24, R = 100;
    const m = new Mesh((rings - 1) * sides * 6 + 3);
    const ring = (k, i) => {
      const V = k / (rings - 1), a = (Math.PI / 2) * (1 - V) * (1 - V), f = (i / sides) * TAU;
      return [Math.cos(a) * Math.cos(f) * R, Math.sin(a) * R, Math.cos(a) * Math.sin(f) * R,
        Math.round((i / sides) * 255), Math.floor(V * 255)];
    };
    const put = (p) => m.put(p[0], p[1], p[2], 0, -1, 0, p[3], p[4], 0, 255, 0);
    for (let k = 0; k + 1 < rings; k++) {
      for (let i = 0; i < sides; i++) {
        const a = ring(k, i), b = ring(k, i + 1), c = ring(k + 1, i + 1), d = ring(k + 1, i);
        put(a); put(b); put(c);
        put(a); put(c); put(d);
      }
    }
    return m;
  }

  function vec3Of(v, out) {
    const c = colourNumber(v);
    out[0] = ((c >> 16) & 255) / 255;
    out[1] = ((c >> 8) & 255) / 255;
    out[2] = (c & 255) / 255;
    return out;
  }

  function pick(v, d) { return v === undefined || v === null ? d : v; }

  function fract(x) { return x - Math.floor(x); }

  // Defaults shared by the calls of a frame, so that a frame makes no new memory.
  const NO_OPTIONS = Object.freeze({});
  const WHITE3 = Object.freeze([1, 1, 1]);
  const GRAIN = Object.freeze([0.13, 0.061]);

  // ---------------------------------------------------------------------------------------------
  // The WebGL 1 renderer, one per canvas.

  class GL {
    constructor(canvas, opts) {
      opts = opts || {};
      const attrs = {
        antialias: !!opts.antialias, alpha: false, depth: true, stencil: false,
        premultipliedAlpha: false, preserveDrawingBuffer: false, powerPreference: 'high-performance',
      };
      let gl = null;
      try {
        gl = canvas.getContext('webgl', attrs) || canvas.getContext('experimental-webgl', attrs);
      } catch (e) {
        gl = null;
      }
      if (!gl) throw new Error('no WebGL');
      this.gl = gl;
      this.canvas = canvas;
      this.vao = gl.getExtension('OES_vertex_array_object') || null;
      this.derivatives = !!gl.getExtension('OES_standard_derivatives');
      this.P = {};
      this.failed = {};
      this.L = {
        sun: new Float32Array([0.4, 0.8, 0.3]),
        sunCol: new Float32Array([1, 0.95, 0.85]),
        amb: new Float32Array([0.42, 0.47, 0.55]),
        ground: new Float32Array([0.25, 0.22, 0.2]),
        fogCol: new Float32Array([0.7, 0.8, 0.9]),
        fogSun: new Float32Array([0.7, 0.8, 0.9]),
        top: new Float32Array([0.25, 0.45, 0.8]),
        horizon: new Float32Array([0.7, 0.8, 0.9]),
        fog: new Float32Array([60, 200]),
      };
      this.fogSunGiven = false;
      this.vp = new Float32Array(16);
      this.view = new Float32Array(16);
      this.proj = new Float32Array(16);
      this.skyVP = new Float32Array(16);
      this.turned = new Float32Array(16);
      this.planes = new Float32Array(24);
      this.eye = new Float32Array(3);
      this.fov = 1;
      this.aspect = 1;
      this.vh = canvas.height;
      this.flip = 0;
      this.tint = new Float32Array([1, 1, 1]);
      this.held = 8;
      this.windT = 0;
      this.windy = 0;
      this.windG = 1.6;
      this.seeUnder = false;
      this.sh = {
        size: 0, tex: null, fbo: null, rb: null, ok: false, on: false, casting: false,
        lvp: new Float32Array(16), v: new Float32Array(16), p: new Float32Array(16),
        dark: 0.58, bias: 0.06 / 80, k: 0, n: 0,
      };
      this.gr = null;
      this.bl = null;
      this.domeH = null;
      this.frame = 0;
      this.cur = null;
      this.curBuf = null;
      this.calls = 0;
      this.tris = 0;
      this.skyDir = new Float32Array(9);
      this.drift = new Float32Array(4);
      this.col3 = new Float32Array(3);
      this.col3b = new Float32Array(3);
      M4.ident(this.vp);
      M4.ident(this.skyVP);

      const q = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, q);
      gl.bufferData(gl.ARRAY_BUFFER, CORNERS, gl.STATIC_DRAW);
      this.quad = q;
      this.quadH = { buf: q, n: 4, xy: true, vao: null };
      if (this.vao) {
        const vao = this.vao.createVertexArrayOES();
        this.vao.bindVertexArrayOES(vao);
        this.attribs(this.quadH);
        this.vao.bindVertexArrayOES(null);
        this.quadH.vao = vao;
      }
      this.prog('lit');
      this.prog('glow');
      this.prog('sky');
      gl.enable(gl.DEPTH_TEST);
      gl.depthFunc(gl.LEQUAL);
      gl.enable(gl.CULL_FACE);
      gl.cullFace(gl.BACK);
      gl.frontFace(gl.CCW);
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    }

    // ---- programs

    program(vs, fs) {
      const gl = this.gl;
      const v = gl.createShader(gl.VERTEX_SHADER);
      gl.shaderSource(v, vs);
      gl.compileShader(v);
      const f = gl.createShader(gl.FRAGMENT_SHADER);
      gl.shaderSource(f, fs);
      gl.compileShader(f);
      const p = gl.createProgram();
      gl.attachShader(p, v);
      gl.attachShader(p, f);
      for (const [name, at] of ATTRIBUTES) gl.bindAttribLocation(p, at, name);
      gl.linkProgram(p);
      if (!gl.getProgramParameter(p, gl.LINK_STATUS) && !gl.isContextLost()) {
        const why = gl.getShaderInfoLog(v) || gl.getShaderInfoLog(f) || gl.getProgramInfoLog(p) || 'link';
        gl.deleteProgram(p);
        gl.deleteShader(v);
        gl.deleteShader(f);
        throw new Error(why);
      }
      return p;
    }

    prog(name) {
      const own = Object.prototype.hasOwnProperty;
      if (own.call(this.P, name)) return this.P[name];
      if (!own.call(PROGRAMS, name)) return null;
      const recipe = PROGRAMS[name];
      let record = null;
      if (name !== 'seaWave' || this.derivatives) {
        try {
          const head = recipe[2].map((d) => '#define ' + d + '\n').join('');
          const p = this.program(head + SRC[recipe[0]], head + SRC[recipe[1]]);
          record = { p: p, u: this.uniformsOf(p), frame: -1, xy: this.gl.getAttribLocation(p, 'aXY') };
        } catch (e) {
          this.failed[name] = String(e && e.message || e);
          record = null;
        }
      }
      this.P[name] = record;
      return record;
    }

    uniformsOf(p) {
      const gl = this.gl, u = {};
      const count = gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS) || 0;
      for (let i = 0; i < count; i++) {
        const info = gl.getActiveUniform(p, i);
        if (!info) continue;
        const name = info.name.replace(/\[0\]$/, '');
        u[name] = gl.getUniformLocation(p, name);
      }
      return u;
    }

    warm(names) {
      for (const n of names || []) this.prog(n);
    }

    can(what) {
      if (what === 'waves') return !!(this.derivatives && this.prog('seaWave'));
      if (what === 'sun') return !!this.prog('skySun');
      return false;
    }

    // Binds P and, once per frame value, sends the uniforms every program shares.
    use(P) {
      const gl = this.gl, u = P.u;
      if (this.cur !== P) {
        gl.useProgram(P.p);
        this.cur = P;
      }
      if (P.frame !== this.frame) {
        P.frame = this.frame;
        const L = this.L, sh = this.sh;
        if (u.uVP) gl.uniformMatrix4fv(u.uVP, false, this.vp);
        if (u.uEye) gl.uniform3fv(u.uEye, this.eye);
        if (u.uFog) gl.uniform2f(u.uFog, L.fog[0], L.fog[1]);
        if (u.uAir) gl.uniform2f(u.uAir, L.fog[0], 1 / Math.max(1, L.fog[1] - L.fog[0]));
        if (u.uFogSun) gl.uniform3fv(u.uFogSun, L.fogSun);
        if (u.uSkyVP) gl.uniformMatrix4fv(u.uSkyVP, false, this.skyVP);
        if (u.uFlip) gl.uniform1f(u.uFlip, this.flip);
        if (u.uShine) gl.uniform3fv(u.uShine, this.tint);
        if (u.uCap) gl.uniform1f(u.uCap, this.held || 8);
        if (u.uWind) gl.uniform3f(u.uWind, this.windT || 0, this.windy || 0, this.windG || 1.6);
        if (u.uLVP) gl.uniformMatrix4fv(u.uLVP, false, sh.lvp);
        if (u.uShadeK) gl.uniform4f(u.uShadeK, sh.dark, 1 / Math.max(1, sh.size), sh.bias, sh.k);
        if (u.uShadeTex) gl.uniform1i(u.uShadeTex, 2);
        if (u.uFogCol) gl.uniform3fv(u.uFogCol, L.fogCol);
        if (u.uSun) gl.uniform3fv(u.uSun, L.sun);
        if (u.uSunCol) gl.uniform3fv(u.uSunCol, L.sunCol);
        if (u.uAmb) gl.uniform3fv(u.uAmb, L.amb);
        if (u.uGround) gl.uniform3fv(u.uGround, L.ground);
        if (u.uSkyCol) gl.uniform3fv(u.uSkyCol, L.horizon);
        if (u.uTop) gl.uniform3fv(u.uTop, L.top);
        if (u.uHorizon) gl.uniform3fv(u.uHorizon, L.horizon);
      }
      return u;
    }

    // ---- meshes and pictures

    attribs(h) {
      const gl = this.gl;
      gl.bindBuffer(gl.ARRAY_BUFFER, h.buf);
      if (h.xy) {
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 8, 0);
        gl.enableVertexAttribArray(0);
        gl.disableVertexAttribArray(1);
        gl.disableVertexAttribArray(2);
        return;
      }
      gl.vertexAttribPointer(0, 3, gl.FLOAT, false, STRIDE, 0);
      gl.vertexAttribPointer(1, 4, gl.BYTE, true, STRIDE, 12);
      gl.vertexAttribPointer(2, 4, gl.UNSIGNED_BYTE, true, STRIDE, 16);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.enableVertexAttribArray(2);
    }

    // Gives a handle its buffer and vertex-array object when it has none.
    attach(h) {
      if (h.buf) return;
      h.buf = this.gl.createBuffer();
      h.cap = 0;
      h.vao = null;
      if (this.vao) {
        h.vao = this.vao.createVertexArrayOES();
        this.vao.bindVertexArrayOES(h.vao);
        this.attribs(h);
        this.vao.bindVertexArrayOES(null);
      }
      this.curBuf = null;
    }

    upload(mesh, dynamic) {
      const gl = this.gl;
      const b = mesh.bounds();
      const h = { buf: null, n: mesh.n, x: b[0], y: b[1], z: b[2], r: b[3], vao: null, cap: 0 };
      this.attach(h);
      gl.bindBuffer(gl.ARRAY_BUFFER, h.buf);
      if (dynamic) {
        gl.bufferData(gl.ARRAY_BUFFER, mesh.cap * STRIDE, gl.DYNAMIC_DRAW);
        if (mesh.n) gl.bufferSubData(gl.ARRAY_BUFFER, 0, mesh.sendView(mesh.n));
        h.cap = mesh.cap;
      } else {
        gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(mesh.buf, 0, mesh.n * STRIDE), gl.STATIC_DRAW);
        h.cap = mesh.n;
      }
      return h;
    }

    update(h, mesh) {
      const gl = this.gl;
      this.attach(h);
      gl.bindBuffer(gl.ARRAY_BUFFER, h.buf);
      if (h.cap < mesh.cap) {
        // The mesh grew past the room the buffer was made with: make room for its new capacity.
        gl.bufferData(gl.ARRAY_BUFFER, mesh.cap * STRIDE, gl.DYNAMIC_DRAW);
        h.cap = mesh.cap;
      }
      if (mesh.n) gl.bufferSubData(gl.ARRAY_BUFFER, 0, mesh.sendView(mesh.n));
      h.n = mesh.n;
    }

    free(h) {
      if (!h) return;
      const gl = this.gl;
      if (h.buf) gl.deleteBuffer(h.buf);
      if (h.vao && this.vao) this.vao.deleteVertexArrayOES(h.vao);
      if (this.curBuf === h) this.curBuf = null;
      h.buf = null;
      h.vao = null;
      h.n = 0;
    }

    bind(h) {
      if (this.curBuf === h) return;
      if (this.vao && h.vao) this.vao.bindVertexArrayOES(h.vao);
      else {
        if (this.vao) this.vao.bindVertexArrayOES(null);
        this.attribs(h);
      }
      this.curBuf = h;
    }

    texture(img, mip) {
      const gl = this.gl;
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, gl.RGB, gl.UNSIGNED_BYTE, img);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      if (mip) {
        gl.generateMipmap(gl.TEXTURE_2D);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_NEAREST);
      } else {
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      }
      return t;
    }

    // A canvas whose alpha is the red channel of `alpha`, stretched to the first canvas's size.
    withAlpha(canvas, alpha) {
      const w = canvas.width, h = canvas.height;
      const out = document.createElement('canvas');
      out.width = w;
      out.height = h;
      const g = out.getContext('2d');
      g.drawImage(alpha, 0, 0, w, h);
      const a = g.getImageData(0, 0, w, h);
      g.clearRect(0, 0, w, h);
      g.drawImage(canvas, 0, 0);
      const c = g.getImageData(0, 0, w, h);
      for (let i = 3; i < c.data.length; i += 4) c.data[i] = a.data[i - 3];
      return c;
    }

    picture(canvas, o) {
      o = o || {};
      const gl = this.gl;
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, t);
      if (o.data) {
        const d = o.data[0];
        const bytes = d instanceof Uint8Array ? d
          : ArrayBuffer.isView(d) ? new Uint8Array(d.buffer, d.byteOffset, d.byteLength)
            : new Uint8Array(d);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, o.data[1], o.data[2], 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
      } else if (o.alpha) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, this.withAlpha(canvas, o.alpha));
      } else {
        const f = o.rgba ? gl.RGBA : gl.RGB;
        gl.texImage2D(gl.TEXTURE_2D, 0, f, f, gl.UNSIGNED_BYTE, canvas);
      }
      const across = o.repeat || o.round ? gl.REPEAT : gl.CLAMP_TO_EDGE;
      const down = o.repeat ? gl.REPEAT : gl.CLAMP_TO_EDGE;
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, across);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, down);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, o.nearest ? gl.NEAREST : gl.LINEAR);
      if (o.mip) {
        gl.generateMipmap(gl.TEXTURE_2D);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_NEAREST);
      } else {
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, o.nearest ? gl.NEAREST : gl.LINEAR);
      }
      return t;
    }

    // A texture the renderer draws into (RGBA, or RGB for copies of the canvas), clamped.
    target(w, h, filter, rgb) {
      const gl = this.gl;
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, t);
      const f = rgb ? gl.RGB : gl.RGBA;
      gl.texImage2D(gl.TEXTURE_2D, 0, f, w, h, 0, f, gl.UNSIGNED_BYTE, null);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
      return t;
    }

    // ---- light and air

    light(o) {
      o = o || {};
      const L = this.L;
      if (o.sunCol !== undefined) vec3Of(o.sunCol, L.sunCol);
      if (o.amb !== undefined) vec3Of(o.amb, L.amb);
      if (o.ground !== undefined) vec3Of(o.ground, L.ground);
      if (o.top !== undefined) vec3Of(o.top, L.top);
      if (o.horizon !== undefined) vec3Of(o.horizon, L.horizon);
      if (o.fogSun !== undefined) {
        vec3Of(o.fogSun, L.fogSun);
        this.fogSunGiven = true;
      }
      if (o.fog !== undefined) {
        vec3Of(o.fog, L.fogCol);
        if (!this.fogSunGiven) vec3Of(o.fog, L.fogSun);
      }
      if (o.sun) {
        const k = norm3(o.sun[0], o.sun[1], o.sun[2]);
        L.sun[0] = o.sun[0] * k; L.sun[1] = o.sun[1] * k; L.sun[2] = o.sun[2] * k;
      }
      if (o.near !== undefined) L.fog[0] = o.near;
      if (o.far !== undefined) L.fog[1] = o.far;
      this.frame++;
    }

    hold(k) {
      this.held = k > 0 ? k : 8;
      this.frame++;
    }

    shine(r, g, b) {
      this.tint[0] = pick(r, 1);
      this.tint[1] = pick(g, 1);
      this.tint[2] = pick(b, 1);
      this.frame++;
    }

    wind(t, reach, gusts) {
      this.windT = t || 0;
      this.windy = reach || 0;
      this.windG = gusts || 1.6;
      this.frame++;
    }

    mirror(on) {
      this.flip = on ? 1 : 0;
      this.gl.frontFace(on ? this.gl.CW : this.gl.CCW);
      this.frame++;
    }

    through(on) {
      const gl = this.gl;
      if (on) gl.disable(gl.DEPTH_TEST);
      else gl.enable(gl.DEPTH_TEST);
    }

    sees(x, y, z, r) {
      return M4.sees(this.planes, x, y, z, r);
    }

    // ---- a frame

    begin(ex, ey, ez, tx, ty, tz, fov, near, far, roll, rect) {
      const gl = this.gl, W = this.canvas.width, H = this.canvas.height;
      let w = W, h = H;
      if (rect) {
        w = rect[2];
        h = rect[3];
        gl.viewport(rect[0], H - rect[1] - h, w, h);
        gl.enable(gl.SCISSOR_TEST);
        gl.scissor(rect[0], H - rect[1] - h, w, h);
      } else {
        gl.viewport(0, 0, W, H);
        gl.disable(gl.SCISSOR_TEST);
      }
      const f = this.L.fogCol;
      gl.clearColor(f[0], f[1], f[2], 1);
      gl.depthMask(true);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      roll = roll || 0;
      const th = Math.atan2(tx - ex, tz - ez);
      M4.look(this.view, ex, ey, ez, tx, ty, tz,
        -Math.sin(roll) * Math.cos(th), Math.cos(roll), Math.sin(roll) * Math.sin(th));
      this.aspect = w / Math.max(1, h);
      M4.persp(this.proj, fov, this.aspect, near, far);
      M4.mul(this.vp, this.proj, this.view);
      M4.planes(this.planes, this.vp);
      this.eye[0] = ex; this.eye[1] = ey; this.eye[2] = ez;
      this.fov = fov;
      this.vh = h;
      const t = this.turned;
      t.set(this.view);
      t[12] = 0; t[13] = 0; t[14] = 0;
      M4.mul(this.skyVP, this.proj, t);
      if (this.flip) {
        this.flip = 0;
        gl.frontFace(gl.CCW);
      }
      if (!rect || rect[1] === 0) {
        this.calls = 0;
        this.tris = 0;
      }
      this.frame++;
    }

    counted(n) {
      this.calls++;
      this.tris += n / 3;
    }

    lit(h, m, r, g, b, glow) {
      if (!h || !h.n) return;
      const P = this.prog('lit');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      gl.uniformMatrix4fv(u.uM, false, m || IDENTITY);
      gl.uniform4f(u.uTint, pick(r, 1), pick(g, 1), pick(b, 1), glow || 0);
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      this.counted(h.n);
    }

    glow(h, m, r, g, b, a, blend, points) {
      if (!h || !h.n) return;
      const P = this.prog('glow');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      gl.uniformMatrix4fv(u.uM, false, m || IDENTITY);
      gl.uniform4f(u.uTint, pick(r, 1), pick(g, 1), pick(b, 1), pick(a, 1));
      if (u.uPoint) gl.uniform1f(u.uPoint, points ? this.dotSize(points) : 1);
      if (u.uDots) gl.uniform1f(u.uDots, points ? 1 : 0);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.SRC_ALPHA, blend === 'add' ? gl.ONE : gl.ONE_MINUS_SRC_ALPHA);
      gl.depthMask(false);
      this.bind(h);
      gl.drawArrays(points ? gl.POINTS : gl.TRIANGLES, 0, h.n);
      gl.depthMask(true);
      gl.disable(gl.BLEND);
      this.calls++;
    }

    dotSize(points) {
      return (points * this.vh) / 2 / Math.tan(this.fov / 2);
    }

    sea(h, tex, x0, z0, size, t, wave) {
      if (!h || !h.n) return;
      const P = (wave && this.can('waves') && this.prog('seaWave')) || this.prog('sea');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, tex || null);
      if (u.uTex) gl.uniform1i(u.uTex, 0);
      gl.uniform4f(u.uSea, x0 || 0, z0 || 0, size || 1, t || 0);
      if (u.uWave) gl.uniform1f(u.uWave, wave || 0);
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      this.counted(h.n);
    }

    sky(sun) {
      const P = (sun && this.prog('skySun')) || this.prog('sky');
      if (!P) return;
      const gl = this.gl, u = this.use(P), v = this.view, d = this.skyDir;
      const ty = Math.tan(this.fov / 2), tx = ty * this.aspect;
      d[0] = -v[2]; d[1] = -v[6]; d[2] = -v[10];
      d[3] = v[0] * tx; d[4] = v[4] * tx; d[5] = v[8] * tx;
      d[6] = v[1] * ty; d[7] = v[5] * ty; d[8] = v[9] * ty;
      gl.uniform3f(u.uSkyF, d[0], d[1], d[2]);
      gl.uniform3f(u.uSkyR, d[3], d[4], d[5]);
      gl.uniform3f(u.uSkyU, d[6], d[7], d[8]);
      gl.depthMask(false);
      this.bind(this.quadH);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      gl.depthMask(true);
      this.calls++;
    }

    still(h) {
      if (!h || !h.n) return;
      const windy = this.windy > 0;
      let P = null;
      if (this.sh.on) P = windy ? this.prog('stillWindShade') : this.prog('stillShade');
      if (!P && windy) P = this.prog('stillWind');
      if (!P) P = this.prog('still');
      if (!P) return;
      this.use(P);
      this.bind(h);
      this.gl.drawArrays(this.gl.TRIANGLES, 0, h.n);
      this.counted(h.n);
    }

    moved(h, m, r, g, b, glow, rim) {
      if (!h || !h.n) return;
      const P = this.prog('move');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      gl.uniformMatrix4fv(u.uM, false, m || IDENTITY);
      gl.uniform4f(u.uTint, pick(r, 1), pick(g, 1), pick(b, 1), glow || 0);
      if (u.uRim) gl.uniform1f(u.uRim, rim || 0);
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      this.counted(h.n);
    }

    dome(tex, turn) {
      const P = this.prog('dome');
      if (!P) return;
      if (!this.domeH) this.domeH = this.upload(domeMesh(), false);
      const gl = this.gl, u = this.use(P);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, tex || null);
      if (u.uTex) gl.uniform1i(u.uTex, 0);
      if (u.uTurn) gl.uniform1f(u.uTurn, turn || 0);
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.depthMask(false);
      this.bind(this.domeH);
      gl.drawArrays(gl.TRIANGLES, 0, this.domeH.n);
      gl.depthMask(true);
      gl.enable(gl.CULL_FACE);
      gl.enable(gl.DEPTH_TEST);
      this.counted(this.domeH.n);
    }

    water(h, tex, det, x0, z0, size, t, o) {
      if (!h || !h.n) return;
      o = o || NO_OPTIONS;
      const P = (o.rich && this.prog('waterRich')) || this.prog('water');
      if (!P) return;
      const gl = this.gl, u = this.use(P);
      t = t || 0;
      const dr = pick(o.drift, 1), d = this.drift;
      d[0] = fract(0.06 * t * dr); d[1] = fract(0.021 * t * dr);
      d[2] = fract(-0.017 * t * dr); d[3] = fract(0.034 * t * dr);
      const grain = o.grain || GRAIN;
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, tex || null);
      gl.activeTexture(gl.TEXTURE1);
      gl.bindTexture(gl.TEXTURE_2D, det || null);
      gl.activeTexture(gl.TEXTURE0);
      if (u.uTex) gl.uniform1i(u.uTex, 0);
      if (u.uDet) gl.uniform1i(u.uDet, 1);
      gl.uniform4f(u.uSea, x0 || 0, z0 || 0, size || 1, t - 1000 * Math.floor(t / 1000));
      if (u.uDrift) gl.uniform4fv(u.uDrift, d);
      if (u.uGrain) gl.uniform2f(u.uGrain, grain[0], grain[1]);
      if (u.uGlint) gl.uniform3fv(u.uGlint, vec3Of(pick(o.glint, 0xffffff), this.col3));
      if (u.uFoam) gl.uniform3fv(u.uFoam, vec3Of(pick(o.foam, 0xffffff), this.col3b));
      const see = this.seeUnder ? pick(o.see, 0.1) : 0, more = this.seeUnder ? pick(o.seeMore, 0.62) : 0;
      if (u.uLook) gl.uniform4f(u.uLook, see, more, pick(o.lines, 0.14), pick(o.foamK, 0.8));
      if (this.seeUnder) {
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
      }
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      if (this.seeUnder) gl.disable(gl.BLEND);
      this.counted(h.n);
    }

    fx(h, mesh, points, from, n) {
      if (!h) return;
      if (mesh) this.update(h, mesh);
      if (!h.n) return;
      const P = points ? this.prog('fxDots') : this.prog('fx');
      if (!P) return;
      from = from || 0;
      const count = n === undefined || n === null ? h.n - from : n;
      if (count <= 0) return;
      const gl = this.gl, u = this.use(P);
      if (u.uPoint) gl.uniform1f(u.uPoint, points ? this.dotSize(points) : 1);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      gl.depthMask(false);
      this.bind(h);
      gl.drawArrays(points ? gl.POINTS : gl.TRIANGLES, from, count);
      gl.depthMask(true);
      gl.disable(gl.BLEND);
      this.calls++;
    }

    // ---- shadows of what moves

    shadows(o) {
      const sh = this.sh, gl = this.gl;
      sh.casting = false;
      if (!o) {
        sh.on = false;
        return false;
      }
      const P = this.prog('cast');
      if (!P) {
        sh.on = false;
        return false;
      }
      const size = o.size || 1024;
      if (sh.size !== size || !sh.tex) this.sunPicture(size);
      if (!sh.ok) {
        sh.on = false;
        return false;
      }
      const sun = o.sun || this.L.sun, cap = o.cap || 1.15;
      let sx = sun[0], sy = sun[1], sz = sun[2];
      const len = Math.hypot(sx, sy, sz) || 1;
      const hl = Math.hypot(sx, sz);
      if (hl > Math.abs(sy) * cap) sy = (sy < 0 ? -hl : hl) / cap;
      const k = norm3(sx, sy, sz);
      sx *= k; sy *= k; sz *= k;
      const reach = o.reach || 24, pix = (2 * reach) / size;
      const mx = Math.round((o.x || 0) / pix) * pix, my = o.y || 0, mz = Math.round((o.z || 0) / pix) * pix;
      // Straight overhead the up (0, 1, 0) lies along the view: look with +z as up there.
      const upright = Math.abs(sy) > 0.9999;
      M4.look(sh.v, mx + 80 * sx, my + 80 * sy, mz + 80 * sz, mx, my, mz,
        0, upright ? 0 : 1, upright ? 1 : 0);
      M4.ortho(sh.p, -reach, reach, -reach, reach, 40, 120);
      M4.mul(sh.lvp, sh.p, sh.v);
      sh.dark = pick(o.dark, 0.58);
      sh.bias = 0.06 / 80;
      sh.k = Math.min(1, Math.max(0, sun[1] / len / 0.1));
      sh.on = false;
      sh.n = 0;
      gl.activeTexture(gl.TEXTURE2);
      gl.bindTexture(gl.TEXTURE_2D, null);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindFramebuffer(gl.FRAMEBUFFER, sh.fbo);
      gl.viewport(0, 0, size, size);
      gl.disable(gl.SCISSOR_TEST);
      gl.clearColor(1, 1, 1, 1);
      gl.depthMask(true);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.disable(gl.CULL_FACE);
      this.frame++;
      this.use(P);
      sh.casting = true;
      return true;
    }

    sunPicture(size) {
      const gl = this.gl, sh = this.sh;
      if (sh.tex) gl.deleteTexture(sh.tex);
      if (sh.fbo) gl.deleteFramebuffer(sh.fbo);
      if (sh.rb) gl.deleteRenderbuffer(sh.rb);
      sh.size = size;
      sh.tex = this.target(size, size, gl.NEAREST, false);
      sh.rb = gl.createRenderbuffer();
      gl.bindRenderbuffer(gl.RENDERBUFFER, sh.rb);
      gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT16, size, size);
      sh.fbo = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, sh.fbo);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, sh.tex, 0);
      gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, sh.rb);
      sh.ok = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    }

    caster(h, m) {
      const sh = this.sh;
      if (!sh.casting || !h || !h.n) return;
      const P = this.P.cast;
      const gl = this.gl, u = this.use(P);
      gl.uniformMatrix4fv(u.uM, false, m || IDENTITY);
      this.bind(h);
      gl.drawArrays(gl.TRIANGLES, 0, h.n);
      sh.n++;
      this.calls++;
    }

    shadowsDone() {
      const sh = this.sh, gl = this.gl;
      if (!sh.casting) return;
      sh.casting = false;
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, this.canvas.width, this.canvas.height);
      gl.enable(gl.CULL_FACE);
      gl.activeTexture(gl.TEXTURE2);
      gl.bindTexture(gl.TEXTURE_2D, sh.tex);
      gl.activeTexture(gl.TEXTURE0);
      sh.on = sh.n > 0 && sh.k > 0;
    }

    // ---- what is drawn over the whole picture

    passes() {
      const gl = this.gl;
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.disable(gl.BLEND);
      gl.disable(gl.SCISSOR_TEST);
    }

    passesDone() {
      const gl = this.gl;
      gl.disable(gl.BLEND);
      gl.enable(gl.DEPTH_TEST);
      gl.enable(gl.CULL_FACE);
      gl.depthMask(true);
    }

    // One full-screen strip through P from texture src into fbo (null: the canvas) at w x h.
    pass(P, src, fbo, w, h) {
      const gl = this.gl;
      gl.bindFramebuffer(gl.FRAMEBUFFER, fbo);
      gl.viewport(0, 0, w, h);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, src);
      this.bind(this.quadH);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      this.calls++;
    }

    copyCanvas(tex) {
      const gl = this.gl;
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, tex);
      gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 0, 0, this.canvas.width, this.canvas.height);
    }

    glowPictures(W, H, w, h) {
      const gl = this.gl, bl = this.bl;
      if (bl && bl.W === W && bl.H === H && bl.w === w && bl.h === h) return bl;
      if (bl) {
        for (const t of [bl.copy, bl.A, bl.B]) gl.deleteTexture(t);
        gl.deleteFramebuffer(bl.fa);
        gl.deleteFramebuffer(bl.fb);
      }
      const made = { W: W, H: H, w: w, h: h };
      made.copy = this.target(W, H, gl.LINEAR, true);
      made.A = this.target(w, h, gl.LINEAR, false);
      made.B = this.target(w, h, gl.LINEAR, false);
      made.fa = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, made.fa);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, made.A, 0);
      made.fb = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, made.fb);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, made.B, 0);
      made.ok = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      this.bl = made;
      return made;
    }

    bloom(o) {
      o = o || NO_OPTIONS;
      const bright = this.prog('bright'), blur = this.prog('blur'), add = this.prog('glowAdd');
      if (!bright || !blur || !add) return false;
      const gl = this.gl, W = this.canvas.width, H = this.canvas.height;
      const size = o.size || 0.25;
      const w = Math.max(8, Math.round(W * size)), h = Math.max(8, Math.round(H * size));
      const bl = this.glowPictures(W, H, w, h);
      if (!bl.ok) return false;
      const power = pick(o.power, 0.8), wide = o.wide || 0, pure = o.pure;
      this.passes();
      this.copyCanvas(bl.copy);
      let u = this.use(bright);
      gl.uniform1i(u.uTex, 0);
      gl.uniform2f(u.uStep, 1 / W, 1 / H);
      gl.uniform2f(u.uCut, pick(o.from, 0.62), pick(o.to, 0.95));
      gl.uniform2f(u.uPure, pure ? pure[0] : -1, pure ? pure[1] : 0);
      this.pass(bright, bl.copy, bl.fa, w, h);
      u = this.use(blur);
      gl.uniform1i(u.uTex, 0);
      gl.uniform2f(u.uStep, 1 / w, 0);
      this.pass(blur, bl.A, bl.fb, w, h);
      gl.uniform2f(u.uStep, 0, 1 / h);
      this.pass(blur, bl.B, bl.fa, w, h);
      u = this.use(add);
      gl.uniform1i(u.uTex, 0);
      gl.uniform1f(u.uPower, power);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE);
      this.pass(add, bl.A, null, W, H);
      gl.disable(gl.BLEND);
      if (wide > 0) {
        u = this.use(blur);
        gl.uniform2f(u.uStep, 2.2 / w, 0);
        this.pass(blur, bl.A, bl.fb, w, h);
        gl.uniform2f(u.uStep, 0, 2.2 / h);
        this.pass(blur, bl.B, bl.fa, w, h);
        u = this.use(add);
        gl.uniform1f(u.uPower, power * wide);
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.ONE, gl.ONE);
        this.pass(add, bl.A, null, W, H);
      }
      this.passesDone();
      return true;
    }

    grade(o) {
      o = o || NO_OPTIONS;
      const P = this.prog('grade');
      if (!P) return false;
      const gl = this.gl, W = this.canvas.width, H = this.canvas.height;
      if (!this.gr || this.gr.W !== W || this.gr.H !== H) {
        if (this.gr) gl.deleteTexture(this.gr.tex);
        this.gr = { W: W, H: H, tex: this.target(W, H, gl.NEAREST, true) };
      }
      const warm = o.warm || WHITE3, cool = o.cool || WHITE3;
      this.passes();
      this.copyCanvas(this.gr.tex);
      const u = this.use(P);
      gl.uniform1i(u.uTex, 0);
      gl.uniform4f(u.uGrade, pick(o.gain, 1), o.curve || 0, pick(o.colour, 1), o.edge || 0);
      gl.uniform3f(u.uWarm, warm[0], warm[1], warm[2]);
      gl.uniform3f(u.uCool, cool[0], cool[1], cool[2]);
      this.pass(P, this.gr.tex, null, W, H);
      this.passesDone();
      return true;
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Letters: a 5 x 7 font in whole pixels, and the list of quads written on the picture.

  const GLYPHS = {};
  const GLYPH_ROWS = [
    ['0', 14, 17, 19, 21, 25, 17, 14], ['1', 4, 12, 4, 4, 4, 4, 14], ['2', 14, 17, 1, 2, 4, 8, 31],
    ['3', 31, 2, 4, 2, 1, 17, 14], ['4', 2, 6, 10, 18, 31, 2, 2], ['5', 31, 16, 30, 1, 1, 17, 14],
    ['6', 6, 8, 16, 30, 17, 17, 14], ['7', 31, 1, 2, 4, 8, 8, 8], ['8', 14, 17, 17, 14, 17, 17, 14],
    ['9', 14, 17, 17, 15, 1, 2, 12], ['A', 14, 17, 17, 31, 17, 17, 17], ['B', 30, 17, 17, 30, 17, 17, 30],
    ['C', 14, 17, 16, 16, 16, 17, 14], ['D', 28, 18, 17, 17, 17, 18, 28], ['E', 31, 16, 16, 30, 16, 16, 31],
    ['F', 31, 16, 16, 30, 16, 16, 16], ['G', 14, 17, 16, 23, 17, 17, 15], ['H', 17, 17, 17, 31, 17, 17, 17],
    ['I', 14, 4, 4, 4, 4, 4, 14], ['J', 7, 2, 2, 2, 2, 18, 12], ['K', 17, 18, 20, 24, 20, 18, 17],
    ['L', 16, 16, 16, 16, 16, 16, 31], ['M', 17, 27, 21, 21, 17, 17, 17], ['N', 17, 17, 25, 21, 19, 17, 17],
    ['O', 14, 17, 17, 17, 17, 17, 14], ['P', 30, 17, 17, 30, 16, 16, 16], ['Q', 14, 17, 17, 17, 21, 18, 13],
    ['R', 30, 17, 17, 30, 20, 18, 17], ['S', 15, 16, 16, 14, 1, 1, 30], ['T', 31, 4, 4, 4, 4, 4, 4],
    ['U', 17, 17, 17, 17, 17, 17, 14], ['V', 17, 17, 17, 17, 17, 10, 4], ['W', 17, 17, 17, 21, 21, 21, 10],
    ['X', 17, 17, 10, 4, 10, 17, 17], ['Y', 17, 17, 10, 4, 4, 4, 4], ['Z', 31, 1, 2, 4, 8, 16, 31],
    ['.', 0, 0, 0, 0, 0, 12, 12], [',', 0, 0, 0, 0, 12, 4, 8], [':', 0, 12, 12, 0, 12, 12, 0],
    [';', 0, 12, 12, 0, 12, 4, 8], ['!', 4, 4, 4, 4, 4, 0, 4], ['?', 14, 17, 1, 2, 4, 0, 4],
    ['-', 0, 0, 0, 14, 0, 0, 0], ['+', 0, 4, 4, 31, 4, 4, 0], ['/', 1, 1, 2, 4, 8, 16, 16],
    ['(', 2, 4, 8, 8, 8, 4, 2], [')', 8, 4, 2, 2, 2, 4, 8], ["'", 4, 4, 8, 0, 0, 0, 0],
    ['"', 10, 10, 0, 0, 0, 0, 0], ['%', 25, 25, 2, 4, 8, 19, 19], ['=', 0, 0, 31, 0, 31, 0, 0],
    ['<', 2, 4, 8, 16, 8, 4, 2], ['>', 8, 4, 2, 1, 2, 4, 8], ['_', 0, 0, 0, 0, 0, 0, 31],
    ['*', 0, 4, 21, 14, 21, 4, 0], ['#', 10, 10, 31, 10, 31, 10, 10], ['&', 12, 18, 20, 8, 21, 18, 13],
    ['[', 14, 8, 8, 8, 8, 8, 14], [']', 14, 2, 2, 2, 2, 2, 14],
    ['\x10', 0, 17, 10, 4, 10, 17, 0], ['\x11', 0, 14, 17, 17, 17, 14, 0], ['\x12', 0, 31, 17, 17, 17, 31, 0],
    ['\x13', 0, 4, 4, 10, 10, 31, 0], ['\x14', 2, 6, 14, 30, 14, 6, 2], ['\x15', 8, 12, 14, 15, 14, 12, 8],
    ['\x16', 0, 10, 31, 31, 14, 4, 0], ['\x17', 4, 4, 31, 14, 10, 17, 0], ['\x18', 0, 0, 0, 4, 0, 0, 0],
    ['\x19', 4, 14, 31, 4, 4, 4, 0], ['\x1a', 0, 4, 4, 4, 31, 14, 4], ['\x1b', 0, 14, 14, 14, 14, 14, 0],
    ['\x1c', 0, 14, 10, 10, 10, 14, 0],
  ];
  for (const g of GLYPH_ROWS) GLYPHS[g[0]] = g.slice(1);

  const SPECIAL = {
    '\u2715': 16, '\u25CB': 17, '\u25A1': 18, '\u25B3': 19, '\u25C0': 20, '\u25B6': 21,
    '\u2665': 22, '\u2605': 23, '\u00B7': 24, '\u2191': 25, '\u2193': 26, '\u00D7': 16,
  };

  // Sheet pixels: letters in cells of 6 x 8, 42 a row; the shapes below them.
  const SHEET_W = 256, SHEET_H = 128, CELL_W = 6, CELL_H = 8, CELLS_A_ROW = 42;
  const BLOCK = [2, 42, 6, 46];
  const DISC = [12, 40, 28, 56];
  const ARROW = [32, 40, 48, 56];

  class Letters {
    constructor() {
      this.rows = [];
      this.GI = new Int16Array(256).fill(-1);
      this.GX = new Uint8Array(GLYPH_ROWS.length);
      this.GW = new Uint8Array(GLYPH_ROWS.length);
      this.drawn = null; // the sheet's pixels (pixels)
      // A letter's columns run from its rows' leftmost inked column to their rightmost: column c is
      // bit 16 >> c, so of the rows' bits together the highest gives the first, the lowest the last.
      for (let i = 0; i < GLYPH_ROWS.length; i++) {
        const rows = GLYPH_ROWS[i].slice(1);
        this.rows.push(rows);
        this.GI[GLYPH_ROWS[i][0].charCodeAt(0)] = i;
        let bits = 0;
        for (let y = 0; y < rows.length; y++) bits |= rows[y] & 31;
        if (bits === 0) { this.GX[i] = 0; this.GW[i] = 3; continue; }
        const lo = Math.clz32(bits) - 27, hi = Math.clz32(bits & -bits) - 27;
        this.GX[i] = lo;
        this.GW[i] = hi - lo + 1;
      }
    }

    code(s, i) {
      const ch = s.charAt(i);
      const c = s.charCodeAt(i);
      if (c > 255 || ch === '\u00B7' || ch === '\u00D7') {
        const sp = SPECIAL[ch];
        return sp === undefined ? 63 : sp;
      }
      if (c >= 97 && c <= 122) return c - 32;
      return c;
    }

    // The sheet cell of character i of s, or -1.
    cell(s, i) {
      const c = this.code(s, i);
      return c < 256 ? this.GI[c] : -1;
    }

    width(s, k) {
      k = k === undefined ? 1 : k;
      s = String(s);
      let w = 0;
      for (let i = 0; i < s.length; i++) {
        const g = this.cell(s, i);
        w += g < 0 || s.charCodeAt(i) === 32 ? 4 * k : (this.GW[g] + 1) * k;
      }
      return Math.max(0, w - k);
    }

    // The sheet as RGBA bytes: white letters and shapes on transparent. Drawn once for every UI
    // (they share the letters); each caller gets its own copy.
    pixels() {
      if (!this.drawn) this.drawn = this.drawSheet();
      return this.drawn.slice();
    }

    drawSheet() {
      const px = new Uint8Array(SHEET_W * SHEET_H * 4);
      // A pixel wholly in has every byte 255: one word of all ones, whatever the bytes' order.
      const words = new Uint32Array(px.buffer);
      // A letter's pixels and the block's are wholly in. A row of a letter is one of 32 patterns
      // of five pixels (column c is bit 16 >> c), each copied in whole from a row of its own.
      const patterns = new Uint32Array(32 * 5);
      const patternRows = [];
      for (let r = 0; r < 32; r++) {
        for (let c = 0; c < 5; c++) if (r & (16 >> c)) patterns[r * 5 + c] = 0xffffffff;
        patternRows.push(patterns.subarray(r * 5, r * 5 + 5));
      }
      const letters = this.rows;
      for (let g = 0; g < letters.length; g++) {
        const x0 = (g % CELLS_A_ROW) * CELL_W, y0 = Math.floor(g / CELLS_A_ROW) * CELL_H;
        const rows = letters[g];
        for (let y = 0; y < rows.length; y++) {
          const r = rows[y] & 31;
          if (r !== 0) words.set(patternRows[r], (y0 + y) * SHEET_W + x0);
        }
      }
      for (let y = 40; y < 48; y++) words.fill(0xffffffff, y * SHEET_W, y * SHEET_W + 8);
      // Shapes drawn with 4 x 4 samples a pixel for smooth edges: each row of samples gives its
      // runs of samples inside (count). Along a row of pixels the samples in change only in the
      // pixels that hold a run's end, so a row's ends are sorted and walked: each pixel holding one
      // is counted alone, and the pixels between two such are all in, all out or in by whole rows
      // of samples alike, written in one step. A shape the same upside down about its rows'
      // middle (mirrored) has its top half's rows written again below it.
      // A pixel with `hit` samples in, white at the alpha those give, as the word that holds its
      // four bytes in this machine's byte order: each shape pixel is written once, in one step.
      const littleEnd = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
      const wordOfHits = new Uint32Array(17);
      for (let hit = 1; hit <= 16; hit++) {
        const alpha = Math.round((hit / 16) * 255);
        wordOfHits[hit] = littleEnd ? ((alpha << 24) | 0xffffff) >>> 0 : (0xffffff00 | alpha) >>> 0;
      }
      // A row's ends, each its sample times 4 plus 2 where a row of samples comes in there or 0
      // where one goes out (a run ended before it): sorted natively, the slots left over held last.
      const ends = new Int32Array(32);
      let endCount = 0;
      const count = (a, b, sign) => {
        if (a > b) return;
        ends[endCount++] = 4 * a + 1 + sign;
        ends[endCount++] = 4 * (b + 1) + 1 - sign;
      };
      const cover = (x0, y0, x1, y1, rowRuns, mirrored) => {
        const rowsEnd = mirrored ? y0 + ((y1 - y0) >> 1) : y1;
        for (let y = y0; y < rowsEnd; y++) {
          endCount = 0;
          for (let sy = 0; sy < 4; sy++) rowRuns(y + (sy + 0.5) / 4, count);
          ends.fill(0x7fffffff, endCount);
          ends.sort();
          const below = y0 + y1 - 1 - y;
          let rows = 0; // the rows of samples in across the pixels up to the next end's
          for (let e = 0, x = x0; e < endCount;) {
            const p = ends[e] >> 4;
            if (rows !== 0 && p > x) {
              words.fill(wordOfHits[4 * rows], y * SHEET_W + x, y * SHEET_W + p);
              if (mirrored) words.fill(wordOfHits[4 * rows], below * SHEET_W + x, below * SHEET_W + p);
            }
            // (a row of samples coming in at sample s has 4p + 4 - s of pixel p's in)
            let hit = 4 * rows;
            for (; e < endCount && ends[e] >> 4 === p; e++) {
              const sign = (ends[e] & 3) - 1;
              hit += sign * (4 * p + 4 - (ends[e] >> 2));
              rows += sign;
            }
            if (hit !== 0 && p < x1) {
              words[y * SHEET_W + p] = wordOfHits[hit];
              if (mirrored) words[below * SHEET_W + p] = wordOfHits[hit];
            }
            x = p + 1;
          }
        }
      };
      // Discs and rings: a sample is in when its squared distance from the middle lies in
      // [near, far]. Along a row of samples those make one run, less a run nearer than near; each
      // run's ends come from a square root, settled by testing the samples there. The same samples
      // as testing every one (the big two alone are 130,000 tests, made as every page starts).
      const ring = (x0, y0, x1, y1, cx, cy, near, far) => {
        const lo = 4 * x0, hi = 4 * x1 - 1; // sample k sits at (k + 0.5) / 4
        // (in a box about the middle, sample lo + hi - k lies as far from it as sample k: a run
        // ends at the mirror of its start)
        const centred = x0 + x1 === 2 * cx;
        // The samples k in [lo, hi] of a row dy2 = dy * dy from the middle within r2 of it (short
        // of it for the inner edge, `short`), counted with sign.
        const run = (dy2, r2, short, sign) => {
          const reach = Math.sqrt(r2 - dy2);
          let a = Math.ceil(4 * (cx - reach) - 0.5);
          if (a < lo) a = lo;
          let b = hi;
          if (!centred) b = Math.min(hi, Math.floor(4 * (cx + reach) - 0.5));
          let d;
          for (; a > lo; a--) {
            d = (a - 0.5) / 4 - cx;
            d = d * d + dy2;
            if (short ? d >= r2 : d > r2) break;
          }
          for (; a <= (centred ? lo + hi - a : b); a++) {
            d = (a + 0.5) / 4 - cx;
            d = d * d + dy2;
            if (short ? d < r2 : d <= r2) break;
          }
          if (centred) {
            count(a, lo + hi - a, sign);
            return;
          }
          for (; b < hi; b++) {
            d = (b + 1.5) / 4 - cx;
            d = d * d + dy2;
            if (short ? d >= r2 : d > r2) break;
          }
          for (; b >= a; b--) {
            d = (b + 0.5) / 4 - cx;
            d = d * d + dy2;
            if (short ? d < r2 : d <= r2) break;
          }
          count(a, b, sign);
        };
        // (a row dy below the middle has the samples of the row dy above it: dy * dy is the same)
        const mirrored = y0 + y1 === 2 * cy && (y1 - y0) % 2 === 0;
        cover(x0, y0, x1, y1, (sampleY) => {
          const dy2 = (sampleY - cy) * (sampleY - cy);
          if (far - dy2 >= 0) run(dy2, far, false, 1);
          if (near - dy2 > 0) run(dy2, near, true, -1);
        }, mirrored);
      };
      // A polygon: a sample is in when the edges it lies left of, among those crossing its row,
      // are odd in number. Along a row those left of one crossing are a first run of samples, so
      // the samples in lie between the crossings' runs' ends, taken in order.
      const polygon = (x0, y0, x1, y1, points) => {
        const lo = 4 * x0, samples = 4 * (x1 - x0);
        const lefts = [];
        const xs = points.map((p) => p[0]), ys = points.map((p) => p[1]);
        cover(x0, y0, x1, y1, (sampleY) => {
          lefts.length = 0;
          for (let i = 0, j = xs.length - 1; i < xs.length; j = i++) {
            const xi = xs[i], yi = ys[i], xj = xs[j], yj = ys[j];
            if ((yi > sampleY) === (yj > sampleY)) continue;
            const cross = ((xj - xi) * (sampleY - yi)) / (yj - yi) + xi;
            // How many samples lie left of the crossing, settled by testing them as placed.
            let left = Math.ceil(4 * cross - 0.5) - lo;
            if (left < 0) left = 0;
            else if (left > samples) left = samples;
            while (left > 0 && (lo + left - 1 + 0.5) / 4 >= cross) left--;
            while (left < samples && (lo + left + 0.5) / 4 < cross) left++;
            // (put in order as they come: a polygon's few)
            let at = lefts.length;
            for (; at > 0 && lefts[at - 1] > left; at--) lefts[at] = lefts[at - 1];
            lefts[at] = left;
          }
          // Samples before lefts[e] and from lefts[e - 1] on lie left of lefts.length - e crossings.
          for (let e = 0, from = 0; e <= lefts.length; e++) {
            const to = e < lefts.length ? lefts[e] : samples;
            if ((lefts.length - e) % 2 === 1) count(lo + from, lo + to - 1, 1);
            from = to;
          }
        }, false);
      };
      ring(12, 40, 28, 56, 20, 48, 0, 7.5 * 7.5);
      polygon(32, 40, 48, 56, [[32, 55], [40, 41], [48, 55], [40, 51]]);
      ring(0, 64, 64, 128, 32, 96, 0, 31.5 * 31.5);
      ring(64, 64, 128, 128, 96, 96, 27.5 * 27.5, 31.5 * 31.5);
      return px;
    }
  }

  let sharedLetters = null;

  class UI {
    constructor() {
      if (!sharedLetters) sharedLetters = new Letters();
      this.L = sharedLetters;
      this.cap = 512;
      this.q = new Float32Array(this.cap * 16);
      this.n = 0;
      this.w = 320;
      this.h = 180;
      this.base = 0;
      this.dirty = true;
      this.tex = null;
      this.g3 = null;
      this.vu = null;
      this.vf = null;
      this.gb = null;
      this.gbBytes = 0;
      this.tints = new Map();
      this.sheetCanvas = null;
    }

    begin(w, h) {
      this.n = 0;
      this.base = 0;
      if (w) this.w = w;
      if (h) this.h = h;
      this.dirty = true;
      return this;
    }

    hold() { this.base = this.n; return this; }

    rewind() { this.n = this.base; this.dirty = true; return this; }

    end() { this.dirty = true; return this; }

    quad(x0, y0, x1, y1, x2, y2, x3, y3, u0, v0, u1, v1, col, a) {
      if (this.n >= this.cap) {
        const q = new Float32Array(this.cap * 2 * 16);
        q.set(this.q);
        this.q = q;
        this.cap *= 2;
      }
      const q = this.q, i = this.n * 16;
      q[i] = x0; q[i + 1] = y0; q[i + 2] = x1; q[i + 3] = y1;
      q[i + 4] = x2; q[i + 5] = y2; q[i + 6] = x3; q[i + 7] = y3;
      q[i + 8] = u0; q[i + 9] = v0; q[i + 10] = u1; q[i + 11] = v1;
      q[i + 12] = colourNumber(col === undefined ? 0xffffff : col);
      q[i + 13] = a === undefined ? 1 : a;
      q[i + 14] = 0; q[i + 15] = 0;
      this.n++;
      this.dirty = true;
      return this;
    }

    piece(x, y, w, h, p, col, a) {
      return this.quad(x, y, x + w, y, x + w, y + h, x, y + h, p[0], p[1], p[2], p[3], col, a);
    }

    rect(x, y, w, h, col, a) { return this.piece(x, y, w, h, BLOCK, col, a); }

    frame(x, y, w, h, t, col, a) {
      this.rect(x, y, w, t, col, a);
      this.rect(x, y + h - t, w, t, col, a);
      this.rect(x, y + t, t, h - 2 * t, col, a);
      this.rect(x + w - t, y + t, t, h - 2 * t, col, a);
      return this;
    }

    line(x0, y0, x1, y1, t, col, a) {
      let dx = x1 - x0, dy = y1 - y0;
      const l = Math.hypot(dx, dy);
      if (l > 0) { dx /= l; dy /= l; } else { dx = 1; dy = 0; }
      const nx = (-dy * t) / 2, ny = (dx * t) / 2;
      const b = BLOCK;
      return this.quad(x0 - nx, y0 - ny, x1 - nx, y1 - ny, x1 + nx, y1 + ny, x0 + nx, y0 + ny,
        b[0], b[1], b[2], b[3], col, a);
    }

    disc(x, y, r, col, a) { return this.piece(x - r, y - r, 2 * r, 2 * r, DISC, col, a); }

    arrow(x, y, r, turn, col, a) {
      const c = Math.cos(turn || 0), s = Math.sin(turn || 0);
      const X = (dx, dy) => x + dx * c - dy * s, Y = (dx, dy) => y + dx * s + dy * c;
      const p = ARROW;
      return this.quad(X(-r, -r), Y(-r, -r), X(r, -r), Y(r, -r), X(r, r), Y(r, r), X(-r, r), Y(-r, r),
        p[0], p[1], p[2], p[3], col, a);
    }

    width(s, k) { return this.L.width(s, k); }

    text(s, x, y, k, col, a, align, shade) {
      s = String(s);
      k = Math.max(1, Math.round(k || 1));
      const L = this.L;
      x = Math.round(x - L.width(s, k) * (align || 0));
      y = Math.round(y);
      if (shade !== undefined && shade !== null) {
        const o = Math.max(1, Math.floor(k / 2));
        this.glyphs(s, x + o, y + o, k, shade, a);
      }
      return this.glyphs(s, x, y, k, col, a);
    }

    glyphs(s, x, y, k, col, a) {
      const L = this.L;
      for (let i = 0; i < s.length; i++) {
        const g = L.cell(s, i);
        if (g < 0 || s.charCodeAt(i) === 32) { x += 4 * k; continue; }
        const u0 = (g % CELLS_A_ROW) * CELL_W + L.GX[g], v0 = Math.floor(g / CELLS_A_ROW) * CELL_H;
        const w = L.GW[g];
        this.quad(x, y, x + w * k, y, x + w * k, y + 7 * k, x, y + 7 * k, u0, v0, u0 + w, v0 + 7, col, a);
        x += (w + 1) * k;
      }
      return x;
    }

    sheet() {
      if (this.sheetCanvas) return this.sheetCanvas;
      const c = document.createElement('canvas');
      c.width = SHEET_W;
      c.height = SHEET_H;
      const g = c.getContext('2d');
      const img = g.createImageData(SHEET_W, SHEET_H);
      // (as the clamped bytes ImageData holds: from another kind of array each byte is copied alone)
      img.data.set(new Uint8ClampedArray(this.L.pixels().buffer));
      g.putImageData(img, 0, 0);
      this.sheetCanvas = c;
      return c;
    }

    // The sheet's RGBA bytes, white letters and shapes on transparent, and its size: the pixels
    // sheet() puts into its canvas, for a host that hands them on without one.
    sheetPixels() { return { px: this.L.pixels(), width: SHEET_W, height: SHEET_H }; }

    // The list's vertices: six a quad in UI.ORD order, x, y, u, v as floats and the colour bytes.
    build() {
      const need = this.cap * 6 * STRIDE;
      if (!this.vu || this.vu.byteLength < need) {
        const b = new ArrayBuffer(need);
        this.vu = new Uint8Array(b);
        this.vf = new Float32Array(b);
      }
      const q = this.q, vu = this.vu, vf = this.vf, ord = UI.ORD;
      for (let k = 0; k < this.n; k++) {
        const i = k * 16;
        const c = q[i + 12], r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        const al = Math.min(255, Math.max(0, q[i + 13] * 255)) | 0;
        for (let v = 0; v < 6; v++) {
          const corner = ord[v], o = (k * 6 + v) * STRIDE;
          vf[o / 4] = q[i + corner * 2];
          vf[o / 4 + 1] = q[i + corner * 2 + 1];
          vf[o / 4 + 2] = (corner === 0 || corner === 3 ? q[i + 8] : q[i + 10]) / SHEET_W;
          vf[o / 4 + 3] = (corner === 0 || corner === 1 ? q[i + 9] : q[i + 11]) / SHEET_H;
          vu[o + 16] = r; vu[o + 17] = g; vu[o + 18] = b; vu[o + 19] = al;
        }
      }
    }

    show(g3, ctx) {
      if (!this.n) return;
      if (g3 && g3.gl) this.showGL(g3);
      else if (ctx) this.show2D(ctx);
    }

    showGL(g3) {
      const gl = g3.gl;
      if (this.g3 !== g3) {
        this.g3 = g3;
        this.tex = g3.picture(this.sheet(), { rgba: true, nearest: true });
        this.gb = gl.createBuffer();
        this.gbBytes = 0;
        this.dirty = true;
      }
      const P = g3.prog('ui');
      if (!P) return;
      if (g3.vao) g3.vao.bindVertexArrayOES(null);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.gb);
      if (this.dirty) {
        this.build();
        const bytes = this.n * 6 * STRIDE;
        if (this.gbBytes < this.vu.byteLength) {
          gl.bufferData(gl.ARRAY_BUFFER, this.vu.byteLength, gl.DYNAMIC_DRAW);
          this.gbBytes = this.vu.byteLength;
        }
        gl.bufferSubData(gl.ARRAY_BUFFER, 0, this.vu.subarray(0, bytes));
        this.dirty = false;
      }
      const u = g3.use(P);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, STRIDE, 0);
      gl.vertexAttribPointer(1, 2, gl.FLOAT, false, STRIDE, 8);
      gl.vertexAttribPointer(2, 4, gl.UNSIGNED_BYTE, true, STRIDE, 16);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.enableVertexAttribArray(2);
      g3.curBuf = null;
      gl.uniform2f(u.uSize, this.w, this.h);
      gl.uniform1i(u.uTex, 0);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, this.tex);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, g3.canvas.width, g3.canvas.height);
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.disable(gl.SCISSOR_TEST);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      gl.drawArrays(gl.TRIANGLES, 0, this.n * 6);
      gl.disable(gl.BLEND);
      gl.enable(gl.DEPTH_TEST);
      gl.enable(gl.CULL_FACE);
      g3.calls++;
    }

    tinted(col) {
      let t = this.tints.get(col);
      if (t) return t;
      if (this.tints.size > 24) this.tints.clear();
      t = document.createElement('canvas');
      t.width = SHEET_W;
      t.height = SHEET_H;
      const g = t.getContext('2d');
      g.drawImage(this.sheet(), 0, 0);
      g.globalCompositeOperation = 'source-in';
      g.fillStyle = U.hex(col);
      g.fillRect(0, 0, SHEET_W, SHEET_H);
      this.tints.set(col, t);
      return t;
    }

    show2D(ctx) {
      const cw = ctx.canvas ? ctx.canvas.width : this.w, ch = ctx.canvas ? ctx.canvas.height : this.h;
      const q = this.q;
      ctx.save();
      ctx.imageSmoothingEnabled = false;
      ctx.scale(cw / this.w, ch / this.h);
      for (let k = 0; k < this.n; k++) {
        const i = k * 16;
        const col = q[i + 12];
        ctx.globalAlpha = q[i + 13];
        const upright = q[i + 1] === q[i + 3] && q[i] === q[i + 6];
        const block = q[i + 8] === BLOCK[0] && q[i + 9] === BLOCK[1] && q[i + 10] === BLOCK[2] &&
          q[i + 11] === BLOCK[3];
        if (block) {
          ctx.fillStyle = U.hex(col);
          if (upright) {
            ctx.fillRect(q[i], q[i + 1], q[i + 2] - q[i], q[i + 5] - q[i + 1]);
          } else {
            ctx.beginPath();
            ctx.moveTo(q[i], q[i + 1]);
            for (let c = 1; c < 4; c++) ctx.lineTo(q[i + c * 2], q[i + c * 2 + 1]);
            ctx.closePath();
            ctx.fill();
          }
          continue;
        }
        const sw = q[i + 10] - q[i + 8], sh = q[i + 11] - q[i + 9];
        if (upright) {
          ctx.drawImage(this.tinted(col), q[i + 8], q[i + 9], sw, sh,
            q[i], q[i + 1], q[i + 2] - q[i], q[i + 5] - q[i + 1]);
        } else {
          const ang = Math.atan2(q[i + 3] - q[i + 1], q[i + 2] - q[i]);
          const w = Math.hypot(q[i + 2] - q[i], q[i + 3] - q[i + 1]);
          const h = Math.hypot(q[i + 6] - q[i], q[i + 7] - q[i + 1]);
          ctx.save();
          ctx.translate(q[i], q[i + 1]);
          ctx.rotate(ang);
          ctx.drawImage(this.tinted(col), q[i + 8], q[i + 9], sw, sh, 0, 0, w, h);
          ctx.restore();
        }
      }
      ctx.restore();
    }
  }
  UI.ORD = [0, 1, 2, 0, 2, 3];

  // ---------------------------------------------------------------------------------------------
  // What the browser offers (the probe), one measurement of it (the test), the renderer and rung
  // chosen from both (the plan), and the governor that steps rungs to keep the frame rate.

  const DASH = '\u2013', DOT = ' \u00b7 ', TIMES = '\u00d7';

  function perfNow() {
    const p = window.performance;
    return p && p.now ? p.now() : Date.now();
  }

  const NAMES = {
    pi3: 'Raspberry Pi 3 class (VideoCore IV)',
    pi4: 'Raspberry Pi 4 class (VideoCore VI)',
    pi5: 'Raspberry Pi 5 class (VideoCore VII)',
    software: 'software (no GPU)',
    none: 'no WebGL',
    mobile: 'a mobile GPU',
    desktop: 'a desktop GPU',
  };

  // Tested in order; the first that matches names the family.
  const FAMILIES = [
    [/^\s*$/, 'none'],
    [/swiftshader|llvmpipe|softpipe|lavapipe|software|basic render/, 'software'],
    [/\bvc4\b|videocore iv|v3d 2\./, 'pi3'],
    [/v3d 4\.|videocore vi\b/, 'pi4'],
    [/v3d [7-9]\.|videocore vii/, 'pi5'],
    [/mali|adreno|powervr|vivante|lima|panfrost|etnaviv|tegra/, 'mobile'],
  ];

  function family(renderer, vendor) {
    let s = renderer === undefined || renderer === null ? '' : String(renderer);
    if (vendor !== undefined && vendor !== null) s += ' ' + vendor;
    s = s.toLowerCase();
    for (const [re, name] of FAMILIES) if (re.test(s)) return name;
    return 'desktop';
  }

  function archOf(ua) {
    if (!/linux|android|cros/i.test(ua)) return '';
    if (/aarch64|arm64/i.test(ua)) return 'arm64';
    if (/armv\d|\barm\b/i.test(ua)) return 'arm';
    if (/x86_64|x64/i.test(ua)) return 'x86-64';
    return '';
  }

  function letGo(gl) {
    try {
      const ext = gl.getExtension('WEBGL_lose_context');
      if (ext) ext.loseContext();
    } catch (e) { /* the context goes with its canvas anyway */ }
  }

  function glText(gl, what) {
    try {
      const v = gl.getParameter(what);
      return v === undefined || v === null || v === 0 ? '' : String(v);
    } catch (e) {
      return '';
    }
  }

  function probe() {
    const nav = window.navigator || {}, doc = window.document;
    const r = {
      webgl1: false, webgl2: false, renderer: '', vendor: '', masked: '', version: '', glsl: '',
      maxTex: 0, derivatives: false, vao: false, highp: false, caveat: false, software: false,
      family: 'none', name: '', cores: 0, memory: 0, ua: '', chrome: '', arch: '', dpr: 1,
      screen: '', view: '', key: '',
    };
    const canvas = () => doc.createElement('canvas');
    try {
      const g2 = canvas().getContext('webgl2');
      if (g2) {
        r.webgl2 = true;
        letGo(g2);
      }
    } catch (e) { /* no WebGL 2 */ }
    let gl = null;
    try {
      gl = canvas().getContext('webgl', { failIfMajorPerformanceCaveat: true });
    } catch (e) {
      gl = null;
    }
    if (!gl) {
      try {
        const c = canvas();
        gl = c.getContext('webgl') || c.getContext('experimental-webgl');
      } catch (e) {
        gl = null;
      }
      if (gl) r.caveat = true;
    }
    if (gl) {
      r.webgl1 = true;
      r.masked = glText(gl, gl.RENDERER || 0x1F01);
      let info = null;
      try { info = gl.getExtension('WEBGL_debug_renderer_info'); } catch (e) { info = null; }
      r.renderer = (info && glText(gl, info.UNMASKED_RENDERER_WEBGL || 0x9246)) || r.masked;
      r.vendor = (info && glText(gl, info.UNMASKED_VENDOR_WEBGL || 0x9245)) || glText(gl, gl.VENDOR || 0x1F00);
      r.version = glText(gl, gl.VERSION || 0x1F02);
      r.glsl = glText(gl, gl.SHADING_LANGUAGE_VERSION || 0x8B8C);
      try { r.maxTex = +gl.getParameter(gl.MAX_TEXTURE_SIZE || 0x0D33) || 0; } catch (e) { r.maxTex = 0; }
      try { r.derivatives = !!gl.getExtension('OES_standard_derivatives'); } catch (e) { r.derivatives = false; }
      try { r.vao = !!gl.getExtension('OES_vertex_array_object'); } catch (e) { r.vao = false; }
      try {
        const f = gl.getShaderPrecisionFormat(gl.FRAGMENT_SHADER || 0x8B30, gl.HIGH_FLOAT || 0x8DF2);
        r.highp = !!(f && f.precision > 0);
      } catch (e) {
        r.highp = false;
      }
      letGo(gl);
      r.family = family(r.renderer, r.vendor);
    }
    if (r.caveat) r.family = 'software';
    r.software = r.family === 'software' || r.caveat;
    r.name = NAMES[r.family];
    r.cores = +nav.hardwareConcurrency || 0;
    r.memory = +nav.deviceMemory || 0;
    r.ua = String(nav.userAgent || '');
    const ch = /(?:Chrome|Chromium)\/(\d+)/.exec(r.ua);
    r.chrome = ch ? ch[1] : '';
    r.arch = archOf(r.ua);
    r.dpr = +window.devicePixelRatio || 1;
    const sc = window.screen || {};
    r.screen = (sc.width || 0) + TIMES + (sc.height || 0);
    r.view = (window.innerWidth || 0) + TIMES + (window.innerHeight || 0);
    r.key = [r.family, r.renderer, r.chrome, r.cores, r.memory].join('|');
    return r;
  }

  // The fixed script loop of the test, timed.
  function scriptTime() {
    const a = new Float32Array(4096);
    let sum = 0;
    const t0 = perfNow();
    for (let k = 0; k < 600; k++) {
      for (let i = 0; i < 4096; i++) {
        a[i] = a[i] * 0.999 + Math.sqrt(i + k) * 0.001;
        sum += a[i];
      }
    }
    return [Math.round((perfNow() - t0) * 10) / 10, sum];
  }

  const BENCH_RINGS = [[1, 0], [0.9, 0.6], [0.55, 1.1], [0.2, 1.4]];

  function bench(g3, done, step) {
    const start = perfNow();
    const [cpu, sum] = scriptTime();
    const res = { cpu: cpu, draws: null, fill: null, hz: 60, ms: 0, sum: sum };
    if (!g3) {
      setTimeout(function () {
        res.ms = Math.round(perfNow() - start);
        done(res);
      }, 0);
      return;
    }
    const gl = g3.gl, cv = g3.canvas, keepW = cv.width, keepH = cv.height;
    gl.disable(gl.SCISSOR_TEST);
    cv.width = 320;
    cv.height = 180;
    const rock = new Mesh();
    rock.seed = 7;
    rock.jit = 0.12;
    rock.stack(BENCH_RINGS, 14, [0x8a8076, 0x9a9086, 0xaaa096], 0xb8b0a6, 0.06);
    const sheet = new Mesh();
    sheet.alpha = 26;
    sheet.quad(-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0xffffff, 0, 0, 1);
    const hr = g3.upload(rock), hs = g3.upload(sheet);
    g3.light({ fog: 0x9ab0c8, near: 400, far: 900, top: 0x5080c0, horizon: 0x9ab0c8 });
    const M = new Float32Array(16), times = [];
    let phase = -1, load = 0, last = -1, fillHeld = 0, over = false;

    function end() {
      over = true;
      g3.free(hr);
      g3.free(hs);
      cv.width = keepW;
      cv.height = keepH;
      if (res.draws === null) res.draws = 0;
      if (res.fill === null) res.fill = fillHeld || 0.25;
      res.ms = Math.round(perfNow() - start);
      done(res);
    }

    function stepDone(held) {
      if (step) {
        try { step(phase, load, held); } catch (e) { /* a progress bar must not stop the test */ }
      }
      const ran = perfNow() - start;
      times.length = 0;
      last = -1;
      if (phase === -1) {
        phase = 0;
        load = 8;
      } else if (phase === 0) {
        if (held) res.draws = load;
        if (held && load * 2 < 1024 && ran < 1300) {
          load *= 2;
        } else {
          if (res.draws === null) res.draws = 0;
          phase = 1;
          load = 1;
          cv.width = 640;
          cv.height = 360;
        }
      } else {
        if (held) fillHeld = load;
        if (held && load * 2 < 64 && ran < 2400) load *= 2;
        else end();
      }
    }

    function drawScene() {
      g3.begin(0, 6, -22, 0, 0, 0, 1.0, 1, 200);
      if (phase === 0) {
        for (let i = 0; i < load; i++) {
          const a = i * 2.399, d = 3 + Math.sqrt(i) * 1.6;
          M4.model(M, Math.sin(a) * d, 0, Math.cos(a) * d, i, 0, 0, 1);
          g3.lit(hr, M, 1, 1, 1, 0);
        }
      } else if (phase === 1) {
        M4.ident(g3.vp);
        for (let i = 0; i < load; i++) g3.glow(hs, null, 1, 1, 1, 1, 'mix');
      } else {
        g3.sky(false);
      }
    }

    function frame(now) {
      if (last >= 0) {
        const iv = now - last;
        if (phase >= 0 && iv > 150) {
          stepDone(false);
        } else {
          times.push(iv);
          if (times.length >= 8) {
            const s = times.slice(2).sort((x, y) => x - y), med = s[s.length >> 1];
            if (phase === -1) res.hz = U.clamp(Math.round(1000 / med), 24, 240);
            stepDone(med < Math.max(18.5, 1150 / res.hz));
          }
        }
      }
      if (over) return;
      last = now;
      drawScene();
      requestAnimationFrame(frame);
    }
    // A program's first use (linking, and a software GPU's compiling at its first draw) costs once;
    // it is paid before anything is timed, so that it doesn't fail the first step as a slow frame.
    g3.warm(['sky', 'lit', 'glow']);
    for (const p of [0, 1]) {
      phase = p;
      load = 1;
      drawScene();
    }
    phase = -1;
    load = 0;
    requestAnimationFrame(frame);
  }

  const LADDER = {
    gl: [
      [216, 420, 30, 0, 0, 0, 0, 0.4, 2], [360, 560, 30, 0, 1, 0, 0, 0.6, 3],
      [216, 420, 60, 0, 0, 0, 0, 0.4, 2], [270, 480, 60, 0, 1, 0, 0, 0.5, 3],
      [360, 560, 60, 0, 2, 0, 1, 0.6, 4], [540, 640, 60, 0, 2, 0, 1, 0.75, 4],
      [540, 760, 60, 1, 2, 1, 1, 0.9, 4], [720, 900, 60, 1, 2, 1, 1, 1, 4],
      [1080, 1100, 60, 1, 2, 1, 1, 1, 4],
    ].map(([h, far, fps, look, mirror, waves, sun, detail, wakes]) =>
      ({ h: h, far: far, fps: fps, look: look, mirror: mirror, waves: waves, sun: sun, detail: detail, wakes: wakes })),
    flat: [[112, 150, 30, 0.4], [135, 170, 30, 0.5], [160, 190, 30, 0.6], [160, 200, 60, 0.7],
      [200, 240, 60, 0.85], [240, 280, 60, 1]].map(([h, far, fps, detail]) =>
      ({ h: h, far: far, fps: fps, detail: detail })),
    ray: [[108, 30, 0], [135, 30, 0], [108, 60, 0], [120, 60, 0], [135, 60, 0], [150, 60, 0],
      [180, 60, 0], [216, 60, 1], [270, 60, 1], [360, 60, 1]].map(([h, fps, glow]) =>
      ({ h: h, fps: fps, glow: glow })),
  };

  const MODE_WORD = { gl: '3D', ray: 'ray', flat: '2D' };

  // The 2D renderer's start rung from the script time alone.
  function flatStart(t) {
    if (!t) return 1;
    const c = t.cpu;
    return c < 20 ? 4 : c < 45 ? 3 : c < 90 ? 2 : c < 160 ? 1 : 0;
  }

  const FAMILY_PLAN = {
    pi3: [4, 5, 'a Pi 3\'s GPU'], pi4: [6, 7, 'a Pi 4\'s GPU'], pi5: [7, 8, 'a Pi 5\'s GPU'],
    software: [3, 5, 'fast software WebGL'],
  };

  function tested(v) { return v !== undefined && v !== null; }

  function plan(p, t) {
    p = p || {};
    const start2d = flatStart(t);
    if (!p.webgl1) return { mode: 'flat', rung: start2d, top: 5, why: 'no WebGL in this browser' };
    const strong = !!(t && t.draws >= 128 && t.fill >= 8);
    if (p.software && !strong) {
      return { mode: 'flat', rung: start2d, top: 5, why: 'WebGL here is software (' + (p.renderer || 'no GPU') + ')' };
    }
    const fam = p.software ? 'software' : p.family;
    const f = FAMILY_PLAN[fam] || [6, 8, NAMES[fam === 'mobile' ? 'mobile' : 'desktop']];
    let rung = f[0], top = f[1], why = f[2];
    if (t && tested(t.draws)) {
      const pi = /^pi\d$/.test(fam), d = t.draws, fill = tested(t.fill) ? t.fill : 0;
      if (d < 8 || fill < 0.5) {
        rung = Math.min(rung, 2);
        why += ', slow in the test';
      } else if (d < 24 || fill < 1.5) {
        rung = Math.min(rung, 3);
        why += ', modest in the test';
      } else if (!pi && d >= 512 && fill >= 16) {
        rung = Math.max(rung, 8);
        top = 8;
        why += ', strong in the test';
      } else if (!pi && d >= 256 && fill >= 8) {
        rung = Math.max(rung, 7);
        top = 8;
        why += ', good in the test';
      }
    }
    return { mode: 'gl', rung: Math.min(rung, top), top: top, why: why };
  }

  function helpersFor(p) {
    const nav = window.navigator || {};
    const cores = (p && p.cores) || +nav.hardwareConcurrency || 1;
    return cores >= 4 ? Math.min(3, cores - 2) : 0;
  }

  function planRay(p, t, helpers) {
    p = p || {};
    const cpu = t ? t.cpu : 100;
    const n = helpers === undefined || helpers === null ? helpersFor(p) : Math.max(0, helpers | 0);
    const eff = n >= 2 ? cpu / 1.7 : cpu;
    let rung = eff < 12 ? 9 : eff < 30 ? 8 : eff < 60 ? 7 : eff < 110 ? 6 : eff < 180 ? 4 : 2;
    let cap = 9;
    if (p.family === 'pi3') {
      rung = Math.min(rung, 4);
      cap = 6;
    }
    const fx = !!(p.webgl1 && !p.software);
    const show = !fx || p.family === 'pi3' ? 360 : p.family === 'pi4' ? 540 : 1080;
    const why = 'the processor draws it (script ' + cpu + ' ms' +
      (n ? ', ' + n + ' helpers on other cores' : '') + ')' + (fx ? '; the GPU adds the glow' : '');
    return { mode: 'ray', rung: rung, top: Math.min(cap, rung + 2), why: why, fx: fx, helpers: n, show: show };
  }

  function heldRay(lines, fps) {
    if (!lines && !fps) return null;
    let sizes;
    if (lines) {
      sizes = [lines];
    } else {
      sizes = [];
      for (const r of LADDER.ray) if (sizes.indexOf(r.h) < 0) sizes.push(r.h);
      sizes.sort((a, b) => a - b);
    }
    const out = [];
    for (const rate of fps ? [fps] : [30, 60]) {
      for (const h of sizes) out.push({ h: h, fps: rate, glow: h >= 216 ? 1 : 0 });
    }
    return out;
  }

  function fortyOn(hz) {
    if (!(hz > 0) || hz / 40 < 1.95) return false;
    return Math.abs(hz - 40 * Math.round(hz / 40)) <= 1.2;
  }

  function withForty(ladder, hz) {
    if (!fortyOn(hz)) return ladder;
    let last30 = -1, has60 = false;
    for (let i = 0; i < ladder.length; i++) {
      if (ladder[i].fps === 40) return ladder;
      if (ladder[i].fps === 30) last30 = i;
      if (ladder[i].fps === 60) has60 = true;
    }
    if (last30 < 0 || !has60) return ladder;
    const out = ladder.slice();
    out.splice(last30 + 1, 0, Object.assign({}, ladder[last30], { fps: 40 }));
    out.forty = last30 + 1;
    return out;
  }

  function ladderSig(ladder) {
    return ladder.map((r) => (r.h !== undefined ? r.h : r.name) + '@' + r.fps).join(' ');
  }

  function lastRung(mode) {
    return (LADDER[mode] || LADDER.flat).length - 1;
  }

  function rows(p, t, pl) {
    p = p || {};
    const has = (v) => v !== undefined && v !== null && v !== '';
    let gpu = (p.webgl1 ? '1 yes' : '1 no') + DOT + (p.webgl2 ? '2 yes' : '2 no');
    if (p.webgl1) {
      gpu += DOT + 'max texture ' + p.maxTex + (p.derivatives ? DOT + 'derivatives' : '') +
        (p.highp ? DOT + 'highp' : '');
    }
    const proc = (p.cores || '?') + ' cores' + DOT +
      (p.memory ? p.memory + ' GB (as the browser rounds it)' : 'memory not said') +
      (p.arch ? DOT + p.arch : '') + (p.chrome ? DOT + 'Chromium ' + p.chrome : '');
    let test = 'not run yet';
    if (t) {
      test = (tested(t.draws) ? t.draws + ' draws and ' + t.fill + ' screens of fill at 60 fps' + DOT :
        !p.webgl1 || p.software ? 'no GPU to test' + DOT : '') +
        'script ' + t.cpu + ' ms' + DOT + 'screen ' + t.hz + ' Hz' + DOT + ((t.ms || 0) / 1000).toFixed(1) + ' s';
    }
    const chose = pl ? (pl.mode === 'ray' ? 'drawn by the processor' : MODE_WORD[pl.mode] || MODE_WORD.flat) +
      ', rung ' + pl.rung + ' of ' + lastRung(pl.mode) + ' (up to ' + pl.top + '): ' + pl.why : DASH;
    return [
      ['GPU', has(p.renderer) ? p.renderer : DASH],
      ['Made by', has(p.vendor) ? p.vendor : DASH],
      ['What it is', (NAMES[p.family] || DASH) + (p.caveat ? ' (the browser calls it slow)' : '')],
      ['WebGL', gpu],
      ['Processor', proc],
      ['Test', test],
      ['Chose', chose],
    ];
  }

  function line(p, t, pl) {
    p = p || {};
    const or = (v) => (tested(v) ? v : DASH);
    return [
      p.renderer || NAMES.none,
      'WebGL1 ' + (p.webgl1 ? 'yes' : 'no') + ' WebGL2 ' + (p.webgl2 ? 'yes' : 'no') + (p.software ? ' software' : ''),
      (p.cores || '?') + ' cores ' + (p.memory || '?') + ' GB',
      'draws ' + or(t && t.draws) + ' fill ' + or(t && t.fill),
      'cpu ' + or(t && t.cpu) + ' ms ' + or(t && t.hz) + ' Hz',
      pl ? (MODE_WORD[pl.mode] || MODE_WORD.flat) + ' rung ' + pl.rung + '/' + pl.top : '',
    ].join(' | ');
  }

  function freshRan() {
    return { frames: 0, late: 0, worst: 0, secs: 0, work: 0, low: 1e9 };
  }

  // Steps rungs to hold the frame rate: a rung down when frames run late, a rung up after calm.
  class Governor {
    constructor(ladder, rung, top, change) {
      this.ladder = ladder;
      const last = ladder.length - 1;
      this.rung = U.clamp(rung | 0, 0, last);
      this.top = top === undefined || top === null ? last : U.clamp(top | 0, 0, last);
      this.change = change || null;
      this.lock = false;
      this.fps = 0;
      this.workMs = 0;
      this.log = [];
      this.ref = 1000 / 60;
      this.per = 1;
      this.ran = freshRan();
      this.last = -1;
      this.prev = -1;
      this.win = 0;
      this.n = 0;
      this.late = 0;
      this.workSum = 0;
      this.calm = 0;
      this.quiet = 0;
      this.wait = 0;
      this.frames = 0;
      this.fpsAt = -1;
      this.perFps = 0;
    }

    cur() { return this.ladder[this.rung]; }

    tick(now) {
      if (this.prev >= 0) {
        const d = now - this.prev;
        if (d > 0.2 * this.ref && d < 1.6 * this.ref) this.ref += (d - this.ref) * 0.05;
      }
      this.prev = now;
      const fps = this.cur().fps, iv = 1000 / fps;
      const x = (iv - Math.min(4, 0.45 * this.ref)) / this.ref;
      if (fps !== this.perFps || x > this.per + 0.08 || x < this.per - 1.08) {
        this.per = Math.max(1, Math.ceil(x));
        this.perFps = fps;
      }
      if (this.last >= 0 && now - this.last < (this.per - 0.5) * this.ref) return false;
      if (this.last < 0) this.win = now;
      const gap = this.last >= 0 ? now - this.last : iv;
      this.last = now;
      this.frames++;
      if (this.fpsAt < 0) {
        this.fpsAt = now;
      } else if (now - this.fpsAt >= 1000) {
        this.fps = Math.round(this.frames * 1000 / (now - this.fpsAt));
        if (now >= this.wait && this.fps < this.ran.low) this.ran.low = this.fps;
        this.frames = 0;
        this.fpsAt = now;
      }
      const doc = window.document;
      if ((doc && doc.hidden) || gap > 400) {
        this.reset(now);
        return true;
      }
      if (now < this.wait) {
        this.win = now;
        return true;
      }
      const ran = this.ran;
      ran.frames++;
      ran.secs += gap / 1000;
      if (gap > iv + this.ref / 2) ran.late++;
      if (gap > ran.worst) ran.worst = gap;
      this.n++;
      if (gap > 1.5 * iv) this.late++;
      if (now - this.win >= 2000) this.judge(now, iv);
      return true;
    }

    work(ms) {
      if (this.prev >= this.wait) this.workSum += ms;
      this.workMs += (ms - this.workMs) * 0.05;
      if (ms > this.ran.work) this.ran.work = ms;
    }

    miss(k) {
      if (!(k > 0) || this.prev < this.wait) return;
      this.late += k;
      this.ran.late += k;
    }

    clear(now) {
      this.win = now;
      this.n = 0;
      this.late = 0;
      this.workSum = 0;
    }

    reset(now) {
      this.clear(now);
      this.wait = now + 800;
    }

    hold(ms) {
      const now = this.prev >= 0 ? this.prev : perfNow();
      this.wait = Math.max(this.wait, now + (ms === undefined ? 1500 : ms));
      this.clear(now);
    }

    judge(now, iv) {
      const n = Math.max(1, this.n), share = this.late / n, work = this.workSum / n;
      this.clear(now);
      if (this.lock) return;
      if (share > 0.1 && this.rung > 0) {
        if (this.quiet > 0) this.top = this.rung - 1;
        let target = this.rung - 1, why = 'late ' + Math.round(share * 100) + '%';
        if (work > 0.8 * iv) {
          const fps = this.cur().fps;
          for (let r = this.rung - 1; r >= 0; r--) {
            if (this.ladder[r].fps < fps) { target = r; break; }
          }
          why += ', busy ' + Math.round(work) + ' ms';
        }
        this.calm = 0;
        this.quiet = 0;
        this.set(target, why, now);
      } else if (share === 0 && work < 0.5 * iv) {
        this.calm++;
        if (this.quiet > 0) this.quiet--;
        if (this.calm >= 3 && this.rung < this.top) {
          this.calm = 0;
          this.set(this.rung + 1, 'room to spare', now);
          this.quiet = 2;
        }
      } else {
        this.calm = 0;
        if (this.quiet > 0) this.quiet--;
      }
    }

    set(rung, why, now) {
      rung = U.clamp(rung | 0, 0, this.ladder.length - 1);
      if (rung === this.rung) return;
      const old = this.rung;
      if (now === undefined) now = this.prev >= 0 ? this.prev : perfNow();
      this.rung = rung;
      this.log.push((now / 1000).toFixed(1) + 's ' + old + '\u2192' + rung + ' (' + why + ')');
      if (this.log.length > 12) this.log.shift();
      this.wait = now + 1200;
      this.clear(now);
      if (this.change) this.change(rung, why);
    }
  }

  // ---------------------------------------------------------------------------------------------
  // The 2D renderer: a mode-7 ground seen in perspective a row at a time, a graded sky with far
  // hills, and sprites baked from meshes, sorted far to near.

  function rgbOf(c) { return hexRGB(c); }

  class Flat {
    constructor(canvas) {
      this.canvas = canvas || window.document.createElement('canvas');
      this.ctx = this.canvas.getContext('2d', { alpha: false });
      this.w = 0;
      this.h = 0;
      this.img = null;
      this.u8 = null;
      this.u32 = null;
      this.rect = null;
      this.levels = [];
      this.x0 = 0;
      this.z0 = 0;
      this.gsize = 1;
      this.outside = [20, 60, 100];
      this.sky = { top: [60, 110, 200], horizon: [180, 205, 230], fog: [180, 205, 230], hill: [120, 140, 160], hills: null };
      this.fogNear = 60;
      this.fogFar = 200;
      this.cam = { x: 0, y: 0, z: 0, fx: 0, fz: 1, rx: -1, rz: 0, f: 1, cp: 1, sp: 0, hz: 0, vx: 0, vy: 0, vw: 0, vh: 0 };
      this.queue = [];
      this.qn = 0;
      this.pt = [0, 0, 0, 0];
      this.size(320, 180);
    }

    size(w, h) {
      w = Math.max(1, w | 0);
      h = Math.max(1, h | 0);
      if (w === this.w && h === this.h && this.img) return;
      this.w = w;
      this.h = h;
      this.canvas.width = w;
      this.canvas.height = h;
      if (this.ctx) {
        this.ctx.imageSmoothingEnabled = false;
        this.img = this.ctx.createImageData(w, h);
      } else {
        this.img = { width: w, height: h, data: new Uint8ClampedArray(w * h * 4) };
      }
      this.u8 = this.img.data;
      this.u32 = new Uint32Array(this.u8.buffer, this.u8.byteOffset, w * h);
    }

    view(rect) { this.rect = rect || null; }

    ground(canvas, x0, z0, size, outside) {
      this.x0 = x0 || 0;
      this.z0 = z0 || 0;
      this.gsize = size > 0 ? size : 1;
      if (outside !== undefined && outside !== null) this.outside = rgbOf(outside);
      this.levels = [];
      if (!canvas) return;
      let src = canvas, n = canvas.width | 0;
      const read = (c, side) => c.getContext('2d').getImageData(0, 0, side, side).data;
      this.levels.push(this.level(read(src, n), n));
      while (n > 64 && n / 2 >= 16) {
        n = n / 2;
        const c = window.document.createElement('canvas');
        c.width = n;
        c.height = n;
        const g = c.getContext('2d');
        g.imageSmoothingEnabled = true;
        g.drawImage(src, 0, 0, n, n);
        this.levels.push(this.level(read(c, n), n));
        src = c;
      }
    }

    level(px8, n) {
      const bytes = new Uint8ClampedArray(n * n * 4);
      bytes.set(px8.subarray ? px8.subarray(0, n * n * 4) : px8);
      return { px: bytes, u32: new Uint32Array(bytes.buffer), n: n, log: Math.round(Math.log2(n)), k: n / this.gsize };
    }

    air(o) {
      o = o || {};
      const s = this.sky;
      if (o.top !== undefined) s.top = rgbOf(o.top);
      if (o.horizon !== undefined) s.horizon = rgbOf(o.horizon);
      if (o.fog !== undefined) s.fog = rgbOf(o.fog);
      if (o.hill !== undefined) s.hill = rgbOf(o.hill);
      if (o.hills !== undefined) s.hills = o.hills;
      if (o.near !== undefined) this.fogNear = o.near;
      if (o.far !== undefined) this.fogFar = o.far;
    }

    draw(cx, cy, cz, yaw, pitch, fov) {
      const r = this.rect, W = this.w, c = this.cam;
      const vx = r ? r[0] | 0 : 0, vy = r ? r[1] | 0 : 0, vw = r ? r[2] | 0 : W, vh = r ? r[3] | 0 : this.h;
      const f = vh / 2 / Math.tan((fov || 0.78) / 2), cp = Math.cos(pitch), sp = Math.sin(pitch);
      c.x = cx; c.y = cy; c.z = cz;
      c.fx = Math.sin(yaw); c.fz = Math.cos(yaw); c.rx = -Math.cos(yaw); c.rz = Math.sin(yaw);
      c.f = f; c.cp = cp; c.sp = sp;
      c.vx = vx; c.vy = vy; c.vw = vw; c.vh = vh;
      const hrow = U.clamp(Math.ceil(vh / 2 - f * Math.tan(pitch)), 0, vh);
      c.hz = hrow;
      const u8 = this.u8, u32 = this.u32, s = this.sky, fog = s.fog, top = s.top, hor = s.horizon;
      // The sky, a colour a row.
      for (let y = 0; y < hrow; y++) {
        const v = (vh / 2 - y - 0.5) / f;
        const up = (v * cp - sp) / Math.sqrt(1 + v * v);
        const t = U.clamp(up / 0.55, 0, 1), k = t * t * (3 - 2 * t), a = U.clamp((up + 0.02) / 0.14, 0, 1);
        const col = px(
          (fog[0] + (hor[0] + (top[0] - hor[0]) * k - fog[0]) * a) | 0,
          (fog[1] + (hor[1] + (top[1] - hor[1]) * k - fog[1]) * a) | 0,
          (fog[2] + (hor[2] + (top[2] - hor[2]) * k - fog[2]) * a) | 0);
        const row = (vy + y) * W + vx;
        u32.fill(col, row, row + vw);
      }
      // Far hills, a column each.
      const hills = s.hills;
      if (hills && hills.length && hrow > 0) {
        const hc = px(s.hill[0], s.hill[1], s.hill[2]), count = hills.length;
        for (let x = 0; x < vw; x++) {
          const dir = yaw - Math.atan((x + 0.5 - vw / 2) / f);
          const q = dir / TAU;
          const h = hills[Math.min(count - 1, Math.floor((q - Math.floor(q)) * count))];
          const y0 = Math.max(0, Math.floor(vh / 2 - f * Math.tan(pitch + h)));
          for (let y = y0; y < hrow; y++) u32[(vy + y) * W + vx + x] = hc;
        }
      }
      // The ground, a row at a time.
      const L = this.levels, near = this.fogNear, far = this.fogFar, out = this.outside;
      const fogPx = px(fog[0], fog[1], fog[2]);
      for (let y = hrow; y < vh; y++) {
        const row = (vy + y) * W + vx;
        const v = (vh / 2 - y - 0.5) / f, den = sp - v * cp;
        if (!L.length || den <= 1e-5) { u32.fill(fogPx, row, row + vw); continue; }
        const t = cy / den, D = t * (cp + v * sp), step = t / f;
        if (D >= far) { u32.fill(fogPx, row, row + vw); continue; }
        const fg = D <= near ? 0 : Math.floor((D - near) / (far - near) * 256);
        const tpp = step * L[0].k;
        let li = 0;
        while (li < L.length - 1 && tpp > (2 << li)) li++;
        const lv = L[li], n = lv.n, k = lv.k, lp = lv.px, l32 = lv.u32;
        let wx = cx + c.fx * D + c.rx * step * (0.5 - vw / 2), wz = cz + c.fz * D + c.rz * step * (0.5 - vw / 2);
        const sx = c.rx * step, sz = c.rz * step;
        const f0 = 256 - fg, fr = fog[0] * fg, fgc = fog[1] * fg, fb = fog[2] * fg;
        for (let x = 0; x < vw; x++, wx += sx, wz += sz) {
          const tu = Math.trunc((wx - this.x0) * k), tv = Math.trunc((wz - this.z0) * k);
          const inside = tu >= 0 && tv >= 0 && tu < n && tv < n && (wx - this.x0) >= 0 && (wz - this.z0) >= 0;
          const o = (row + x) * 4;
          if (!fg) {
            if (inside) u32[row + x] = l32[tv * n + tu];
            else { u8[o] = out[0]; u8[o + 1] = out[1]; u8[o + 2] = out[2]; u8[o + 3] = 255; }
            continue;
          }
          let r0, g0, b0;
          if (inside) { const i = (tv * n + tu) * 4; r0 = lp[i]; g0 = lp[i + 1]; b0 = lp[i + 2]; }
          else { r0 = out[0]; g0 = out[1]; b0 = out[2]; }
          u8[o] = (r0 * f0 + fr) >> 8;
          u8[o + 1] = (g0 * f0 + fgc) >> 8;
          u8[o + 2] = (b0 * f0 + fb) >> 8;
          u8[o + 3] = 255;
        }
      }
      if (this.ctx) {
        if (r) this.ctx.putImageData(this.img, 0, 0, vx, vy, vw, vh);
        else this.ctx.putImageData(this.img, 0, 0);
      }
      this.qn = 0;
    }

    project(x, y, z, out) {
      const c = this.cam, dx = x - c.x, dy = y - c.y, dz = z - c.z;
      const hd = dx * c.fx + dz * c.fz, lat = dx * c.rx + dz * c.rz;
      const depth = hd * c.cp - dy * c.sp, up = hd * c.sp + dy * c.cp;
      if (depth < 0.5) return null;
      out = out || [0, 0, 0, 0];
      out[0] = c.vx + c.vw / 2 + lat * c.f / depth;
      out[1] = c.vy + c.vh / 2 - up * c.f / depth;
      out[2] = c.f / depth;
      out[3] = depth;
      return out;
    }

    entry() {
      let e = this.queue[this.qn];
      if (!e) {
        e = { s: null, x: 0, y: 0, w: 0, h: 0, depth: 0, alpha: 1, poly: new Float32Array(8), col: '' };
        this.queue[this.qn] = e;
      }
      this.qn++;
      return e;
    }

    sprite(s, x, y, z, scale, alpha) {
      const p = this.project(x, y, z, this.pt);
      if (!p || !s || p[3] > this.fogFar) return;
      const c = this.cam, k = p[2] * (scale || 1);
      const w = s.c.width * k, h = s.c.height * k, left = p[0] - s.ax * k, top = p[1] - s.ay * k;
      if (w < 0.6 || left + w < c.vx || left > c.vx + c.vw || top > c.vy + c.vh) return;
      const fog = U.clamp((p[3] - this.fogNear) / (this.fogFar - this.fogNear), 0, 1);
      const e = this.entry();
      e.s = s; e.x = left; e.y = top; e.w = w; e.h = h; e.depth = p[3];
      e.alpha = (alpha === undefined ? 1 : alpha) * (1 - fog * fog);
    }

    poly(pts, col, alpha) {
      const e0 = this.qn, p = this.pt;
      let depth = 0;
      const e = this.entry();
      for (let i = 0; i < 4; i++) {
        if (!this.project(pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2], p)) { this.qn = e0; return; }
        e.poly[i * 2] = p[0];
        e.poly[i * 2 + 1] = p[1];
        depth += p[3] / 4;
      }
      if (depth > this.fogFar) { this.qn = e0; return; }
      e.s = null; e.depth = depth; e.col = col; e.alpha = alpha === undefined ? 1 : alpha;
    }

    flush() {
      const q = this.queue, n = this.qn, ctx = this.ctx;
      // Insertion sort, far first; nearly sorted from one frame to the next, and stable.
      for (let i = 1; i < n; i++) {
        const e = q[i];
        let j = i - 1;
        while (j >= 0 && q[j].depth < e.depth) { q[j + 1] = q[j]; j--; }
        q[j + 1] = e;
      }
      if (ctx && n) {
        ctx.save();
        const r = this.rect;
        if (r) {
          ctx.beginPath();
          ctx.rect(r[0], r[1], r[2], r[3]);
          ctx.clip();
        }
        for (let i = 0; i < n; i++) {
          const e = q[i];
          ctx.globalAlpha = e.alpha;
          if (e.s) {
            ctx.drawImage(e.s.c, e.x, e.y, e.w, e.h);
          } else {
            const p = e.poly;
            ctx.fillStyle = e.col;
            ctx.beginPath();
            ctx.moveTo(p[0], p[1]);
            ctx.lineTo(p[2], p[3]);
            ctx.lineTo(p[4], p[5]);
            ctx.lineTo(p[6], p[7]);
            ctx.closePath();
            ctx.fill();
          }
        }
        ctx.globalAlpha = 1;
        ctx.restore();
      }
      this.qn = 0;
    }
  }

  // A mesh drawn once into a small canvas, lit as the 3D renderer lights it.
  function bake(mesh, o) {
    o = o || {};
    const L = o.light || {};
    const yaw = o.yaw || 0, pitch = o.pitch === undefined ? 0.2 : o.pitch, roll = o.roll || 0;
    const ppu = o.ppu || 8, glow = o.glow || 0;
    const sun = L.sun || [-0.45, 0.8, -0.4], sunCol = L.sunCol || [1, 0.95, 0.85];
    const amb = L.amb || [0.42, 0.47, 0.55], gnd = L.ground || [0.25, 0.22, 0.2];
    const sk = norm3(sun[0], sun[1], sun[2]), sx = sun[0] * sk, sy = sun[1] * sk, sz = sun[2] * sk;
    const cy = Math.cos(yaw), syw = Math.sin(yaw), cp = Math.cos(pitch), sp = Math.sin(pitch);
    const cr = Math.cos(roll), sr = Math.sin(roll);
    const turn = (x, y, z, out, i) => {
      const x1 = x * cr - y * sr, y1 = x * sr + y * cr;
      const x2 = x1 * cy - z * syw, z2 = x1 * syw + z * cy;
      out[i] = -x2;
      out[i + 1] = y1 * cp + z2 * sp;
      out[i + 2] = z2 * cp - y1 * sp;
    };
    const n = mesh.n - mesh.n % 3, pos = new Float32Array(n * 3), nrm = new Float32Array(3);
    let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
    for (let v = 0; v < n; v++) {
      turn(mesh.f[v * 5], mesh.f[v * 5 + 1], mesh.f[v * 5 + 2], pos, v * 3);
      minX = Math.min(minX, pos[v * 3]); maxX = Math.max(maxX, pos[v * 3]);
      minY = Math.min(minY, pos[v * 3 + 1]); maxY = Math.max(maxY, pos[v * 3 + 1]);
    }
    if (!n) { minX = maxX = minY = maxY = 0; }
    const faces = [];
    for (let v = 0; v < n; v += 3) {
      const b = v * STRIDE, a = mesh.u8[b + 19];
      turn(mesh.i8[b + 12] / 127, mesh.i8[b + 13] / 127, mesh.i8[b + 14] / 127, nrm, 0);
      if (nrm[2] > 0.02 && (a === 255 || a === 254)) continue;
      const col = [mesh.u8[b + 16], mesh.u8[b + 17], mesh.u8[b + 18]];
      let alpha = a / 255;
      if (a === 254) {
        alpha = 1;
      } else {
        const d = Math.max(nrm[0] * sx + nrm[1] * sy + nrm[2] * sz, 0), hemi = 0.5 + 0.5 * nrm[1];
        for (let k = 0; k < 3; k++) {
          const l = gnd[k] + (amb[k] - gnd[k]) * hemi + sunCol[k] * d;
          col[k] = Math.min(255, col[k] * (l + (1 - l) * glow)) | 0;
        }
      }
      const depth = (pos[v * 3 + 2] + pos[v * 3 + 5] + pos[v * 3 + 8]) / 3;
      faces.push({ v: v, depth: depth, fill: 'rgba(' + col[0] + ',' + col[1] + ',' + col[2] + ',' + alpha + ')', solid: alpha === 1 });
    }
    faces.sort((p, q) => q.depth - p.depth);
    const c = window.document.createElement('canvas');
    c.width = Math.ceil((maxX - minX) * ppu) + 2;
    c.height = Math.ceil((maxY - minY) * ppu) + 2;
    const g = c.getContext('2d');
    const X = (x) => 1 + (x - minX) * ppu, Y = (y) => 1 + (maxY - y) * ppu;
    if (g) {
      g.lineJoin = 'round';
      g.lineWidth = 0.6;
      for (const fc of faces) {
        const i = fc.v * 3;
        g.fillStyle = fc.fill;
        g.beginPath();
        g.moveTo(X(pos[i]), Y(pos[i + 1]));
        g.lineTo(X(pos[i + 3]), Y(pos[i + 4]));
        g.lineTo(X(pos[i + 6]), Y(pos[i + 7]));
        g.closePath();
        g.fill();
        if (fc.solid) {
          g.strokeStyle = fc.fill;
          g.stroke();
        }
      }
    }
    return { c: c, ax: X(0), ay: Y(0), ppu: ppu, faces: faces.length };
  }

  // ---------------------------------------------------------------------------------------------
  // Cameras: plain records both renderers draw from, and the ways to move them.

  function camera() {
    return { x: 0, y: 8, z: -20, tx: 0, ty: 0, tz: 0, yaw: 0, fov: 0.78, roll: 0 };
  }

  function chase(cam, t, dt, dist, height, ahead, snap) {
    const want = t.yaw + U.clamp(0.18 * (t.yr || 0), -0.3, 0.3);
    const ty = t.y || 0;
    cam.yaw += U.wrap(want - cam.yaw) * (snap ? 1 : 1 - Math.exp(-5.5 * dt));
    const s = Math.sin(cam.yaw), c = Math.cos(cam.yaw), k = snap ? 1 : 1 - Math.exp(-14 * dt);
    cam.x += (t.x - s * dist - cam.x) * k;
    cam.y += (height + 0.5 * ty - cam.y) * k;
    cam.z += (t.z - c * dist - cam.z) * k;
    cam.tx = t.x + s * ahead;
    cam.ty = 1.2 + 0.5 * ty;
    cam.tz = t.z + c * ahead;
    cam.roll = 0;
    return cam;
  }

  function orbit(cam, cx, cz, radius, height, angle, tx, tz) {
    if (tx === undefined) tx = cx;
    if (tz === undefined) tz = cz;
    cam.x = cx + Math.sin(angle) * radius;
    cam.y = height;
    cam.z = cz + Math.cos(angle) * radius;
    cam.tx = tx;
    cam.ty = 0;
    cam.tz = tz;
    cam.roll = 0;
    cam.yaw = Math.atan2(tx - cam.x, tz - cam.z);
    return cam;
  }

  function viewOf(cam, out) {
    out = out || { yaw: 0, pitch: 0 };
    const dx = cam.tx - cam.x, dz = cam.tz - cam.z;
    out.yaw = Math.atan2(dx, dz);
    out.pitch = Math.atan2(cam.y - cam.ty, Math.sqrt(dx * dx + dz * dz));
    return out;
  }

  function groundAt(ground, x, z) {
    return typeof ground === 'function' ? ground(x, z) : ground;
  }

  // A camera that follows a thing: rows of eye places, turned round it, eased and kept out of walls.
  class Follow {
    constructor(o) {
      o = o || {};
      const d = (k, v) => (o[k] === undefined ? v : o[k]);
      this.eyes = d('eyes', [[13, 10, 1, 1, 0.66, 0.5]]);
      this.h = d('h', 0);
      this.turn = d('turn', 0);
      this.goal = d('goal', null);
      this.ease = d('ease', 8);
      this.snap = d('snap', 12);
      this.turnRate = d('turnRate', 2.4);
      this.liftRate = d('liftRate', 0.9);
      this.glide = d('glide', 2.5);
      this.mode = d('mode', 'fixed');
      this.dead = d('dead', 0.1);
      this.curve = d('curve', 1.4);
      this.accel = d('accel', 14);
      this.rest = d('rest', 0.8);
      this.back = d('back', 0.6);
      this.zooms = d('zooms', [0.6, 1.5]);
      this.blocked = d('blocked', null);
      this.eye = [0, 0, 0, 0, 0, 0];
      this.row = [0, 0, 0, 0, 0, 0];
      this.k = 1;
      this.fx = 0; this.fy = 0; this.fz = 0;
      this.px = 0; this.py = 0;
      this.vt = 0; this.vl = 0;
      this.idle = 0;
      this.free = false;
      this.drag = false;
      this.hd = 0;
      this.speed = 0;
      this.zoomGoal = 1;
      this.zoomK = 1;
      this.pull = 1;
      this.first = true;
      this.listening = false;
    }

    at(h) {
      const E = this.eyes, out = this.row, n = E.length;
      const pos = U.clamp(h, 0, 1) * (n - 1), i = Math.min(n - 1, Math.floor(pos)), j = Math.min(n - 1, i + 1), t = pos - i;
      for (let k = 0; k < 6; k++) out[k] = E[i][k] + (E[j][k] - E[i][k]) * t;
      return out;
    }

    set(mode) {
      this.mode = mode;
      this.vt = 0; this.vl = 0; this.px = 0; this.py = 0;
      if (mode === 'fixed') { this.zoomGoal = 1; this.zoomK = 1; this.pull = 1; }
    }

    steer(dt, x, y) {
      if (this.mode === 'fixed') {
        this.turn -= x * this.turnRate * dt;
        this.h = U.clamp(this.h - y * this.liftRate * dt, 0, 1);
      } else {
        this.px = x;
        this.py = y;
      }
    }

    look(dx, dy) {
      this.turn += dx;
      this.h = U.clamp(this.h + dy, 0, 1);
      this.drag = true;
    }

    zoom(d) {
      const z = d > 0 ? this.zoomGoal * 1.125 : d < 0 ? this.zoomGoal / 1.125 : this.zoomGoal;
      this.zoomGoal = U.clamp(z, this.zooms[0], this.zooms[1]);
    }

    hold(on) { this.free = !!on; }

    heading(yaw, speed) {
      this.hd = yaw;
      this.speed = U.clamp(speed || 0, 0, 1);
    }

    behind(yaw) { this.turn = yaw + Math.PI; }

    to(h) { this.goal = h; }

    // The share of the line from the chest out to the eye that is clear of ground and walls.
    clearShare(cx, cy, cz, ex, ey, ez, ground) {
      const bad = (t) => {
        const x = cx + (ex - cx) * t, y = cy + (ey - cy) * t, z = cz + (ez - cz) * t;
        if (ground !== undefined && ground !== null && y < groundAt(ground, x, z) + 0.35) return true;
        return !!(this.blocked && this.blocked(x, y, z));
      };
      for (let i = 1; i <= 6; i++) {
        if (!bad(i / 6)) continue;
        let lo = (i - 1) / 6, hi = i / 6;
        for (let k = 0; k < 3; k++) {
          const mid = (lo + hi) / 2;
          if (bad(mid)) hi = mid; else lo = mid;
        }
        return Math.max(0.2, lo);
      }
      return 1;
    }

    follow(cam, x, y, z, dt, ground) {
      dt = dt || 0.016;
      const moving = this.mode !== 'fixed';
      if (moving) {
        const ax = Math.abs(this.px), ay = Math.abs(this.py), dead = this.dead;
        const shape = (q, v) => (q > 0 ? Math.min(1, Math.pow(q / (1 - dead), this.curve)) * Math.sign(v) : 0);
        const qx = shape(Math.max(0, ax - dead - 0.35 * ay), this.px);
        const qy = shape(Math.max(0, ay - dead - 0.35 * ax), this.py);
        const wt = -qx * this.turnRate, wl = -qy * this.liftRate;
        const f = Math.exp(-this.accel * dt), g = (1 - f) / this.accel;
        this.turn += wt * dt + (this.vt - wt) * g;
        this.vt = wt + (this.vt - wt) * f;
        this.h += wl * dt + (this.vl - wl) * g;
        this.vl = wl + (this.vl - wl) * f;
        if (!qx && Math.abs(this.vt) < 1e-3) this.vt = 0;
        if (!qy && Math.abs(this.vl) < 1e-3) this.vl = 0;
        if (this.h <= 0) { this.h = 0; this.vl = 0; }
        if (this.h >= 1) { this.h = 1; this.vl = 0; }
        const busy = qx || qy || this.free || this.drag;
        this.px = 0; this.py = 0;
        this.idle = busy ? 0 : this.idle + dt;
        if (this.mode === 'action' && this.idle > this.rest && this.speed > 0.05) {
          const k = 1 - Math.exp(-this.back * this.speed * Math.min(1, 2 * (this.idle - this.rest)) * dt);
          this.turn += Math.sin(this.hd + Math.PI - this.turn) * k;
        }
        this.zoomK += (this.zoomGoal - this.zoomK) * (1 - Math.exp(-10 * dt));
        if (Math.abs(this.zoomGoal - this.zoomK) < 0.002) this.zoomK = this.zoomGoal;
      }
      this.drag = false;
      if (this.goal !== null && this.goal !== undefined) {
        const d = this.goal - this.h;
        if (Math.abs(d) < 0.002) { this.h = this.goal; this.goal = null; }
        else this.h += U.clamp(d, -this.glide * dt, this.glide * dt);
      }
      if (this.first || Math.abs(x - this.fx) > this.snap || Math.abs(z - this.fz) > this.snap) {
        this.fx = x; this.fy = y; this.fz = z;
        this.first = false;
      } else {
        const k = 1 - Math.exp(-this.ease * dt);
        this.fx += (x - this.fx) * k; this.fy += (y - this.fy) * k; this.fz += (z - this.fz) * k;
      }
      const r = this.at(this.h), s = Math.sin(this.turn), c = Math.cos(this.turn);
      let k = 1;
      if (moving) {
        const zk = this.zoomK, up = 1.2 + (r[0] - 1.2) * zk, back = r[1] * zk;
        const clear = this.clearShare(this.fx, this.fy + 1.2, this.fz, this.fx + s * back, this.fy + up, this.fz + c * back, ground);
        this.pull += (clear - this.pull) * (1 - Math.exp((clear < this.pull ? -22 : -2.5) * dt));
        if (clear === 1 && this.pull > 0.998) this.pull = 1;
        k = zk * this.pull;
      }
      this.k = k;
      const e = this.eye;
      e[0] = 1.2 + (r[0] - 1.2) * k; e[1] = r[1] * k; e[2] = r[2]; e[3] = r[3]; e[4] = r[4];
      e[5] = Math.max(0.5, r[5] * Math.min(1, k));
      cam.tx = this.fx - s * e[3]; cam.tz = this.fz - c * e[3]; cam.ty = this.fy + e[2];
      cam.x = this.fx + s * e[1]; cam.z = this.fz + c * e[1]; cam.y = this.fy + e[0];
      if (ground !== undefined && ground !== null && (this.h > 0 || moving)) {
        cam.y = Math.max(cam.y, groundAt(ground, cam.x, cam.z) + (moving ? 0.6 : 1.4));
      }
      cam.fov = e[4];
      cam.near = e[5];
      cam.roll = 0;
      cam.yaw = Math.PI + this.turn;
      return cam;
    }

    move(x, z, out) {
      out = out || [0, 0];
      const s = Math.sin(this.turn), c = Math.cos(this.turn);
      out[0] = x * c + z * s;
      out[1] = -x * s + z * c;
      return out;
    }

    mouse(ok) {
      if (this.listening) return;
      this.listening = true;
      const may = () => !ok || ok();
      let held = false;
      window.addEventListener('pointerdown', (e) => { if (e.pointerType !== 'touch') held = true; });
      window.addEventListener('pointerup', () => { held = false; });
      window.addEventListener('pointermove', (e) => {
        if (e.pointerType === 'touch' || !held || !e.buttons || !may()) return;
        const span = Math.max(320, window.innerHeight || 0);
        this.look((e.movementX || 0) / span * 3.5, (e.movementY || 0) / span * 1.6);
      });
      window.addEventListener('wheel', (e) => { if (may()) this.zoom(Math.sign(e.deltaY || 0)); });
      window.addEventListener('contextmenu', (e) => { if (may()) e.preventDefault(); });
    }
  }

  // ---------------------------------------------------------------------------------------------
  // The game's input: the controller first, the keys too, the box's echo keys judged so nothing
  // happens twice.

  const BACK_KEY = /^(Escape|Backspace|BrowserBack|GoBack)$/;
  const ECHO_KEY = /^(ArrowUp|ArrowDown|ArrowLeft|ArrowRight|Enter|NumpadEnter|Escape|Backspace|BrowserBack|GoBack|Media\w*|\/)$/;
  const STILL = Object.freeze({ x: 0, y: 0 });
  const NOBODY = Object.freeze({
    n: 0, on() {}, held: () => false, button: () => false, stick: () => STILL, stick2: () => STILL,
    trigger: () => 0, rumble() {}, active: false, connected: false, kind: null, label: (b) => b,
  });

  function pad() { return window.TumblePad || null; }

  // A member of the controller library that may be a value or a function giving it.
  function padValue(name) {
    const P = pad();
    if (!P) return null;
    const v = P[name];
    return typeof v === 'function' ? v.call(P) : v;
  }

  class Input {
    constructor(o) {
      this.o = o || {};
      this.k = {};
      this.q = [];
      this.lastPad = -1e9;
      const P = pad();
      if (P && P.on) {
        P.on((b, how, who) => {
          if (b === 'connected') {
            if (this.o.connected) this.o.connected();
            return;
          }
          this.lastPad = perfNow();
          if (this.o.on) this.o.on(b, how, (who && who.n) || 1);
        });
        P.on('joined', (p) => { if (this.o.joined) this.o.joined(p && p.n); });
        P.on('left', (p) => { if (this.o.left) this.o.left(p && p.n); });
      }
      window.addEventListener('keydown', (e) => this.keyEvent(e, true));
      window.addEventListener('keyup', (e) => this.keyEvent(e, false));
      window.addEventListener('blur', () => { this.k = {}; this.q.length = 0; });
    }

    action(e) {
      const keys = this.o.keys || {};
      if (Object.prototype.hasOwnProperty.call(keys, e.key)) return keys[e.key];
      if (Object.prototype.hasOwnProperty.call(keys, e.code)) return keys[e.code];
      return undefined;
    }

    // When the top screen showed (0 when another shows).
    topShown() {
      const t = this.o.top;
      const v = typeof t === 'function' ? t() : t;
      return v > 0 ? v : 0;
    }

    keyEvent(e, down) {
      const back = BACK_KEY.test(e.key) || e.code === 'BrowserBack';
      if (down && back) {
        const shown = this.topShown();
        if (shown && perfNow() - shown > 500) return;
      }
      const a = this.action(e);
      if (a !== undefined || back) {
        if (e.preventDefault) e.preventDefault();
      }
      if (a === undefined) return;
      if (padValue('real') && (ECHO_KEY.test(e.key) || ECHO_KEY.test(e.code || ''))) {
        if (!e.repeat) this.q.push({ a: a, down: down, at: perfNow() });
        return;
      }
      this.apply(a, down, !!e.repeat);
    }

    apply(a, down, repeat) {
      if (down) {
        this.k[a] = true;
        if (this.o.on) this.o.on(a, repeat ? 'repeat' : 'press', 0);
      } else {
        if (!this.k[a]) return;
        this.k[a] = false;
        if (this.o.on) this.o.on(a, 'release', 0);
      }
    }

    tick(now) {
      const q = this.q;
      if (!q.length) return;
      let kept = 0;
      for (let i = 0; i < q.length; i++) {
        const e = q[i];
        if (now - e.at < 60) { q[kept++] = e; continue; }
        const echo = this.lastPad > e.at - 300 || !!padValue('active');
        if (!echo) this.apply(e.a, e.down, false);
      }
      q.length = kept;
    }

    player(n) {
      const P = pad();
      return P && P.player ? P.player(n) : NOBODY;
    }

    players() {
      const list = padValue('players') || [];
      const out = [];
      for (const p of list) if (p) out.push(p.n);
      return out;
    }

    held(a) {
      const P = pad();
      return !!((P && P.held && P.held(a)) || this.k[a]);
    }

    key(a) { return !!this.k[a]; }

    stick() {
      const P = pad();
      return P && P.stick ? P.stick() : STILL;
    }

    pad() { return !!padValue('connected'); }

    label(a, keyNames) {
      const P = pad();
      if (P && this.pad() && P.label) return P.label(a);
      return keyNames && keyNames[a] !== undefined ? keyNames[a] : a;
    }

    kbd(a, keyNames) { return '<kbd>' + U.esc(this.label(a, keyNames)) + '</kbd>'; }
  }

  // ---------------------------------------------------------------------------------------------
  // The game object: the box fitted to the screen, the probe and test once per box, the renderer
  // and rung, the governor, the fixed-step loop, and the writing and touch controls on top.

  const WEBGL_FAILED = 'WebGL failed; drawing in 2D';
  const STEPS = [0, 0];

  function wholeSteps(acc, dt, DT, most) {
    const f = dt / DT, w = Math.round(f);
    if (w >= 1 && w < most && Math.abs(f - w) < 0.015 * w) {
      const d = 0.05 * DT;
      STEPS[0] = w;
      STEPS[1] = acc > d ? acc - d : acc < -d ? acc + d : 0;
      return STEPS;
    }
    acc += dt;
    const s = acc / DT, r = Math.round(s);
    let n = Math.abs(s - r) <= 0.25 ? r : Math.floor(s);
    if (n < 0) n = 0;
    if (n >= most) {
      STEPS[0] = most;
      STEPS[1] = 0;
      return STEPS;
    }
    STEPS[0] = n;
    STEPS[1] = acc - n * DT;
    return STEPS;
  }

  function wholeSize(dev, want) {
    const div = Math.max(1, Math.round(dev / Math.max(1, want)));
    return [Math.round(dev / div), div];
  }

  // The touch controls drawn through a writing list: discs and rings from the letter sheet.
  function touchPaint(ui) {
    const piece = (x, y, r, u0, col, a) =>
      ui.quad(x - r, y - r, x + r, y - r, x + r, y + r, x - r, y + r, u0, 64, u0 + 64, 128, col, a);
    return {
      disc(x, y, r, col, a) { piece(x, y, r, 0, col, a); },
      ring(x, y, r, col, a) { piece(x, y, r, 64, col, a); },
      bar(x, y, w, h, col, a) { ui.rect(x, y, w, h, col, a); },
      text(s, x, y, size, col, a) {
        const k = Math.max(1, Math.round(size / 7));
        ui.text(s, x, y - 3.5 * k, k, col, a, 0.5);
      },
    };
  }

  function touchOf() {
    const P = pad();
    return P && P.touch ? P.touch : null;
  }

  function tiltOption(name) {
    const t = touchOf();
    if (!t) return null;
    const can = typeof t.can === 'function' ? t.can() : t.can;
    if (!can) return null;
    return { k: 'tilt', name: name || 'Tilt', vals: [0, 1], names: { 0: 'Off', 1: 'On' } };
  }

  // The options in the page address's hash.
  function hashOptions() {
    const loc = window.location || {};
    const h = String(loc.hash || '').replace(/^#/, '');
    const num = (re) => { const m = re.exec(h); return m ? +m[1] : null; };
    const rung = num(/rung=(\d+)/), slow = num(/slow=(\d+(?:\.\d+)?)/), threads = num(/threads=(\d+)/);
    return {
      test: /test/.test(h),
      fps: /fps/.test(h),
      force: /flat|2d/.test(h) ? 'flat' : /\bgl\b|3d/.test(h) ? 'gl' : null,
      rung: rung,
      slow: slow === null ? 1 : Math.max(1, slow),
      threads: threads,
      demo: /demo/.test(h),
    };
  }

  function storage() {
    try { return window.localStorage || null; } catch (e) { return null; }
  }

  // The software renderer's pieces, once that renderer is part of the engine.
  function softwareRenderer(name) {
    const M = window.Mur3D;
    return M && typeof M[name] === 'function' ? M[name] : null;
  }

  let covering = null;

  class Game {
    constructor(o) {
      this.o = o || {};
      this.mode = 'flat';
      this.g3 = null;
      this.flat = null;
      this.screen = null;
      this.gov = null;
      this.lad = null;
      this.rung = null;
      this.probe = null;
      this.bench = null;
      this.plan = null;
      this.ready = false;
      this.broken = false;
      const h = hashOptions();
      this.test = h.test;
      this.showFps = h.fps;
      this.force = h.force;
      this.forceRung = h.rung;
      this.slow = h.slow;
      this.threads = h.threads;
      this.demo = h.demo;
      this.aspect = this.o.aspect || 16 / 9;
      this.vw = 960;
      this.vh = 540;
      this.DT = 1 / 60;
      this.ui = new UI();
      this.alpha = 0;
      this.div = 1;
      this.held = false;
      this.workNow = 0;
      this.vig = 0;
      this.acc = 0;
      this.lastDraw = -1;
      this.fpsShown = -1e9;
      this.kept = null;
      this.toldAt = -1e9;
      this.glowOn = null;
      this.shown = [0, 0];
      this.sizeOut = [0, 0];
      this.paint = touchPaint(this.ui);
      this.noGL = false;
      this.loop = (now) => this.frame(now);
      const E = this;
      const stats = { demo: false };
      Object.defineProperty(stats, 'ready', { get: () => E.ready, enumerable: true });
      Object.defineProperty(stats, 'tier', { get: () => E.tier(), enumerable: true });
      Object.defineProperty(stats, 'fps', { get: () => (E.gov ? E.gov.fps : 0), enumerable: true });
      Object.defineProperty(stats, 'workMs', {
        get: () => (E.gov ? Math.round(E.gov.workMs * 100) / 100 : 0), enumerable: true,
      });
      this.stats = stats;
      window.TumbleStats = stats;
    }

    tier() {
      if (!this.ready || !this.gov) return null;
      return MODE_WORD[this.mode] + ' rung ' + this.gov.rung + ' of ' + (this.lad.length - 1);
    }

    loading(text, bar) {
      const L = this.o.loading;
      if (!L) return;
      if (text !== undefined && L.text) L.text.textContent = text;
      if (bar !== undefined && L.bar) L.bar.style.width = bar + '%';
    }

    readKept() {
      const s = storage();
      if (!s) return null;
      try {
        const v = JSON.parse(s.getItem((this.o.id || 'game') + ':tune'));
        return v && typeof v === 'object' ? v : null;
      } catch (e) {
        return null;
      }
    }

    keep(tuning) {
      this.kept = tuning;
      const s = storage();
      if (!s) return;
      try { s.setItem((this.o.id || 'game') + ':tune', JSON.stringify(tuning)); } catch (e) { /* kept for this run only */ }
    }

    start() {
      const o = this.o;
      this.fit();
      window.addEventListener('resize', () => this.fit());
      window.addEventListener('pagehide', () => this.tell(true));
      const t = touchOf();
      if (t && t.attach && o.view) {
        try { t.attach(o.view); } catch (e) { /* the game plays without touch controls */ }
      }
      this.probe = probe();
      const kept = this.readKept();
      this.kept = kept && kept.key === this.probe.key ? kept : null;
      const go = () => {
        this.plan = this.makePlan();
        this.renderer(true);
        this.loading('Getting ready\u2026');
        setTimeout(() => this.begun(), 30);
      };
      if (this.kept && this.kept.bench) {
        this.bench = this.kept.bench;
        go();
      } else {
        this.loading('Tuning to this box\u2026');
        setTimeout(() => this.test3d(go, (phase, load) => {
          this.loading(undefined, Math.min(95, 20 + (phase + 1) * 30 + Math.log2(load + 1) * 3));
        }), 50);
      }
      requestAnimationFrame(this.loop);
      return this;
    }

    begun() {
      const o = this.o;
      if (o.ready) o.ready(this);
      if (o.prepare) o.prepare(this);
      if (!this.kept) {
        if (this.remembers()) this.remember();
        else this.keep({ key: this.probe.key, bench: this.bench });
      }
      const L = o.loading;
      if (L && L.el) L.el.classList.add('hidden');
      if (this.showFps && o.fps) o.fps.classList.remove('hidden');
      this.ready = true;
      if (this.gov) this.gov.hold(1500);
    }

    fit() {
      const o = this.o, iw = window.innerWidth || 960, ih = window.innerHeight || 540;
      const s = Math.min(iw / this.aspect, ih), w = Math.round(s * this.aspect), h = Math.round(s);
      this.vw = w;
      this.vh = h;
      if (o.view && o.view.style) {
        const st = o.view.style;
        st.width = w + 'px';
        st.height = h + 'px';
        st.left = Math.floor((iw - w) / 2) + 'px';
        st.top = Math.floor((ih - h) / 2) + 'px';
        if (st.setProperty) st.setProperty('--u', h / 100 + 'px');
      }
      if (this.lad) this.resize();
    }

    dev() { return Math.max(1, Math.round(this.vh * (+window.devicePixelRatio || 1))); }

    size() {
      const out = this.sizeOut, r = this.rung || (this.lad && this.lad[0]) || LADDER.flat[0];
      const dev = this.dev();
      let h;
      if (this.mode === 'ray') {
        h = r.h;
      } else {
        h = Math.min(r.h, dev);
        if (this.o.crisp !== false) {
          const ws = wholeSize(dev, h);
          h = ws[0];
          this.div = ws[1];
        } else {
          this.div = 1;
        }
      }
      out[0] = Math.round(h * this.aspect);
      out[1] = h;
      return out;
    }

    look(c) {
      if (!c || !c.style || this.o.crisp === false) return;
      c.style.imageRendering = this.div > 1 && this.o.smooth !== true ? 'pixelated' : 'auto';
    }

    resize() {
      const o = this.o, s = this.size(), w = s[0], h = s[1];
      let changed = true;
      if (this.mode === 'gl') {
        const c = this.g3.canvas;
        if (c.width !== w) c.width = w;
        if (c.height !== h) c.height = h;
        this.look(c);
      } else if (this.mode === 'flat') {
        this.flat.size(w, h);
        this.look(this.flat.canvas);
      } else {
        const dev = this.dev(), show = (this.plan && this.plan.show) || 360;
        let div = Math.max(1, Math.round(dev / Math.max(h, show)));
        while (div > 1 && Math.round(dev / div) < h) div--;
        const ch = Math.max(h, Math.round(dev / div)), cw = Math.round(ch * this.aspect);
        this.div = div;
        if (this.screen && this.screen.size) {
          changed = !!this.screen.size(w, h, cw, ch);
        } else {
          changed = this.shown[0] !== w || this.shown[1] !== h;
        }
        this.shown[0] = w;
        this.shown[1] = h;
      }
      if (o.resized && changed) o.resized(this);
    }

    picture() {
      const p = this.o.picture;
      const v = typeof p === 'function' ? p() : p;
      return v || 'auto';
    }

    realGL() { return !!(this.probe && this.probe.webgl1 && !this.probe.software); }

    choice() {
      if (this.broken) return 'flat';
      if (this.force) return this.force;
      const pic = this.picture();
      if (pic === 'flat') return 'flat';
      if ((pic === 'light' || pic === 'rich') && this.realGL()) return 'gl';
      return this.plan ? this.plan.mode : 'flat';
    }

    makeGL() {
      if (this.g3) return this.g3;
      if (this.noGL || !this.o.gl) return null;
      const fam = this.probe ? this.probe.family : '';
      try {
        this.g3 = new GL(this.o.gl, { antialias: fam === 'desktop' || fam === 'pi5' });
      } catch (e) {
        this.noGL = true;
        this.g3 = null;
        return null;
      }
      this.listenLost();
      return this.g3;
    }

    // WebGL draws the world, or a ray game's screen.
    drawsGL() { return this.mode === 'gl' || (this.mode === 'ray' && !!(this.screen && this.screen.gl)); }

    listenLost() {
      if (this.listensLost || !this.o.gl || !this.o.gl.addEventListener) return;
      this.listensLost = true;
      this.o.gl.addEventListener('webglcontextlost', (e) => {
        if (e && e.preventDefault) e.preventDefault();
        if (this.drawsGL()) this.lost(e);
      });
    }

    makePlan() {
      let t = this.bench;
      if (t && this.slow > 1) t = Object.assign({}, t, { cpu: Math.round(t.cpu * this.slow * 10) / 10 });
      if (this.o.kind === 'ray') return planRay(this.probe, t, this.threads);
      return plan(this.probe, t);
    }

    glows() { return !(this.o.tune && this.o.tune.glow === 0); }

    hideUnused() {
      const o = this.o, gl = this.drawsGL();
      if (o.gl && o.gl.classList) o.gl.classList[gl ? 'remove' : 'add']('hidden');
      if (o.flat && o.flat.classList) o.flat.classList[gl ? 'add' : 'remove']('hidden');
    }

    renderer(first) {
      const o = this.o, pl = this.plan;
      let base;
      if (o.kind === 'ray') {
        const glow = !!(pl.fx && this.picture() !== 'plain' && !this.broken);
        if (!this.screen || this.glowOn !== glow) {
          this.glowOn = glow;
          const Screen = softwareRenderer('Screen');
          this.screen = Screen ? new Screen(o.flat, o.gl, glow) : null;
          if (this.screen && this.screen.gl) this.listenLost();
        }
        this.mode = 'ray';
        base = LADDER.ray;
      } else {
        const made = this.choice() === 'gl' && !!this.makeGL();
        this.mode = made ? 'gl' : 'flat';
        if (!made && !this.flat) this.flat = new Flat(o.flat);
        base = LADDER[this.mode];
      }
      this.hideUnused();
      this.held = false;
      if (o.kind === 'ray' && o.tune && this.forceRung === null) {
        const held = heldRay(o.tune.lines, o.tune.fps);
        if (held) {
          base = held;
          this.held = true;
        }
      }
      const L = withForty(base, this.bench && this.bench.hz), last = L.length - 1, ray = this.mode === 'ray';
      let start, top;
      if (pl && pl.mode === this.mode) {
        start = pl.rung;
        top = pl.top;
      } else {
        start = this.mode === 'gl' ? 1 : 2;
        top = last;
      }
      if (this.held) {
        const lines = o.tune.lines, byRung = (i) => LADDER.ray[U.clamp(i, 0, LADDER.ray.length - 1)].h;
        const upTo = (h) => { let k = 0; for (let i = 0; i < L.length; i++) if (L[i].h <= h) k = i; return k; };
        start = upTo(lines || byRung(start));
        top = upTo(lines || byRung(top));
      } else {
        const pic = this.picture();
        if (pic === 'light') {
          start = Math.min(start, ray ? 2 : 1);
          top = Math.min(top, ray ? 4 : 2);
        } else if (pic === 'rich') {
          start = Math.max(start, ray ? 6 : 4);
          top = last;
        }
        if (L.forty !== undefined) {
          if (L.forty <= start) start++;
          if (L.forty <= top) top++;
        }
        const k = this.kept;
        if (pic === 'auto' && k && k.key === this.probe.key && k.mode === this.mode &&
            k.lad === ladderSig(L) && typeof k.rung === 'number') {
          start = k.rung;
          if (typeof k.top === 'number') top = Math.min(top, k.top);
        }
      }
      if (this.forceRung !== null) {
        start = this.forceRung;
        top = this.forceRung;
      }
      start = U.clamp(start, 0, last);
      top = U.clamp(Math.max(top, start), 0, last);
      const gov = new Governor(L, start, top, (rung) => {
        this.rung = L[rung];
        this.resize();
        if (o.rung) o.rung(this, rung);
        this.remember();
      });
      if (this.bench && this.bench.hz > 0) gov.ref = 1000 / this.bench.hz;
      if (this.forceRung !== null) gov.lock = true;
      if (this.ready) gov.hold(1500);
      this.gov = gov;
      this.lad = L;
      this.rung = L[start];
      this.resize();
      if (!first && o.prepare) o.prepare(this);
      if (o.rung) o.rung(this, start);
    }

    ladder() { return this.lad; }

    remembers() { return this.picture() === 'auto' && this.forceRung === null && !this.held; }

    remember() {
      if (!this.remembers() || !this.gov || !this.probe) return;
      this.keep({
        key: this.probe.key, bench: this.bench, mode: this.mode, rung: this.gov.rung, top: this.gov.top,
        lad: ladderSig(this.lad),
      });
    }

    setPicture() {
      this.keep({ key: this.probe.key, bench: this.bench });
      this.renderer(false);
    }

    test3d(done, step) {
      const o = this.o;
      const withGL = this.realGL() && this.force !== 'flat' && o.kind !== 'ray';
      const g3 = withGL ? this.makeGL() : null;
      const L = o.loading;
      const glHidden = g3 && o.gl.classList ? o.gl.classList.contains('hidden') : false;
      if (g3) {
        if (o.gl.classList) o.gl.classList.remove('hidden');
        if (L && L.el) L.el.classList.add('see');
      }
      bench(g3, (r) => {
        if (g3) {
          if (glHidden) o.gl.classList.add('hidden');
          if (L && L.el) L.el.classList.remove('see');
        }
        this.bench = r;
        if (done) done(r);
      }, step);
    }

    retest(done) {
      this.test3d((r) => {
        this.plan = this.makePlan();
        this.keep({ key: this.probe.key, bench: this.bench });
        this.renderer(false);
        if (done) done(r);
      });
    }

    lost(err) {
      if (typeof console !== 'undefined') console.warn(WEBGL_FAILED, err);
      this.broken = true;
      if (this.o.kind === 'ray') {
        if (this.plan) this.plan.fx = false;
      } else {
        this.g3 = null;
        this.noGL = true;
        this.plan = { mode: 'flat', rung: 2, top: 5, why: 'WebGL stopped' };
      }
      this.renderer(false);
    }

    paused() {
      const p = this.o.paused;
      return typeof p === 'function' ? !!p() : !!p;
    }

    // The writing list shown over the picture, with the touch controls on it for this frame.
    showList() {
      const ui = this.ui, t = touchOf(), mark = ui.n;
      let added = false;
      if (t && t.frame && t.draw && t.frame(!!covering)) {
        t.draw(this.paint, ui.w, ui.h);
        added = true;
      }
      if (this.mode === 'gl') {
        ui.show(this.g3, null);
      } else if (this.mode === 'flat') {
        ui.show(null, this.flat.ctx);
      } else if (this.screen) {
        this.screen.present(this.glows() && this.rung.glow ? this.rung.glow : 0, this.vig);
        this.screen.show(ui);
      }
      if (added) {
        ui.n = mark;
        ui.dirty = true;
      }
    }

    frame(now) {
      requestAnimationFrame(this.loop);
      if (!this.ready) return;
      const o = this.o, gov = this.gov;
      if (o.input && o.input.tick) o.input.tick(now);
      if (!gov.tick(now)) return;
      const t0 = perfNow();
      let dt = this.lastDraw >= 0 ? (now - this.lastDraw) / 1000 : this.DT;
      this.lastDraw = now;
      if (dt > 0.25) dt = 0.25;
      if (dt < 0) dt = 0;
      if (!this.paused()) {
        const st = wholeSteps(this.acc, dt, this.DT, 6), n = st[0];
        this.acc = st[1];
        for (let i = 0; i < n; i++) o.update(this.DT);
      }
      this.alpha = this.acc > 0 ? this.acc / this.DT : 0;
      try {
        if (o.draw(now, dt) !== false) {
          this.showList();
        } else {
          const t = touchOf();
          if (t && t.frame) t.frame(true);
          gov.hold(400);
        }
      } catch (e) {
        if (!this.drawsGL()) throw e;
        this.lost(e);
        return;
      }
      let work = perfNow() - t0;
      if (this.slow > 1 && work > 0) {
        const until = perfNow() + Math.min(1000, (this.slow - 1) * work);
        for (let i = 0; i < 1e8 && perfNow() < until; i++) { /* a slower box, for checks */ }
        work = perfNow() - t0;
      }
      this.workNow = work;
      const missed = typeof o.missed === 'function' ? o.missed() : 0;
      if (missed) gov.miss(missed);
      const helper = typeof o.helperWork === 'function' ? o.helperWork() : +o.helperWork || 0;
      gov.work(Math.max(work, helper));
      if (this.showFps && o.fps && now - this.fpsShown >= 500) {
        this.fpsShown = now;
        const s = this.size();
        o.fps.textContent = gov.fps + ' fps' + DOT + MODE_WORD[this.mode] + ' rung ' + gov.rung + DOT +
          s[0] + TIMES + s[1] + (this.mode === 'gl' ? DOT + this.g3.calls + ' draws ' + Math.round(this.g3.tris) + ' tris' : '') +
          '\nwork ' + work.toFixed(1) + ' ms';
      }
    }

    now() {
      const g = this.gov, r = this.rung, s = this.size();
      if (this.mode === 'ray') {
        const c = this.screen || {}, cw = c.cw || this.shown[0], ch = c.ch || this.shown[1];
        return 'drawn by the processor, rung ' + g.rung + ' (top ' + g.top + (this.held ? ', held in the options' : '') +
          '): ' + s[0] + TIMES + s[1] + ', ' + r.fps + ' fps wanted, ' + g.fps + ' drawn, shown on ' + cw + TIMES + ch +
          (c.gl ? ' through WebGL' + (r.glow && this.glows() ? ' with glow' : '') : ' in 2D');
      }
      let t = MODE_WORD[this.mode] + ', rung ' + g.rung + ' (top ' + g.top + '): ' + s[0] + TIMES + s[1] + ', ' +
        r.fps + ' fps wanted, ' + g.fps + ' drawn';
      if (this.mode === 'gl') t += ', draw distance ' + r.far + ' m' + (r.waves && this.g3.can('waves') ? ', waves' : '');
      return t;
    }

    rows() {
      const out = rows(this.probe, this.bench, this.plan);
      if (!this.gov) return out;
      const ch = this.gov.log.slice(-4);
      out.push(['Now', this.now()]);
      out.push(['Changes', ch.length ? ch.join(DOT) : 'none yet']);
      out.push(['Screen', (this.probe ? this.probe.screen : DASH) + DOT + 'page ' + (window.innerWidth || 0) + TIMES +
        (window.innerHeight || 0) + ' at ' + (+window.devicePixelRatio || 1) + TIMES]);
      out.push(['In one line', line(this.probe, this.bench, this.plan)]);
      return out;
    }

    ran() {
      const g = this.gov, r = g.ran, s = this.size(), p = this.probe || {};
      const mean = r.secs > 0 ? Math.round(r.frames / r.secs) : 0;
      let t = (this.o.id || 'game') + ' ran: ' + MODE_WORD[this.mode] + ' rung ' + g.rung + ' (top ' + g.top + ') ' +
        s[0] + 'x' + s[1] + ', ' + mean + ' fps over ' + Math.round(r.secs) + ' s (wanted ' + this.rung.fps +
        ', lowest second ' + (r.low < 1e9 ? r.low : '-') + '), ' + r.late + ' of ' + r.frames + ' frames late, worst ' +
        Math.round(r.worst) + ' ms, work ' + g.workMs.toFixed(1) + ' ms (most ' + Math.round(r.work) + ')';
      if (this.mode === 'gl') t += ', ' + this.g3.calls + ' draws ' + Math.round(this.g3.tris) + ' tris';
      const ch = g.log.slice(-5);
      if (ch.length) t += '; ' + ch.join(', ');
      return t + '; ' + (p.renderer || NAMES.none).slice(0, 60);
    }

    tell(last) {
      const g = this.gov, loc = window.location || {};
      if (!this.ready || this.demo || this.stats.demo || !g || g.ran.secs < 20) return false;
      if (!/^\/box\//.test(String(loc.pathname || ''))) return false;
      const now = perfNow();
      if (!last && now - this.toldAt < 300000) return false;
      this.toldAt = now;
      console.error(this.ran());
      g.ran = freshRan();
      return true;
    }
  }

  function game(o) { return new Game(o); }

  const VIEW = { yaw: 0, pitch: 0 };

  function begin(E, cam, near, far, rect) {
    if (E.mode === 'gl' && E.g3) {
      E.g3.begin(cam.x, cam.y, cam.z, cam.tx, cam.ty, cam.tz, cam.fov,
        near || cam.near || 0.6, far || 2600, cam.roll || 0, rect);
    } else if (E.flat) {
      viewOf(cam, VIEW);
      E.flat.view(rect || null);
      E.flat.draw(cam.x, cam.y, cam.z, VIEW.yaw, VIEW.pitch, cam.fov);
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Menus of HTML items worked with the controller (and taps), the carried-and-worn slots, and
  // the game's sound.

  const FILLED = '\u25ae', EMPTY = '\u25af';

  function classOn(el, name, on) {
    if (el && el.classList) el.classList[on ? 'add' : 'remove'](name);
  }

  function within(node, root) {
    for (let n = node; n; n = n.parentNode) if (n === root) return true;
    return false;
  }

  function closestClass(node, name, root) {
    for (let n = node; n && n !== root; n = n.parentNode) {
      if (n.classList && n.classList.contains(name)) return n;
    }
    return null;
  }

  class Menu {
    constructor(o) {
      this.o = o || {};
      this.o.screens = this.o.screens || {};
      this.at = null;
      this.i = 0;
      this.topAt = 0;
      const t = touchOf();
      if (t) {
        const tap = (e) => this.tap(e);
        if (Array.isArray(t.onTap)) t.onTap.push(tap);
        else if (typeof t.onTap === 'function') t.onTap(tap);
      }
    }

    sound(name) { if (this.o.sound) this.o.sound(name); }

    screenEl(name) {
      const s = this.o.screens[name];
      if (!s) return null;
      return s.el || window.document.getElementById(name);
    }

    show(name, keep) {
      const s = this.o.screens[name];
      if (!s) return;
      for (const n of Object.keys(this.o.screens)) classOn(this.screenEl(n), 'hidden', n !== name);
      const fresh = this.at !== name;
      if (name === this.o.top && fresh) this.topAt = Math.max(1e-3, perfNow());
      this.at = name;
      covering = this;
      if (s.tilt && !(s.options && s.options.some((op) => op.k === 'tilt'))) {
        const op = tiltOption(s.tilt);
        if (op) {
          s.options = s.options || [];
          s.options.push(op);
          s.values = s.values || {};
          if (s.values.tilt === undefined) s.values.tilt = 0;
        }
      }
      if (s.options) this.writeOptions(s);
      this.touchBar(s);
      let i = keep ? this.i : 0;
      if (s.enter) {
        const r = s.enter(this.screenEl(name));
        if (typeof r === 'number') i = r;
        else if (r) { const k = this.items().indexOf(r); if (k >= 0) i = k; }
      }
      this.focus(i);
    }

    hide() {
      for (const n of Object.keys(this.o.screens)) classOn(this.screenEl(n), 'hidden', true);
      this.at = null;
      if (covering === this) covering = null;
    }

    top() { return this.at !== null && this.at === this.o.top ? this.topAt : 0; }

    items() {
      const el = this.at === null ? null : this.screenEl(this.at);
      return el ? Array.from(el.querySelectorAll('.item')) : [];
    }

    focus(i) {
      const items = this.items();
      if (!items.length) { this.i = 0; return; }
      this.i = U.clamp(i | 0, 0, items.length - 1);
      items.forEach((el, k) => classOn(el, 'on', k === this.i));
    }

    move(d) {
      const before = this.i;
      this.focus(this.i + d);
      if (this.i !== before) this.sound('move');
    }

    back() {
      const s = this.o.screens[this.at];
      if (!s || !s.back) return false;
      this.sound('move');
      if (typeof s.back === 'function') s.back();
      else this.show(s.back);
      return true;
    }

    optionOf(el) {
      const s = this.o.screens[this.at];
      if (!s || !s.options || !el || !el.dataset || el.dataset.k === undefined) return null;
      for (const op of s.options) if (String(op.k) === el.dataset.k) return op;
      return null;
    }

    valueText(op, v) {
      if (op.names) return String(op.names[v] === undefined ? v : op.names[v]);
      const vals = op.vals || [];
      if (typeof v === 'number' && vals.length > 5) {
        const lastV = vals[vals.length - 1], on = Math.max(0, Math.round(v));
        return FILLED.repeat(on) + EMPTY.repeat(Math.max(0, Math.round(lastV) - on));
      }
      return String(v);
    }

    writeOptions(s) {
      const el = this.screenEl(this.at);
      const list = s.list || (el && el.querySelector('.menu'));
      if (!list) return;
      const values = s.values || (s.values = {});
      let h = '';
      for (const op of s.options) {
        const v = values[op.k] === undefined ? (op.vals || [])[0] : values[op.k];
        h += '<div class="item opt" data-k="' + U.esc(op.k) + '">' + U.esc(op.name) + ' <b>\u25c0 ' +
          U.esc(this.valueText(op, v)) + ' \u25b6</b></div>';
      }
      list.innerHTML = h + (s.extra || '');
    }

    change(op, d, wrap) {
      const s = this.o.screens[this.at], vals = op.vals || [];
      if (!vals.length) return;
      const values = s.values || (s.values = {});
      const was = Math.max(0, vals.indexOf(values[op.k]));
      let k = was + d;
      k = wrap ? ((k % vals.length) + vals.length) % vals.length : U.clamp(k, 0, vals.length - 1);
      if (k === was && values[op.k] === vals[k]) return;
      values[op.k] = vals[k];
      this.sound('move');
      if (s.changed) s.changed(op.k, vals[k]);
      if (op.k === 'tilt') this.askTilt(s, !!vals[k]);
      const i = this.i;
      this.writeOptions(s);
      this.focus(i);
    }

    askTilt(s, on) {
      const t = touchOf();
      const off = () => {
        if (!s.values.tilt) return;
        s.values.tilt = 0;
        if (s.changed) s.changed('tilt', 0);
        if (this.o.screens[this.at] === s) { const i = this.i; this.writeOptions(s); this.focus(i); }
      };
      if (!t || typeof t.tilt !== 'function') { if (on) off(); return; }
      try {
        Promise.resolve(t.tilt(on)).then((ok) => { if (on && !ok) off(); }, () => { if (on) off(); });
      } catch (e) {
        if (on) off();
      }
    }

    choose() {
      const el = this.items()[this.i];
      if (!el) return;
      const op = this.optionOf(el), act = el.dataset ? el.dataset.do : undefined;
      if (op && !act) {
        this.change(op, 1, false);
        return;
      }
      this.sound('ok');
      if (this.o.choose) this.o.choose(el, act, this.at);
    }

    button(b, how) {
      if (this.at === null) return false;
      const s = this.o.screens[this.at] || {};
      if (b === 'up' || b === 'down') {
        if (!s.row) this.move((b === 'up' ? -1 : 1) * (s.grid || 1));
        return true;
      }
      if (b === 'left' || b === 'right') {
        const d = b === 'left' ? -1 : 1, op = s.options ? this.optionOf(this.items()[this.i]) : null;
        if (op) this.change(op, d, false);
        else if (s.grid || s.row) this.move(d);
        return true;
      }
      if (how !== 'press') return true;
      if (b === 'a' || b === 'start') this.choose();
      else if (b === 'b' || b === 'back') this.back();
      return true;
    }

    touchBar(s) {
      const el = this.screenEl(this.at);
      if (!el || !touchOf()) return;
      const old = el.querySelector('.tumble-tbar');
      if (old && old.remove) old.remove();
      if (!s.back && !(s.touch && s.touch.length)) return;
      let h = '<div class="tumble-tbar">';
      if (s.back) h += '<div class="tumble-tbtn" data-b="back">\u25c0 Back</div>';
      for (const [b, label] of s.touch || []) {
        h += '<div class="tumble-tbtn" data-b="' + U.esc(b) + '">' + U.esc(label) + '</div>';
      }
      h += '</div>';
      if (el.insertAdjacentHTML) el.insertAdjacentHTML('beforeend', h);
      else el.innerHTML += h;
    }

    tap(e) {
      if (covering !== this || this.at === null || !e) return false;
      const el = this.screenEl(this.at), target = e.target;
      if (!el || !target || !within(target, el)) return false;
      const btn = closestClass(target, 'tumble-tbtn', el);
      if (btn) {
        const b = btn.dataset ? btn.dataset.b : '';
        const t = touchOf();
        if (b === 'back') this.back();
        else if (t && t.press) t.press(b);
        return true;
      }
      const item = closestClass(target, 'item', el);
      if (item) {
        const k = this.items().indexOf(item);
        if (k >= 0) this.focus(k);
        const op = this.optionOf(item);
        if (op && !(item.dataset && item.dataset.do)) {
          const v = item.querySelector ? item.querySelector('b') : null;
          const box = v && v.getBoundingClientRect ? v.getBoundingClientRect() : null;
          const left = box && box.width > 0 ? e.x < box.left + box.width / 2 : false;
          this.change(op, left ? -1 : 1, true);
        } else {
          this.choose();
        }
      }
      return true;
    }
  }

  class Slots {
    constructor(o) { this.o = o || {}; }

    slot(item, cls, attrs) {
      const o = this.o;
      if (!item) return '<div class="' + cls + ' empty"' + attrs + '></div>';
      const s = o.show ? o.show(item, cls.indexOf('worn') >= 0) || {} : {};
      const colour = s.col !== undefined && s.col !== null ? ' style="background:' + U.hex(s.col) + '"' : '';
      return '<div class="' + cls + '"' + attrs + colour + '><span class="k">' + U.esc(s.kind || '') + '</span>' +
        U.esc(s.title || '') + '<span class="up">' + U.esc(s.mark || '') + '</span>' +
        (s.emblem ? '<span class="em" style="color:' + U.hex(s.ecol === undefined ? 0xefe6d2 : s.ecol) + '">' +
          s.emblem + '</span>' : '') + '</div>';
    }

    render() {
      const o = this.o, act = U.esc(o.act || 'slot'), items = o.items || [];
      if (o.grid) {
        let h = '';
        for (let i = 0; i < (o.size || 0); i++) {
          h += this.slot(items[i], 'slot item', ' data-do="' + act + '" data-i="' + i + '"');
        }
        o.grid.innerHTML = h;
      }
      if (o.worn) {
        let h = '';
        for (const [key, label] of o.places || []) {
          const it = o.wearing ? o.wearing(key) : null, cls = 'slot worn-' + U.esc(key);
          h += it ? this.slot(it, cls, ' data-w="' + U.esc(key) + '"')
            : '<div class="' + cls + ' empty" data-w="' + U.esc(key) + '">' + U.esc(label) + '</div>';
        }
        o.worn.innerHTML = h;
      }
    }
  }

  // The effects: t is when; note arguments are frequency, duration, wave, volume, attack, cutoff.
  const EFFECTS = {
    move(s, t) { s.note(t, 880, 0.05, 'sine', 0.06); },
    ok(s, t) { s.note(t, 660, 0.1, 'sine', 0.1); s.note(t + 0.05, 990, 0.14, 'sine', 0.1); },
    no(s, t) {
      s.note(t, 330, 0.3, 'square', 0.08, null, 0.01, 1200);
      s.note(t + 0.12, 262, 0.4, 'square', 0.08, null, 0.01, 1200);
    },
    beep(s, t) { s.note(t, 660, 0.18, 'square', 0.08, null, 0.005, 2000); },
    go(s, t) { s.note(t, 1320, 0.45, 'square', 0.09, null, 0.005, 2600); },
    chime(s, t) { s.note(t, 988, 0.25, 'sine', 0.18); s.note(t + 0.07, 1319, 0.35, 'sine', 0.16); },
    pickup(s, t) { s.note(t, 1760 + Math.random() * 200, 0.18, 'sine', 0.12); },
    fanfare(s, t) { [784, 988, 1175, 1568].forEach((f, i) => s.note(t + i * 0.08, f, 0.4, 'triangle', 0.16)); },
    win(s, t) { [523, 659, 784, 1047, 1319].forEach((f, i) => s.note(t + i * 0.11, f, 0.6, 'triangle', 0.15)); },
    whoosh(s, t) { s.noise(t, 0.6, 0.3, 700, 0.7); },
    bump(s, t) { s.noise(t, 0.25, 0.5, 220, 1.2); s.note(t, 70, 0.25, 'sine', 0.4); },
    splash(s, t) { s.noise(t, 0.35, 0.25, 900, 0.6); },
    hit(s, t) { s.noise(t, 0.12, 0.4, 1800, 1); s.note(t, 180, 0.12, 'square', 0.12, null, 0.002, 900); },
    jump(s, t) { s.note(t, 300, 0.2, 'square', 0.08, null, 0.005, 2400); },
  };

  const PROGRESSIONS = [[0, 9, 5, 7], [0, 5, 9, 7], [9, 5, 0, 7], [0, 7, 9, 5], [2, 7, 0, 5]];
  const SCALE = [0, 2, 4, 7, 9];
  const SILENT_DRONE = Object.freeze({ set() {}, stop() {} });

  function midiHz(m) { return 440 * Math.pow(2, (m - 69) / 12); }

  class Synth {
    constructor() {
      this.ac = null;
      this.fx = Object.assign({}, EFFECTS);
      this.seq = null;
      this.vol = { music: 0.6, sound: 0.8 };
      this.cur = null;
      this.routes = [];
      this.master = null;
      this.musicBus = null;
      this.sfxBus = null;
      this.echo = null;
      this.noiseBuf = null;
      this.tune = null;
    }

    start() {
      if (this.ac) {
        if (this.ac.state === 'suspended' && this.ac.resume) {
          try { Promise.resolve(this.ac.resume()).catch(() => {}); } catch (e) { /* stays silent */ }
        }
        return;
      }
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      let ac;
      try { ac = new AC(); } catch (e) { return; }
      this.ac = ac;
      this.master = ac.createGain();
      this.master.gain.value = 0.8;
      this.master.connect(ac.destination);
      this.musicBus = ac.createGain();
      this.musicBus.connect(this.master);
      this.sfxBus = ac.createGain();
      this.sfxBus.connect(this.master);
      const delay = ac.createDelay(1), feedback = ac.createGain(), wet = ac.createGain();
      delay.delayTime.value = 0.33;
      feedback.gain.value = 0.28;
      wet.gain.value = 0.3;
      delay.connect(feedback);
      feedback.connect(delay);
      delay.connect(wet);
      wet.connect(this.musicBus);
      this.echo = delay;
      const rate = ac.sampleRate || 44100;
      this.noiseBuf = ac.createBuffer(1, rate, rate);
      const d = this.noiseBuf.getChannelData(0);
      for (let i = 0; i < d.length; i++) d[i] = Math.random() * 2 - 1;
      this.volume(this.vol.music, this.vol.sound);
    }

    volume(music, sound) {
      this.vol.music = U.clamp(+music || 0, 0, 1);
      this.vol.sound = U.clamp(+sound || 0, 0, 1);
      if (!this.ac) return;
      this.musicBus.gain.value = Math.pow(this.vol.music, 1.5) * 0.55;
      this.sfxBus.gain.value = Math.pow(this.vol.sound, 1.5) * 0.9;
    }

    note(t, freq, dur, type, vol, dest, attack, cutoff) {
      const ac = this.ac;
      if (!ac) return null;
      const osc = ac.createOscillator(), g = ac.createGain();
      osc.type = type || 'sine';
      osc.frequency.setValueAtTime(freq, t);
      const a = attack || 0.008;
      g.gain.setValueAtTime(0, t);
      g.gain.linearRampToValueAtTime(vol, t + a);
      g.gain.exponentialRampToValueAtTime(0.0008, t + Math.max(dur, a + 0.001));
      let src = osc;
      if (cutoff) {
        const f = ac.createBiquadFilter();
        f.type = 'lowpass';
        f.frequency.value = cutoff;
        osc.connect(f);
        src = f;
      }
      src.connect(g);
      g.connect(dest || this.cur || this.sfxBus);
      osc.start(t);
      osc.stop(t + dur + 0.05);
      return g;
    }

    noise(t, dur, vol, freq, q, dest) {
      const ac = this.ac;
      if (!ac) return null;
      const src = ac.createBufferSource(), bp = ac.createBiquadFilter(), g = ac.createGain();
      src.buffer = this.noiseBuf;
      bp.type = 'bandpass';
      bp.frequency.value = freq;
      bp.Q.value = q || 1;
      g.gain.setValueAtTime(vol, t);
      g.gain.exponentialRampToValueAtTime(0.0008, t + dur);
      src.connect(bp);
      bp.connect(g);
      g.connect(dest || this.cur || this.sfxBus);
      src.start(t, Math.random() * 0.5);
      src.stop(t + dur + 0.05);
      return g;
    }

    define(name, fn) { this.fx[name] = fn; }

    // The gain and panner for one of 9 pans and 5 loudnesses, made when first wanted.
    route(pan, loud) {
      const k = pan * 6 + loud;
      let r = this.routes[k];
      if (!r) {
        const ac = this.ac, g = ac.createGain();
        g.gain.value = Math.pow(loud / 5, 1.4);
        let out = g;
        if (ac.createStereoPanner) {
          const p = ac.createStereoPanner();
          p.pan.value = pan / 4 - 1;
          g.connect(p);
          out = p;
        }
        out.connect(this.sfxBus);
        r = { gain: g, pan: out, index: pan, loud: loud };
        this.routes[k] = r;
      }
      return r;
    }

    play(name, pan, gain) {
      const fn = this.fx[name];
      if (!this.ac || !fn) return false;
      const t = this.ac.currentTime + 0.01;
      this.cur = null;
      if ((pan !== undefined && pan !== null) || (gain !== undefined && gain !== null)) {
        const pi = Math.round((U.clamp(+pan || 0, -1, 1) + 1) * 4);
        const li = Math.round(U.clamp(gain === undefined || gain === null ? 1 : +gain || 0, 0, 1) * 5);
        if (!li) return false;
        this.cur = this.route(pi, li).gain;
      }
      try {
        fn.call(this, this, t);
      } finally {
        this.cur = null;
      }
      return true;
    }

    kick(t, dest) {
      const ac = this.ac, osc = ac.createOscillator(), g = ac.createGain();
      osc.type = 'sine';
      osc.frequency.setValueAtTime(110, t);
      osc.frequency.exponentialRampToValueAtTime(40, t + 0.18);
      g.gain.setValueAtTime(0.5, t);
      g.gain.exponentialRampToValueAtTime(0.001, t + 0.22);
      osc.connect(g);
      g.connect(dest);
      osc.start(t);
      osc.stop(t + 0.25);
    }

    song(o) {
      this.stopSong();
      if (!this.ac) return null;
      o = o || {};
      const seed = o.seed === undefined ? 1 : o.seed, calm = !!o.calm;
      let tempo = o.tempo || 100;
      if (calm) tempo = Math.min(84, tempo);
      const rnd = U.rand(seed * 101 + (calm ? 7 : 0));
      const prog = o.prog && o.prog.length ? o.prog : PROGRESSIONS[((seed % 5) + 5) % 5];
      const lead = [];
      for (let i = 0, p = 2; i < 16; i++) {
        p = U.clamp(p + Math.floor(rnd() * 5) - 2, 0, 9);
        lead.push(rnd() < 0.28 ? -1 : p);
      }
      const tune = {
        root: o.root === undefined ? 50 : o.root, beat: 60 / tempo, calm: calm, prog: prog, lead: lead,
        leadOn: !calm && o.lead !== false, drums: !calm && o.drums !== false, step: 0, t0: this.ac.currentTime + 0.1,
      };
      this.tune = tune;
      const run = () => {
        const ahead = this.ac.currentTime + 0.25;
        while (tune.t0 + tune.step * tune.beat / 2 < ahead) {
          this.songStep(tune, tune.step, tune.t0 + tune.step * tune.beat / 2);
          tune.step++;
        }
      };
      run();
      this.seq = setInterval(run, 60);
      return tune;
    }

    songStep(tu, step, t) {
      const bar = (step >> 3) % 4, s8 = step % 8, ch = tu.prog[bar % tu.prog.length];
      const c12 = ((ch % 12) + 12) % 12, third = c12 === 9 || c12 === 2 || c12 === 4 ? 3 : 4;
      const root = tu.root, beat = tu.beat, bus = this.musicBus;
      if (s8 === 0 || s8 === 4 || (s8 === 6 && !tu.calm)) {
        this.note(t, midiHz(root - 12 + ch), (s8 === 6 ? 0.9 : 1.8) * beat, 'triangle', 0.32, bus, 0.01);
      }
      if (!tu.calm || step % 2 === 0) {
        const tone = [ch, ch + third, ch + 7, ch + 12][(step + bar) % 4];
        const g = this.note(t, midiHz(root + 12 + tone), 0.9 * beat, 'square', 0.05, bus, 0.004, 1600);
        if (g && this.echo) g.connect(this.echo);
      }
      if (s8 === 0) {
        for (const d of [0, third, 7]) this.note(t, midiHz(root + ch + d), 7.5 * beat, 'sawtooth', 0.022, bus, 1.5 * beat, 900);
      }
      if (tu.leadOn && step >= 32 && s8 % 2 === 0) {
        const p = tu.lead[step % 16];
        if (p >= 0) this.note(t, midiHz(root + 24 + SCALE[p % 5] + 12 * Math.floor(p / 5)), 0.85 * beat, 'triangle', 0.09, bus, 0.01);
      }
      if (tu.drums) {
        if (s8 === 0 || s8 === 4) this.kick(t, bus);
        if (s8 % 2 === 1) this.noise(t, 0.05, 0.08, 8000, 0.8, bus);
      }
    }

    stopSong() {
      if (this.seq !== null) clearInterval(this.seq);
      this.seq = null;
      this.tune = null;
    }

    drone(kind) {
      const ac = this.ac;
      if (!ac) return SILENT_DRONE;
      const g = ac.createGain(), sources = [];
      g.gain.value = 0;
      let tone;
      if (kind === 'noise') {
        const src = ac.createBufferSource();
        src.buffer = this.noiseBuf;
        src.loop = true;
        tone = ac.createBiquadFilter();
        tone.type = 'bandpass';
        tone.Q.value = 0.6;
        src.connect(tone);
        sources.push(src);
      } else {
        tone = ac.createBiquadFilter();
        tone.type = 'lowpass';
        for (const cents of [0, 9]) {
          const osc = ac.createOscillator();
          osc.type = 'sawtooth';
          osc.detune.value = cents;
          osc.connect(tone);
          sources.push(osc);
        }
      }
      tone.connect(g);
      g.connect(this.sfxBus);
      for (const s of sources) s.start();
      return {
        set(pitch, bright, vol) {
          const now = ac.currentTime;
          for (const s of sources) if (s.frequency) s.frequency.setTargetAtTime(pitch, now, 0.06);
          if (kind === 'noise') tone.frequency.setTargetAtTime(pitch, now, 0.06);
          else tone.frequency.setTargetAtTime(bright, now, 0.08);
          g.gain.setTargetAtTime(vol, now, 0.08);
        },
        stop() {
          g.gain.setTargetAtTime(0, ac.currentTime, 0.05);
          setTimeout(() => { for (const s of sources) { try { s.stop(); } catch (e) { /* already stopped */ } } }, 300);
        },
      };
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Bodies: parts on a skeleton. A pose's joints are worked out once, each part is built where its
  // joint puts it, and a whole pose goes into one mesh (one draw call). A body that moves between
  // poses is bound once and moved in place by its skin.
  //
  // A transform is 12 numbers, as a mesh keeps its placement: three axes (columns, sized), then where.

  // o = the turn of M4.model (yaw, pitch, roll) sized s, at x y z.
  function placeOf(o, x, y, z, yaw, pitch, roll, s) {
    const cy = Math.cos(yaw || 0), sy = Math.sin(yaw || 0), cp = Math.cos(pitch || 0),
      sp = Math.sin(pitch || 0), cr = Math.cos(roll || 0), sr = Math.sin(roll || 0);
    o[0] = (cy * cr + sy * sp * sr) * s; o[1] = cp * sr * s; o[2] = (-sy * cr + cy * sp * sr) * s;
    o[3] = (-cy * sr + sy * sp * cr) * s; o[4] = cp * cr * s; o[5] = (sy * sr + cy * sp * cr) * s;
    o[6] = sy * cp * s; o[7] = -sp * s; o[8] = cy * cp * s;
    o[9] = x; o[10] = y; o[11] = z;
    return o;
  }

  // o (12 numbers, at offset oi) = a (at ai) after b: what b places, a places again.
  function placeMul(o, oi, a, ai, b, bi) {
    const a0 = a[ai], a1 = a[ai + 1], a2 = a[ai + 2], a3 = a[ai + 3], a4 = a[ai + 4], a5 = a[ai + 5],
      a6 = a[ai + 6], a7 = a[ai + 7], a8 = a[ai + 8];
    for (let c = 0; c < 4; c++) {
      const x = b[bi + c * 3], y = b[bi + c * 3 + 1], z = b[bi + c * 3 + 2];
      o[oi + c * 3] = a0 * x + a3 * y + a6 * z;
      o[oi + c * 3 + 1] = a1 * x + a4 * y + a7 * z;
      o[oi + c * 3 + 2] = a2 * x + a5 * y + a8 * z;
    }
    o[oi + 9] += a[ai + 9];
    o[oi + 10] += a[ai + 10];
    o[oi + 11] += a[ai + 11];
    return o;
  }

  const NO_POSE = Object.freeze({});
  const IDENTITY12 = Object.freeze([1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0]);

  function sideOf(name) { return /R$/.test(name) ? -1 : 1; }

  class Rig {
    constructor(table) {
      this.joints = table || Rig.HUMAN;
      this.n = this.joints.length;
      this.index = {};
      for (let i = 0; i < this.n; i++) this.index[this.joints[i][0]] = i;
      this.W = new Float64Array(this.n * 12);
      for (let i = 0; i < this.n; i++) this.W.set(IDENTITY12, i * 12);
      this.A = new Float64Array(12);
      this.B = new Float64Array(12);
      this.binding = null;
      this.pose(NO_POSE);
    }

    pose(P, s, bulk) {
      P = P || NO_POSE;
      if (s === undefined || s === null) s = 1;
      if (bulk === undefined || bulk === null) bulk = 1;
      const W = this.W, L = this.A, J = this.joints;
      for (let j = 0; j < this.n; j++) {
        const row = J[j], name = row[0], kind = row[5], v = P[name];
        const swing = v ? +v[0] || 0 : 0, roll = v ? +v[1] || 0 : 0, turn = v ? +v[2] || 0 : 0;
        if (row[1] < 0) {
          const lean = +P.lean || 0;
          const drop = lean ? Math.abs(Math.sin(lean)) * 0.1 * s : 0;
          placeOf(L, row[2] * s, (row[3] + (+P.y || 0)) * s - drop, row[4] * s, 0, lean, 0, s);
          for (let k = 0; k < 12; k++) W[j * 12 + k] = L[k];
          continue;
        }
        const side = sideOf(name), spine = kind === 'spine';
        const breadth = kind === 'arm' ? bulk : kind === 'leg' ? Math.sqrt(bulk) : 1;
        placeOf(L, row[2] * breadth, row[3], row[4], turn * (spine ? 1 : side), spine ? swing : -swing,
          roll * side, 1);
        placeMul(W, j * 12, W, row[1] * 12, L, 0);
      }
      return this;
    }

    joint(j) {
      if (typeof j === 'number' && j >= 0 && j < this.n && j === Math.floor(j)) return j;
      const i = this.index[j];
      if (i === undefined) throw new Error('the rig has no joint ' + JSON.stringify(String(j)));
      return i;
    }

    at(m, j) {
      j = this.joint(j);
      const t = m.t;
      if (this.binding && this.binding.mesh === m) {
        placeOf(t, 0, 0, 0, 0, 0, 0, 1);
        this.binding.marks.push(m.n, j);
        return m;
      }
      for (let k = 0; k < 12; k++) t[k] = this.W[j * 12 + k];
      return m;
    }

    attach(m, j, x, y, z, yaw, pitch, roll, s) {
      j = this.joint(j);
      if (s === undefined || s === null) s = 1;
      const L = placeOf(this.B, x || 0, y || 0, z || 0, yaw, pitch, roll, s);
      if (this.binding && this.binding.mesh === m) {
        for (let k = 0; k < 12; k++) m.t[k] = L[k];
        this.binding.marks.push(m.n, j);
        return m;
      }
      placeMul(m.t, 0, this.W, j * 12, L, 0);
      return m;
    }

    where(j, out) {
      j = this.joint(j);
      out = out || [0, 0, 0];
      out[0] = this.W[j * 12 + 9];
      out[1] = this.W[j * 12 + 10];
      out[2] = this.W[j * 12 + 11];
      return out;
    }

    bind(fn, cap) {
      const mesh = new Mesh(cap || 2048);
      const marks = [];
      const rig = this;
      this.binding = { mesh: mesh, marks: marks };
      // The mesh's own at places what follows with no joint: it stays where it is built.
      mesh.at = function () {
        marks.push(this.n, -1);
        return Mesh.prototype.at.apply(this, arguments);
      };
      try {
        fn(mesh);
      } finally {
        delete mesh.at;
        rig.binding = null;
      }
      return new Skin(this, mesh, marks);
    }

    mirror(P) {
      const out = {};
      for (const k of Object.keys(P)) {
        const v = P[k];
        if (!Array.isArray(v)) { out[k] = v; continue; }
        const last = k.charAt(k.length - 1);
        if (last === 'R') out[k.slice(0, -1) + 'L'] = v.slice();
        else if (last === 'L') out[k.slice(0, -1) + 'R'] = v.slice();
        else out[k] = [v[0], 0 - v[1], 0 - v[2]];
      }
      return out;
    }

    static mix(A, B, t, out) {
      out = out || {};
      A = A || NO_POSE;
      B = B || NO_POSE;
      for (const k of Object.keys(out)) {
        if (k in A || k in B) continue;
        const v = out[k];
        if (Array.isArray(v)) v[0] = v[1] = v[2] = 0;
        else out[k] = 0;
      }
      const one = (k) => {
        const a = A[k], b = B[k];
        if (Array.isArray(a) || Array.isArray(b)) {
          let v = out[k];
          if (!Array.isArray(v)) v = out[k] = [0, 0, 0];
          for (let i = 0; i < 3; i++) {
            const x = a ? +a[i] || 0 : 0, y = b ? +b[i] || 0 : 0;
            v[i] = x + (y - x) * t;
          }
        } else {
          const x = +a || 0, y = +b || 0;
          out[k] = x + (y - x) * t;
        }
      };
      for (const k in A) one(k);
      for (const k in B) if (!(k in A)) one(k);
      return out;
    }

    // Poses named with a trailing number form the clip of the name before it, in number order; a
    // bare name beside them comes first in its clip.
    static clips(poses) {
      const clips = {}, order = {};
      let at = 0;
      for (const name of Object.keys(poses || NO_POSE)) {
        const found = /^(.*\D)(\d+)$/.exec(name);
        const clip = found ? found[1] : name;
        const rank = found ? Number(found[2]) : -1;
        if (!clips[clip]) { clips[clip] = []; order[clip] = []; }
        clips[clip].push(name);
        order[clip].push([rank, at++, name]);
      }
      for (const clip of Object.keys(clips)) {
        clips[clip] = order[clip].sort((a, b) => a[0] - b[0] || a[1] - b[1]).map((e) => e[2]);
      }
      return clips;
    }
  }

  Rig.HUMAN = [
    ['hips', -1, 0, 0.95, 0, ''],
    ['chest', 0, 0, 0.1, 0, 'spine'],
    ['head', 1, 0, 0.52, 0, 'spine'],
    ['armR', 1, -0.21, 0.44, 0, 'arm'],
    ['foreR', 3, 0, -0.3, 0, ''],
    ['handR', 4, 0, -0.27, 0, ''],
    ['armL', 1, 0.21, 0.44, 0, 'arm'],
    ['foreL', 6, 0, -0.3, 0, ''],
    ['handL', 7, 0, -0.27, 0, ''],
    ['legR', 0, -0.1, -0.03, 0, 'leg'],
    ['shinR', 9, 0, -0.44, 0, ''],
    ['footR', 10, 0, -0.43, 0, ''],
    ['legL', 0, 0.1, -0.03, 0, 'leg'],
    ['shinL', 12, 0, -0.44, 0, ''],
    ['footL', 13, 0, -0.43, 0, ''],
  ];

  // A body bound to its rig: each vertex keeps its joint and its place and normal in that joint's
  // frame, so a new pose moves it in place without building it again.
  class Skin {
    constructor(rig, mesh, marks) {
      this.rig = rig;
      this.mesh = mesh;
      this.cap = mesh.cap;
      this.n = mesh.n;
      this.joint = new Int8Array(this.n);
      this.place = new Float32Array(this.n * 3);
      this.normal = new Int8Array(this.n * 3);
      let mark = 0, joint = -1;
      for (let v = 0; v < this.n; v++) {
        while (mark < marks.length && marks[mark] <= v) { joint = marks[mark + 1]; mark += 2; }
        this.joint[v] = joint;
        this.place[v * 3] = mesh.f[v * 5];
        this.place[v * 3 + 1] = mesh.f[v * 5 + 1];
        this.place[v * 3 + 2] = mesh.f[v * 5 + 2];
        this.normal[v * 3] = mesh.i8[v * STRIDE + 12];
        this.normal[v * 3 + 1] = mesh.i8[v * STRIDE + 13];
        this.normal[v * 3 + 2] = mesh.i8[v * STRIDE + 14];
      }
      this.pose();
    }

    pose() {
      const W = this.rig.W, f = this.mesh.f, i8 = this.mesh.i8, P = this.place, N = this.normal;
      const clampByte = (v) => (v > 127 ? 127 : v < -127 ? -127 : v);
      for (let v = 0; v < this.n; v++) {
        const j = this.joint[v];
        if (j < 0) continue;
        const w = j * 12, x = P[v * 3], y = P[v * 3 + 1], z = P[v * 3 + 2];
        f[v * 5] = W[w] * x + W[w + 3] * y + W[w + 6] * z + W[w + 9];
        f[v * 5 + 1] = W[w + 1] * x + W[w + 4] * y + W[w + 7] * z + W[w + 10];
        f[v * 5 + 2] = W[w + 2] * x + W[w + 5] * y + W[w + 8] * z + W[w + 11];
        const k = 1 / (Math.hypot(W[w], W[w + 1], W[w + 2]) || 1);
        const nx = N[v * 3], ny = N[v * 3 + 1], nz = N[v * 3 + 2], b = v * STRIDE;
        i8[b + 12] = clampByte(Math.round((W[w] * nx + W[w + 3] * ny + W[w + 6] * nz) * k));
        i8[b + 13] = clampByte(Math.round((W[w + 1] * nx + W[w + 4] * ny + W[w + 7] * nz) * k));
        i8[b + 14] = clampByte(Math.round((W[w + 2] * nx + W[w + 5] * ny + W[w + 8] * nz) * k));
      }
      return this.mesh;
    }
  }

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

  function rock(m, x, z, r, h, cols, top, rough) {
    m.at(x, 0, z, m.rnd() * TAU, 1);
    m.stack([[r, -1], [0.9 * r, 0.35 * h], [0.6 * r, 0.75 * h], [0.25 * r, h]], 7, cols, top, pick(rough, 0.18));
    return m;
  }

  function columns(m, x, z, r, h, cols, top, rnd) {
    const count = 5 + Math.floor(rnd() * 5), list = Array.isArray(cols) ? cols : [cols];
    for (let i = 0; i < count; i++) {
      const a = rnd() * TAU, d = rnd() * 0.7 * r, rr = r * (0.22 + 0.18 * rnd()), hh = h * (0.35 + 0.65 * rnd());
      m.at(x + Math.sin(a) * d, 0, z + Math.cos(a) * d, rnd() * TAU, 1);
      m.stack([[rr, -1], [rr, hh]], 6, list[i % list.length], top);
    }
    return m;
  }

  // A pitched roof along x: slopes from the eaves (y0, ±z0) to the ridge (y1), from -x0 to x0, in
  // bands of alternating colours; the underside dark.
  function roofOf(m, x0, z0, y0, y1, bands, cols, under) {
    for (const side of [1, -1]) {
      for (let k = 0; k < bands; k++) {
        const f0 = k / bands, f1 = (k + 1) / bands, lap = k ? 0.03 : 0;
        const za = side * z0 * (1 - f0), ya = y0 + (y1 - y0) * f0 + lap, zb = side * z0 * (1 - f1), yb = y0 + (y1 - y0) * f1;
        m.quad(-x0, ya, za, x0, ya, za, x0, yb, zb, -x0, yb, zb, cols[k % cols.length], 0, y0 - 1, 0);
      }
      m.quad(-x0, y0 - 0.02, side * z0, x0, y0 - 0.02, side * z0, x0, y1 - 0.05, 0, -x0, y1 - 0.05, 0, under, 0, y1 + 1, 0);
    }
  }

  function gable(m, x, z0, y0, y1, col) {
    m.tri(x, y0, -z0, x, y0, z0, x, y1, 0, col, 0, (y0 + y1) / 2, 0);
  }

  function hut(m, x, y, z, yaw, wall, roof, lamps, light) {
    m.at(x, y, z, yaw, 1);
    m.box(0, 0, 0, 5, 3, 4, wall);
    roofOf(m, 2.8, 2.2, 3, 5, 1, [roof], U.shade(roof, 0.55));
    for (const sx of [2.5, -2.5]) gable(m, sx, 2, 3, 4.9, U.shade(wall, 0.85));
    if (lamps) {
      ownLight(m, lamps, (g) => g.quad(0.3, 0.75, 2.02, 1.3, 0.75, 2.02, 1.3, 1.65, 2.02, 0.3, 1.65, 2.02,
        pick(light, 0xffd890), 0, 1.2, 0));
    }
    return m;
  }

  function lighthouse(m, x, y, z, lamps) {
    m.at(x, y, z, 0, 1);
    m.stack([[2.6, 0], [2.2, 6], [1.9, 12], [1.7, 16]], 8, [0xf2efe8, 0xd84a3e, 0xf2efe8], 0x3a3a44);
    m.stack([[1.5, 16], [1.5, 17.6]], 8, 0xffe9a8);
    m.stack([[1.9, 17.6], [0, 19.2]], 8, 0x3a3a44);
    m.disc(1.9, 8, 17.6, 0x2a2a30);
    if (lamps) ownLight(m, lamps, (g) => g.stack([[1.2, 16.1], [1.2, 17.5]], 8, 0xfff0b0));
    return m;
  }

  function buoy(m, x, z, a, b, lamps, light) {
    m.at(x, 0, z, 0, 1);
    m.stack([[0.95, -0.6], [0.95, 0.5], [0.85, 1.2], [0.6, 1.9], [0.2, 2.6]], 8, [a, b, a, b]);
    m.box(0, 2.4, 0, 0.22, 4.4, 0.22, 0x4a4f58);
    if (lamps && light !== undefined && light !== null) ownLight(m, lamps, (g) => g.box(0, 6.7, 0, 0.6, 0.6, 0.6, light));
    return m;
  }

  function barrel(m, x, y, z, s, wood, hoop) {
    wood = pick(wood, 0x6a4a2e);
    hoop = pick(hoop, 0x2a2622);
    m.at(x, y, z, 0.4, pick(s, 1));
    m.stack([[0.34, 0], [0.43, 0.3], [0.43, 0.62], [0.34, 0.92]], 7,
      [U.shade(wood, 0.9), colourNumber(wood), U.shade(wood, 1.08)], U.shade(wood, 0.62));
    m.stack([[0.445, 0.2], [0.445, 0.27]], 7, hoop);
    m.stack([[0.445, 0.65], [0.445, 0.72]], 7, hoop);
    return m;
  }

  function crate(m, x, y, z, yaw, s, wood) {
    wood = pick(wood, 0x7a5a36);
    const slat = U.shade(wood, 0.66);
    m.at(x, y, z, yaw, pick(s, 1));
    m.box(0, 0, 0, 0.8, 0.7, 0.8, wood, U.shade(wood, 1.12));
    // Battens at the edges of the front (+z) and the side (+x), and one across the top.
    for (const e of [-0.35, 0.35]) {
      m.box(e, 0, 0.41, 0.1, 0.7, 0.03, slat);
      m.box(0.41, 0, e, 0.03, 0.7, 0.1, slat);
    }
    for (const yy of [0, 0.6]) {
      m.box(0, yy, 0.41, 0.6, 0.1, 0.03, slat);
      m.box(0.41, yy, 0, 0.03, 0.1, 0.6, slat);
    }
    m.box(0, 0.7, 0, 0.1, 0.03, 0.8, slat);
    return m;
  }

  function woodpile(m, x, y, z, yaw, s, bark, cut) {
    bark = pick(bark, 0x4a3426);
    cut = pick(cut, 0xc8a878);
    m.at(x, y, z, yaw, pick(s, 1));
    m.box(0, 0, 0, 1.7, 0.86, 0.6, bark, U.shade(bark, 1.15));
    [6, 5, 6].forEach((count, row) => {
      const yy = 0.15 + row * 0.28;
      for (let i = 0; i < count; i++) {
        const xx = (i - (count - 1) / 2) * 0.27, h = 0.105;
        m.quad(xx - h, yy - h, 0.305, xx + h, yy - h, 0.305, xx + h, yy + h, 0.305, xx - h, yy + h, 0.305,
          i % 2 ? U.shade(cut, 0.92) : cut, 0, 0.43, 0);
      }
    });
    for (let i = 0; i < 4; i++) m.box(-0.6 + i * 0.4, 0.86, 0, 0.26, 0.2, 0.62, i % 2 ? U.shade(bark, 0.9) : bark);
    return m;
  }

  // A bench to sit on (the probe's timing is the other bench).
  function seat(m, x, y, z, yaw, s, wood) {
    wood = pick(wood, 0x6a4a2e);
    m.at(x, y, z, yaw, pick(s, 1));
    m.box(0, 0.42, 0, 1.5, 0.08, 0.42, wood, U.shade(wood, 1.1));
    for (const e of [-0.6, 0.6]) m.box(e, 0, 0, 0.1, 0.42, 0.36, U.shade(wood, 0.8));
    return m;
  }

  function lamp(m, x, y, z, yaw, o) {
    o = o || NO_OPTIONS;
    const h = pick(o.h, 7), reach = pick(o.reach, 2.4), post = pick(o.post, 0x30323a), light = pick(o.light, 0xffd9a0);
    m.at(x, y, z, yaw, 1);
    m.stack([[0.13, -0.3], [0.09, h]], 4, post, post, 0, Math.PI / 4);
    m.box(0, h - 0.12, reach / 2, 0.1, 0.1, reach + 0.1, post);
    m.box(0, h - 0.3, reach, 0.5, 0.22, 0.7, U.shade(post, 1.2));
    const was = m.glow;
    m.glow = 127;
    m.quad(-0.2, h - 0.31, reach - 0.3, 0.2, h - 0.31, reach - 0.3, 0.2, h - 0.31, reach + 0.3,
      -0.2, h - 0.31, reach + 0.3, light, 0, h, reach);
    m.glow = was;
    return [x + Math.sin(yaw || 0) * reach, y + h - 0.3, z + Math.cos(yaw || 0) * reach];
  }

  // A quad on the outside of a box's face: side 'front' (+z), 'back', 'right' (+x) or 'left'; u runs
  // across the face (left to right as seen from outside), v up it.
  function onFace(m, side, half, u0, u1, v0, v1, col, proud) {
    const e = half + (proud || 0.02);
    if (side === 'front') m.quad(u0, v0, e, u1, v0, e, u1, v1, e, u0, v1, e, col, 0, (v0 + v1) / 2, 0);
    else if (side === 'back') m.quad(-u0, v0, -e, -u1, v0, -e, -u1, v1, -e, -u0, v1, -e, col, 0, (v0 + v1) / 2, 0);
    else if (side === 'right') m.quad(e, v0, -u0, e, v0, -u1, e, v1, -u1, e, v1, -u0, col, 0, (v0 + v1) / 2, 0);
    else m.quad(-e, v0, u0, -e, v0, u1, -e, v1, u1, -e, v1, u0, col, 0, (v0 + v1) / 2, 0);
  }

  // A timber-framed house, 5 by 4.2 m, its front to +z; where its chimney ends in the world.
  function house(m, glow, x, y, z, yaw, s, o) {
    o = o || NO_OPTIONS;
    s = pick(s, 1);
    const seed = pick(o.seed, 0), detail = detailOf(o.detail, 2);
    const rnd = U.rand(seed * 7919 + 13);
    // The door's place from the seed, by the remainder that is never negative.
    const doorAt = pick(o.doorAt, ((((seed | 0) % 3) + 3) % 3) - 1);
    const plaster = pick(o.plaster, 0xb8a88c), timber = pick(o.timber, 0x3a2a20), stone = pick(o.stone, 0x6a6860);
    const roof = o.roof || [0x6a332c, 0x582a26], door = pick(o.door, 0x5a3a26), shutter = pick(o.shutter, 0x2f5a52);
    const light = pick(o.light, 0xffc870), walls = o.walls || 'frame', stilts = Math.max(0, +o.stilts || 0);
    const W = 5, D = 4.2, hw = W / 2, hd = D / 2, eave = 3.1, ridge = 5.2, wall0 = 0.55;
    m.room(1200);
    m.at(x, y, z, yaw, s);
    if (stilts > 0) {
      // Stood on its posts: the whole house is raised, its posts go down to the ground.
      m.t[9] += m.t[3] * stilts; m.t[10] += m.t[4] * stilts; m.t[11] += m.t[5] * stilts;
      for (const px0 of [-hw + 0.2, 0, hw - 0.2]) {
        for (const pz of [-hd + 0.2, hd - 0.2]) m.box(px0, -stilts - 0.4, pz, 0.22, stilts + 0.8, 0.22, timber);
      }
      m.box(0, 0.2, 0, W + 0.3, 0.35, D + 0.3, U.shade(timber, 1.2));
      m.box(0, 0.2, hd + 0.8, 3, 0.3, 1.4, U.shade(timber, 1.35));
      const steps = Math.max(1, Math.ceil(stilts / 0.3));
      for (let k = 1; k <= steps; k++) {
        m.box(doorAt * 1.45, 0.2 - (k * (stilts + 0.2)) / steps, hd + 1.5 + k * 0.3, 1.1, 0.1, 0.3, U.shade(timber, 1.2));
      }
    } else {
      m.box(0, -0.6, 0, W + 0.16, 1.15, D + 0.16, stone, U.shade(stone, 1.1));
    }

    const log = U.shade(timber, 1.9), plank = U.mix(timber, plaster, 0.45);
    const face = walls === 'logs' ? log : walls === 'stone' ? U.shade(stone, 1.25) : walls === 'planks' ? plank : plaster;
    m.box(0, wall0, 0, W, eave - wall0, D, walls === 'logs' ? U.shade(log, 0.7) : face);
    const wallH = eave - wall0;
    if (walls === 'logs') {
      for (let k = 0; k < 8; k++) {
        const yy = wall0 + (k * wallH) / 8, c = k % 2 ? U.shade(log, 0.9) : log;
        m.box(0, yy, hd, W + 0.4, wallH / 8, 0.3, c);
        m.box(0, yy, -hd, W + 0.4, wallH / 8, 0.3, c);
        m.box(hw, yy + wallH / 16, 0, 0.3, wallH / 8, D + 0.4, U.shade(c, 0.95));
        m.box(-hw, yy + wallH / 16, 0, 0.3, wallH / 8, D + 0.4, U.shade(c, 0.95));
      }
    } else if (walls === 'stone') {
      const course = U.shade(stone, 0.8), quoin = U.shade(stone, 1.5);
      for (let yy = wall0 + 0.42; yy < eave - 0.1; yy += 0.42) {
        for (const side of ['front', 'back']) onFace(m, side, hd, -hw, hw, yy, yy + 0.04, course, 0.01);
        for (const side of ['left', 'right']) onFace(m, side, hw, -hd, hd, yy, yy + 0.04, course, 0.01);
      }
      if (detail > 0) {
        for (let k = 0; k < 6; k++) {
          const yy = wall0 + k * (wallH / 6), big = k % 2 ? 0.5 : 0.34;
          for (const sx of [-1, 1]) for (const sz of [-1, 1]) {
            m.box(sx * (hw - big / 2 + 0.04), yy, sz * (hd - (0.84 - big) / 2 + 0.04), big + 0.08, wallH / 6 - 0.03,
              0.92 - big, quoin);
          }
        }
      }
    } else if (walls === 'planks') {
      const board = U.shade(plank, 0.82), strap = U.shade(timber, 0.8);
      const boards = detail === 0 ? 6 : 12;
      for (let i = 0; i < boards; i++) {
        const u0 = -hw + (i + 0.45) * (W / boards), u1 = u0 + 0.05;
        onFace(m, 'front', hd, u0, u1, wall0, eave, board, 0.01);
        onFace(m, 'back', hd, u0, u1, wall0, eave, board, 0.01);
        const v0 = -hd + (i + 0.45) * (D / boards);
        onFace(m, 'left', hw, v0, v0 + 0.05, wall0, eave, board, 0.01);
        onFace(m, 'right', hw, v0, v0 + 0.05, wall0, eave, board, 0.01);
      }
      for (const yy of [1.05, 2.45]) {
        for (const side of ['front', 'back']) onFace(m, side, hd, -hw, hw, yy, yy + 0.12, strap, 0.03);
        for (const side of ['left', 'right']) onFace(m, side, hw, -hd, hd, yy, yy + 0.12, strap, 0.03);
      }
    } else if (detail > 0) {
      // The timber frame: corner posts, the plate and a rail all round, braces on the front.
      for (const sx of [-1, 1]) for (const sz of [-1, 1]) m.box(sx * (hw - 0.05), wall0, sz * (hd - 0.05), 0.2, wallH, 0.2, timber);
      for (const yy of [wall0, 1.55, eave - 0.16]) {
        for (const side of ['front', 'back']) onFace(m, side, hd, -hw, hw, yy, yy + 0.16, timber, 0.03);
        for (const side of ['left', 'right']) onFace(m, side, hw, -hd, hd, yy, yy + 0.16, timber, 0.03);
      }
      const e = hd + 0.03;
      for (const sx of [-1, 1]) {
        m.quad(sx * (hw - 0.1), 1.71, e, sx * (hw - 0.26), 1.71, e, sx * (hw - 0.75), eave - 0.16, e,
          sx * (hw - 0.59), eave - 0.16, e, timber, 0, 1.5, 0);
      }
    }

    // The roof, its ridge, the gables with their boards.
    const over = 0.45, slope = (ridge - eave) / hd, y0 = eave - over * slope;
    roofOf(m, hw + 0.3, hd + over, y0, ridge, detail === 0 ? 2 : 4, roof, U.shade(roof[0], 0.5));
    m.box(0, ridge - 0.06, 0, W + 0.7, 0.16, 0.24, U.shade(roof[1] !== undefined ? roof[1] : roof[0], 0.8));
    for (const sx of [hw, -hw]) gable(m, sx, hd, eave, ridge - 0.02, walls === 'logs' ? log : face);
    if (detail > 0) {
      for (const sx of [hw + 0.31, -hw - 0.31]) {
        for (const sz of [1, -1]) {
          m.quad(sx, y0 - 0.12, sz * (hd + over), sx, y0 + 0.04, sz * (hd + over), sx, ridge + 0.04, 0, sx, ridge - 0.12, 0,
            timber, 0, y0, 0);
        }
      }
    }

    // The door of three planks with its lintel, handle and step, two windows beside it.
    const slots = [-1.45, 0, 1.45], dx = slots[doorAt + 1] !== undefined ? slots[doorAt + 1] : 0;
    const fz = hd + 0.02;
    for (let i = 0; i < 3; i++) {
      m.box(dx + (i - 1) * 0.32, wall0, fz, 0.31, 1.95, 0.05, i % 2 ? U.shade(door, 0.88) : door);
    }
    m.box(dx, wall0 + 1.95, fz, 1.2, 0.16, 0.12, timber);
    m.box(dx + 0.33, 1.45, fz + 0.04, 0.06, 0.06, 0.05, 0x1a1a1c);
    if (!stilts) m.box(dx, -0.1, hd + 0.35, 1.3, 0.55, 0.6, U.shade(stone, 1.15));
    const windowAt = (side, u) => {
      const v0 = 1.35, v1 = 2.25, w = 0.4;
      ownLightOr(m, glow, light, (g, col) => onFace(g, side, side === 'front' || side === 'back' ? hd : hw,
        u - w, u + w, v0, v1, col, 0.02));
      onFace(m, side, side === 'front' || side === 'back' ? hd : hw, u - 0.03, u + 0.03, v0, v1, timber, 0.04);
      onFace(m, side, side === 'front' || side === 'back' ? hd : hw, u - w, u + w, 1.77, 1.83, timber, 0.04);
      onFace(m, side, side === 'front' || side === 'back' ? hd : hw, u - w - 0.08, u + w + 0.08, v0 - 0.1, v0, U.shade(stone, 1.2), 0.07);
      return [v0, v1, w];
    };
    for (const u of slots) {
      if (u === dx) continue;
      const [v0, v1, w] = windowAt('front', u);
      if (detail > 0) {
        for (const e of [-1, 1]) onFace(m, 'front', hd, u + e * (w + 0.02), u + e * (w + 0.4), v0, v1, shutter, 0.05);
      }
      if (detail === 2) {
        m.box(u, v0 - 0.32, fz + 0.14, 2 * w + 0.1, 0.2, 0.24, U.shade(timber, 1.3));
        for (let i = 0; i < 4; i++) {
          m.box(u - w + 0.1 + i * ((2 * w - 0.2) / 3), v0 - 0.12, fz + 0.14, 0.12, 0.12, 0.12,
            [0xd84a6a, 0xe8c84a, 0xd86a9a, 0xf2efe8][(i + Math.floor(rnd() * 4)) % 4]);
        }
      }
    }
    for (const side of ['left', 'right']) windowAt(side, 0);
    if (detail === 2) {
      const lx = dx + (dx >= 0 ? -0.85 : 0.85);
      m.box(lx, 2.2, fz + 0.12, 0.05, 0.25, 0.2, timber);
      ownLight(m, glow, (g) => g.box(lx, 1.95, fz + 0.2, 0.16, 0.24, 0.16, light));
    }

    // The stone chimney up the back slope, away from the door's side, its top 0.8 over the ridge.
    const cx = doorAt > 0 ? -1.35 : 1.35, top = ridge + 0.8;
    m.box(cx, eave - 0.2, -0.75, 0.55, top - eave + 0.2, 0.55, stone, U.shade(stone, 0.6));
    m.box(cx, top - 0.12, -0.75, 0.68, 0.12, 0.68, U.shade(stone, 0.85));
    return placed(m.t, cx, top, -0.75);
  }

  // A window pane: lit into glow, or light-coloured in the mesh when there is no glow mesh.
  function ownLightOr(m, glow, light, build) {
    if (glow) ownLight(m, glow, (g) => build(g, light));
    else build(m, U.mix(light, 0xffffff, 0.25));
  }

  // A city building, w wide, d deep, h high, its front to +z.
  function tower(m, glow, x, y, z, yaw, w, d, h, o) {
    o = o || NO_OPTIONS;
    const rnd = U.rand(pick(o.seed, 1) * 7919 + 13), detail = detailOf(o.detail, 1), kind = o.kind || 'block';
    const wall = pick(o.wall, 0x2a2c34), trim = pick(o.trim, U.shade(wall, 0.7)), glass = pick(o.glass, 0x0e1016);
    const lit = o.lit || [0xffd9a0, 0xffe9c8, 0xbfe6ff], sign = o.sign || 0, floor = pick(o.floor, 3.4);
    const foot = pick(o.foot, 1), shop = pick(o.shop, rnd() < 0.6);
    const storeys = Math.max(1, Math.floor((h - 1.2) / floor));
    const litCol = () => lit[Math.floor(rnd() * lit.length) % lit.length];
    m.room(1600);
    m.at(x, y, z, yaw, 1);
    const glowAt = (build) => ownLight(m, glow, build);

    // Windows of the storeys from..to (counted from 0) of a block w2 × d2 (halves) between y0 and y1.
    const facades = (hw, hd, from, to, y1) => {
      for (const [side, half, depth] of [['front', hw, hd], ['back', hw, hd], ['right', hd, hw], ['left', hd, hw]]) {
        if (detail === 0) {
          const bands = 2 + Math.floor(rnd() * 2);
          for (let b = 0; b < bands; b++) {
            const st = from + Math.floor(rnd() * Math.max(1, to - from)), v0 = st * floor + 1.1;
            if (v0 + 1.3 > y1) continue;
            const a = -half * (0.2 + 0.6 * rnd()), span = half * (0.3 + 0.6 * rnd());
            glowAt((g) => onFace(g, side, depth, a, Math.min(half - 0.3, a + span), v0, v0 + 1.3, litCol(), 0.03));
          }
          continue;
        }
        for (let st = from; st < to; st++) {
          const v0 = st * floor + 1.0, v1 = v0 + floor * 0.5;
          if (v1 > y1 - 0.3) break;
          onFace(m, side, depth, -half + 0.4, half - 0.4, v0 - 0.25, v0 - 0.1, trim, 0.03);
          if (detail === 2 && st < 2) {
            const count = Math.max(1, Math.floor((2 * half - 0.8) / 2.2)), step = (2 * half - 0.8) / count;
            for (let i = 0; i < count; i++) {
              const u0 = -half + 0.4 + i * step + 0.3, u1 = u0 + step - 0.6;
              if (rnd() < 0.35) glowAt((g) => onFace(g, side, depth, u0, u1, v0, v1, litCol(), 0.03));
              else onFace(m, side, depth, u0, u1, v0, v1, glass, 0.02);
            }
            continue;
          }
          onFace(m, side, depth, -half + 0.4, half - 0.4, v0, v1, glass, 0.02);
          const pieces = Math.floor(rnd() * 3);
          for (let i = 0; i < pieces; i++) {
            const u0 = -half + 0.4 + rnd() * (2 * half - 2.4), u1 = u0 + 0.8 + rnd() * 1.6;
            glowAt((g) => onFace(g, side, depth, u0, Math.min(half - 0.4, u1), v0 + 0.05, v1 - 0.05, litCol(), 0.03));
          }
        }
      }
    };

    if (kind === 'shed') {
      const wallTop = 0.72 * h;
      m.box(0, -foot, 0, w, wallTop + foot, d, wall, trim);
      roofOf(m, w / 2 + 0.2, d / 2 + 0.2, wallTop - 0.1, h, detail === 0 ? 1 : 2, [trim, U.shade(trim, 0.9)], U.shade(trim, 0.5));
      for (const sx of [w / 2, -w / 2]) gable(m, sx, d / 2, wallTop, h - 0.05, wall);
      const dw = Math.min(w * 0.4, 8), dh = Math.min(wallTop * 0.75, 5);
      // The big door stands off the middle by the seed.
      const du = (rnd() - 0.5) * Math.max(0, w / 2 - dw / 2 - 1);
      m.at(x, y, z, yaw, 1);
      m.t[9] += m.t[0] * du; m.t[10] += m.t[1] * du; m.t[11] += m.t[2] * du;
      onFace(m, 'front', d / 2, -dw / 2, dw / 2, 0, dh, U.shade(trim, 1.3), 0.03);
      if (detail > 0) {
        for (let i = 1; i < 6; i++) onFace(m, 'front', d / 2, -dw / 2, dw / 2, (i * dh) / 6, (i * dh) / 6 + 0.06, trim, 0.05);
      }
      glowAt((g) => g.box(0, dh + 0.3, d / 2 + 0.3, 0.6, 0.25, 0.4, lit[0]));
      m.box(0, dh + 0.55, d / 2 + 0.25, 0.1, 0.1, 0.5, trim);
      if (sign) glowAt((g) => onFace(g, 'front', d / 2, -dw / 2, dw / 2, dh + 0.9, Math.min(wallTop - 0.2, dh + 1.8), sign, 0.04));
      m.at(x, y, z, yaw, 1);
      const few = 1 + detail;
      for (let i = 0; i < few; i++) {
        const u = (rnd() - 0.5) * (d - 3);
        glowAt((g) => onFace(g, i % 2 ? 'left' : 'right', w / 2, u - 0.6, u + 0.6, 2, 3, litCol(), 0.03));
      }
      return m;
    }

    const hb = kind === 'tower' ? h * (0.72 + 0.12 * rnd()) : h;
    m.box(0, -foot, 0, w, hb + foot, d, wall, trim);
    const first = 1;
    facades(w / 2, d / 2, first, storeys, hb);
    if (kind === 'tower') {
      m.box(0, hb, 0, w * 0.62, h - hb, d * 0.62, wall, trim);
      m.box(0, hb, 0, w * 0.62 + 0.4, 0.3, d * 0.62 + 0.4, trim);
      const shift = Math.floor(hb / floor);
      const upper = (hw, hd) => {
        // The set-back part's storeys, counted from the set-back.
        const save = floor;
        for (const [side, half, depth] of [['front', hw, hd], ['back', hw, hd], ['right', hd, hw], ['left', hd, hw]]) {
          for (let st = shift; st < storeys; st++) {
            const v0 = st * save + 1.0, v1 = v0 + save * 0.5;
            if (v0 < hb + 0.5 || v1 > h - 0.3) continue;
            if (detail === 0) {
              if (rnd() < 0.2) glowAt((g) => onFace(g, side, depth, -half * 0.6, half * 0.3, v0, v1, litCol(), 0.03));
              continue;
            }
            onFace(m, side, depth, -half + 0.4, half - 0.4, v0, v1, glass, 0.02);
            if (rnd() < 0.45) {
              const u0 = -half + 0.4 + rnd() * (2 * half - 2.4);
              glowAt((g) => onFace(g, side, depth, u0, Math.min(half - 0.4, u0 + 1.6), v0 + 0.05, v1 - 0.05, litCol(), 0.03));
            }
          }
        }
      };
      upper(w * 0.31, d * 0.31);
    }
    // The shop front and its sign.
    const sw = w * 0.8;
    if (shop) glowAt((g) => onFace(g, 'front', d / 2, -sw / 2, sw / 2, 0.2, 2.6, lit[0], 0.03));
    else onFace(m, 'front', d / 2, -sw / 2, sw / 2, 0.2, 2.6, glass, 0.02);
    onFace(m, 'front', d / 2, -sw / 2 - 0.2, sw / 2 + 0.2, 2.6, 2.85, trim, 0.05);
    if (sign) glowAt((g) => onFace(g, 'front', d / 2, -sw / 3, sw / 3, 2.9, 3.3, sign, 0.06));
    if (h > 44) {
      const top = kind === 'tower' ? h : hb;
      m.box(0, top, 0, 0.3, 6, 0.3, trim);
      glowAt((g) => g.box(0, top + 6, 0, 0.5, 0.5, 0.5, 0xff3a3a));
    }
    return m;
  }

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

  // Far hills round the world, each a jittered 7-sided stack turned to face the middle.
  function hills(list, color) {
    const m = new Mesh(list.length * 7 * 5 * 3 + 3);
    m.jit = 0.08;
    for (const o of list) {
      const r = o.r, h = o.h;
      m.seed = pick(o.seed, 1);
      m.at(Math.sin(o.a) * o.d, 0, Math.cos(o.a) * o.d, o.a, 1);
      m.stack([[r, -2], [0.6 * r, 0.6 * h], [0.2 * r, h]], 7, [colourNumber(color), U.shade(color, 1.08)],
        U.shade(color, 1.15), 0.25);
    }
    m.jit = 0;
    m.at(0, 0, 0);
    return m;
  }

  // The same hills as the 2D sky draws them: n heights round the horizon, each an angle over it.
  function skyline(list, n) {
    n = n || 720;
    const out = new Float32Array(n);
    for (const o of list) {
      const half = Math.atan(o.r / o.d), top = Math.atan(o.h / o.d), seed = o.seed || 0;
      for (let i = 0; i < n; i++) {
        const t = U.wrap((i / n) * TAU - o.a) / half;
        if (t <= -1 || t >= 1) continue;
        const e = top * (1 - t * t) * (0.85 + 0.15 * Math.sin(0.7 * i + seed));
        if (e > out[i]) out[i] = e;
      }
    }
    return out;
  }

  // Where a height in the sky falls on the sky picture: 0 its top, 1 the horizon.
  function skyV(e) { return 1 - Math.sqrt(Math.max(0, e) / (Math.PI / 2)); }

  function rgba(c, a) {
    const v = hexRGB(c);
    return 'rgba(' + v[0] + ',' + v[1] + ',' + v[2] + ',' + a + ')';
  }

  // Values of a smoothed random table of k steps round a circle, at t in 0..1.
  function smoothTable(rnd, k) {
    const T = [];
    for (let i = 0; i < k; i++) T.push(rnd());
    return (t) => {
      const x = (((t % 1) + 1) % 1) * k, i = Math.floor(x), f = x - i, s = f * f * (3 - 2 * f);
      return T[i % k] + (T[(i + 1) % k] - T[i % k]) * s;
    };
  }

  // A sky painted once for the dome: a canvas whose rows map to heights by skyV.
  function sky(o) {
    o = o || NO_OPTIONS;
    const w = pick(o.w, 512), h = pick(o.h, 256), rnd = U.rand(pick(o.seed, 7));
    const top = pick(o.top, 0x1c3a6e), mid = pick(o.mid, 0x5a88c0), horizon = pick(o.horizon, 0xbcd4e6);
    const haze = pick(o.haze, horizon);
    const c = window.document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    const Y = (e) => skyV(e) * h, X = (az) => (((az / TAU) % 1) + 1) % 1 * w;

    const grad = g.createLinearGradient(0, 0, 0, h);
    grad.addColorStop(0, U.hex(top));
    grad.addColorStop(skyV(0.55), U.hex(U.mix(top, mid, 0.55)));
    grad.addColorStop(skyV(0.2), U.hex(mid));
    grad.addColorStop(skyV(0.045), U.hex(horizon));
    grad.addColorStop(1, U.hex(haze));
    g.fillStyle = grad;
    g.fillRect(0, 0, w, h);

    for (let i = 0, n = o.stars | 0; i < n; i++) {
      const r = rnd(), e = 0.12 + r * r * 1.3, x = Math.floor(rnd() * w), y = Math.floor(Y(e));
      const size = rnd() < 0.2 ? 2 : 1;
      g.fillStyle = 'rgba(226,234,255,' + (0.35 + 0.55 * rnd()).toFixed(3) + ')';
      g.fillRect(x, y, size, size);
    }

    const sun = o.sun;
    const barCol = sun && sun.bars ? (sun.bars === true ? horizon : sun.bars) : undefined;
    if (sun) {
      const sx = X(sun.az || 0), sy = Y(sun.el || 0), size = pick(sun.size, 0.1), halo = pick(sun.halo, 0.9);
      const glowCol = pick(sun.glow, pick(sun.col, 0xfff0c0));
      for (const [radius, a] of [[halo * h * 0.9, 0.35], [halo * h * 0.3, 0.55]]) {
        for (const dx of [0, -w, w]) {
          const x = sx + dx;
          if (x + radius < 0 || x - radius > w) continue;
          const rg = g.createRadialGradient(x, sy, 0, x, sy, radius);
          rg.addColorStop(0, rgba(glowCol, a));
          rg.addColorStop(1, rgba(glowCol, 0));
          g.fillStyle = rg;
          g.fillRect(x - radius, sy - radius, radius * 2, radius * 2);
        }
      }
    }

    const cl = o.clouds;
    if (cl && cl.n) {
      const lo = pick(cl.lo, 0.03), hi = pick(cl.hi, 0.7), len = pick(cl.len, 0.5), alpha = parseInt(cl.a || 'd0', 16) / 255;
      const col = pick(cl.col, 0xffffff), litCol = pick(cl.lit, col);
      for (let i = 0; i < cl.n; i++) {
        const r = rnd(), e = lo + (hi - lo) * r * r, az = rnd() * TAU;
        const low = 1 - (e - lo) / Math.max(1e-6, hi - lo);
        const cw = len * w * (0.12 + 0.2 * rnd()) * (0.5 + low), chh = Math.max(2, h * 0.03 * (1.2 - low * 0.6));
        const near = sun ? Math.max(0, Math.cos(az - (sun.az || 0))) : 0;
        const x0 = X(az), y0 = Y(e);
        for (let k = 0; k < 5; k++) {
          const f = (k - 2) / 2, ox = f * cw * 0.4, rx = cw * (0.32 - Math.abs(f) * 0.1), ry = chh * (1 - Math.abs(f) * 0.3);
          const end = sun ? near * Math.max(0, f * Math.sin((sun.az || 0) - az) > 0 ? 1 : 0.4) : 0;
          const shade = U.mix(col, litCol, Math.min(1, end));
          for (const dx of [0, -w, w]) {
            const x = x0 + ox + dx;
            if (x + rx < 0 || x - rx > w) continue;
            g.save();
            g.translate(x, y0);
            g.scale(1, ry / rx);
            const rg = g.createRadialGradient(0, 0, 0, 0, 0, rx);
            rg.addColorStop(0, rgba(shade, alpha));
            rg.addColorStop(1, rgba(shade, 0));
            g.fillStyle = rg;
            g.fillRect(-rx, -rx, rx * 2, rx * 2);
            g.restore();
          }
        }
      }
    }

    if (sun) {
      // The disc row by row, so it is round on the dome.
      const el = sun.el || 0, size = pick(sun.size, 0.1), col = pick(sun.col, 0xfff4d8), low = pick(sun.low, col);
      const y0 = Math.floor(Y(el + size / 2)), y1 = Math.ceil(Y(el - size / 2)), sx = X(sun.az || 0);
      for (let y = y0; y <= y1; y++) {
        const e = (1 - (y + 0.5) / h) ** 2 * (Math.PI / 2), de = e - el;
        if (Math.abs(de) > size / 2) continue;
        const half = (Math.sqrt((size / 2) ** 2 - de * de) / Math.max(0.05, Math.cos(e))) / TAU * w;
        const down = (el + size / 2 - e) / size;
        let fill = U.mix(col, low, down);
        if (barCol !== undefined && down > 0.6 && Math.floor(down * 14) % 2 === 1) fill = barCol;
        g.fillStyle = U.hex(fill);
        for (const dx of [0, -w, w]) g.fillRect(sx - half + dx, y, half * 2, 1);
      }
    }

    for (const rg of o.ridges || []) {
      const rr = U.rand(pick(rg.seed, 1)), rough = pick(rg.rough, 0.5);
      const a = smoothTable(rr, 7), b = smoothTable(rr, 19), cc = smoothTable(rr, 53);
      g.fillStyle = U.hex(rg.col);
      for (let x = 0; x < w; x++) {
        const t = (x + 0.5) / w, n = 0.55 * a(t) + 0.3 * b(t) + 0.15 * cc(t);
        const e = rg.h * (1 - rough + rough * 2 * n), y = Y(Math.max(0, e));
        g.fillRect(x, y, 1, h - y);
      }
    }

    const hz = g.createLinearGradient(0, Y(0.05), 0, h);
    hz.addColorStop(0, rgba(haze, 0));
    hz.addColorStop(1, rgba(haze, parseInt(o.hazeA || 'e0', 16) / 255));
    g.fillStyle = hz;
    g.fillRect(0, Y(0.05), w, h - Y(0.05));

    // Faint specks over all of it, so long fades show no bands.
    const tile = window.document.createElement('canvas');
    tile.width = 64;
    tile.height = 64;
    const tg = tile.getContext('2d'), img = tg.createImageData(64, 64);
    for (let i = 0; i < 64 * 64; i++) {
      const v = rnd() < 0.5 ? 0 : 255;
      img.data[i * 4] = img.data[i * 4 + 1] = img.data[i * 4 + 2] = v;
      img.data[i * 4 + 3] = Math.floor(rnd() * 9);
    }
    tg.putImageData(img, 0, 0);
    for (let y = 0; y < h; y += 64) for (let x = 0; x < w; x += 64) g.drawImage(tile, x, y);
    return c;
  }

  // A jittered net of k × k points, one a cell, round the square.
  function netOf(rnd, k) {
    const P = new Float64Array(k * k * 2);
    for (let j = 0; j < k; j++) {
      for (let i = 0; i < k; i++) {
        P[(j * k + i) * 2] = i + 0.1 + 0.8 * rnd();
        P[(j * k + i) * 2 + 1] = j + 0.1 + 0.8 * rnd();
      }
    }
    return P;
  }

  // How bright a place is on the net's lines: 1 on the line between the two nearest points.
  function netLine(P, k, x, y, thin) {
    const ci = Math.floor(x), cj = Math.floor(y);
    let d1 = 1e9, d2 = 1e9;
    for (let dj = -1; dj <= 1; dj++) {
      for (let di = -1; di <= 1; di++) {
        const i = ci + di, j = cj + dj, wi = ((i % k) + k) % k, wj = ((j % k) + k) % k;
        const px0 = P[(wj * k + wi) * 2] + (i - wi), py = P[(wj * k + wi) * 2 + 1] + (j - wj);
        const d = Math.hypot(px0 - x, py - y);
        if (d < d1) { d2 = d1; d1 = d; } else if (d < d2) d2 = d;
      }
    }
    const e = (d2 - d1) / thin;
    return e >= 1 ? 0 : (1 - e) * (1 - e);
  }

  // The ripple picture for the water sheet, the same at every edge.
  function ripples(n, seed) {
    n = n || 128;
    const rnd = U.rand(pick(seed, 5));
    const A = netOf(rnd, 7), B = netOf(rnd, 5), s4 = [], s8 = [];
    for (let i = 0; i < 16; i++) s4.push(rnd());
    for (let i = 0; i < 64; i++) s8.push(rnd());
    const swell = (T, k, x, y) => {
      const fx = x * k, fy = y * k, i = Math.floor(fx), j = Math.floor(fy), u = fx - i, v = fy - j;
      const su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v), at = (a, b) => T[(b % k) * k + (a % k)];
      const top = at(i, j) + (at(i + 1, j) - at(i, j)) * su, bot = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * su;
      return top + (bot - top) * sv;
    };
    const bytes = new Uint8Array(n * n * 4);
    for (let y = 0; y < n; y++) {
      for (let x = 0; x < n; x++) {
        const u = (x + 0.5) / n, v = (y + 0.5) / n, o = (y * n + x) * 4;
        bytes[o] = Math.round(netLine(A, 7, u * 7, v * 7, 0.2) * 255);
        bytes[o + 1] = Math.round(netLine(B, 5, v * 5, u * 5, 0.16) * 255);
        bytes[o + 2] = Math.round((0.65 * swell(s4, 4, u, v) + 0.35 * swell(s8, 8, u, v)) * 255);
        bytes[o + 3] = 255;
      }
    }
    return { data: [bytes, n, n], repeat: true, mip: true };
  }

  // A soft round spot for 2D: a radial gradient from the colour to nothing, as a sprite.
  function blob(w, h, col) {
    const c = window.document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d'), r = w / 2;
    g.save();
    g.translate(w / 2, h / 2);
    g.scale(1, h / w);
    const rg = g.createRadialGradient(0, 0, 0, 0, 0, r);
    rg.addColorStop(0, rgba(col, 1));
    rg.addColorStop(1, rgba(col, 0));
    g.fillStyle = rg;
    g.fillRect(-r, -r, 2 * r, 2 * r);
    g.restore();
    return { c: c, ax: w / 2, ay: h / 2, ppu: 1 };
  }

  const Kit = {
    palm: palm, pine: pine, tree: tree, TREES: TREES, rock: rock, columns: columns, hut: hut, house: house,
    lighthouse: lighthouse, buoy: buoy, barrel: barrel, crate: crate, woodpile: woodpile, bench: seat, tower: tower,
    lamp: lamp, car: car, strip: strip, shadow: shadow, lay: lay, cast: cast, hills: hills, skyline: skyline,
    dome: domeMesh, skyV: skyV, sky: sky, ripples: ripples, blob: blob,
  };

  // ---------------------------------------------------------------------------------------------
  // Paths, chunked worlds and land.

  // A smooth line through points, sampled at a fixed step: where things race, patrol, ride or fly.
  class Path {
    constructor(points, o) {
      o = o || NO_OPTIONS;
      const step = pick(o.step, 2), closed = o.closed !== false, n = points.length;
      this.closed = closed;
      const P = (i) => points[closed ? ((i % n) + n) % n : Math.max(0, Math.min(n - 1, i))];
      const xs = [], zs = [], knots = [];
      const segs = closed ? n : n - 1;
      for (let i = 0; i < segs; i++) {
        const a = P(i - 1), b = P(i), c = P(i + 1), d = P(i + 2);
        const k = Math.max(4, Math.ceil(Math.hypot(c[0] - b[0], c[1] - b[1]) / step));
        knots.push(xs.length);
        for (let j = 0; j < k; j++) {
          const t = j / k, t2 = t * t, t3 = t2 * t;
          const cr = (A, B, C, D) => 0.5 * (2 * B + (-A + C) * t + (2 * A - 5 * B + 4 * C - D) * t2 + (-A + 3 * B - 3 * C + D) * t3);
          xs.push(cr(a[0], b[0], c[0], d[0]));
          zs.push(cr(a[1], b[1], c[1], d[1]));
        }
      }
      if (!closed && n) {
        knots.push(xs.length);
        xs.push(points[n - 1][0]);
        zs.push(points[n - 1][1]);
      }
      const N = xs.length;
      this.n = N;
      this.x = new Float32Array(xs);
      this.z = new Float32Array(zs);
      this.knots = knots;
      this.s = new Float64Array(N + 1);
      for (let i = 1; i <= N; i++) {
        const j = i === N ? (closed ? 0 : N - 1) : i;
        this.s[i] = this.s[i - 1] + Math.hypot(this.x[j] - this.x[i - 1], this.z[j] - this.z[i - 1]);
      }
      this.len = this.s[N];
      this.tx = new Float32Array(N);
      this.tz = new Float32Array(N);
      const idx = (i) => (closed ? ((i % N) + N) % N : Math.max(0, Math.min(N - 1, i)));
      for (let i = 0; i < N; i++) {
        const a = idx(i - 1), b = idx(i + 1);
        let dx = this.x[b] - this.x[a], dz = this.z[b] - this.z[a];
        const l = Math.hypot(dx, dz) || 1;
        this.tx[i] = dx / l;
        this.tz[i] = dz / l;
      }
      this.curve = new Float32Array(N);
      for (let i = 0; i < N; i++) {
        let sum = 0;
        for (let k = 0; k < 12; k++) {
          const p = i + k, q = p + 1;
          if (!closed && q >= N) break;
          const a = idx(p), b = idx(q);
          sum += Math.abs(U.wrap(Math.atan2(this.tx[b], this.tz[b]) - Math.atan2(this.tx[a], this.tz[a])));
        }
        this.curve[i] = sum;
      }
      this.dist = 0;
    }

    // out = [x, z, tx, tz, sample] at distance s along.
    at(s, out) {
      out = out || [0, 0, 0, 0, 0];
      const N = this.n, len = this.len;
      if (!N) { out[0] = out[1] = out[2] = out[3] = out[4] = 0; return out; }
      if (this.closed) s = len > 0 ? s - Math.floor(s / len) * len : 0;
      else s = s < 0 ? 0 : s > len ? len : s;
      let lo = 0, hi = N - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (this.s[mid] <= s) lo = mid; else hi = mid - 1;
      }
      const i = lo, j = i + 1 >= N ? (this.closed ? 0 : i) : i + 1;
      const span = this.s[i + 1] - this.s[i], f = span > 0 ? Math.min(1, (s - this.s[i]) / span) : 0;
      out[0] = this.x[i] + (this.x[j] - this.x[i]) * f;
      out[1] = this.z[i] + (this.z[j] - this.z[i]) * f;
      let tx = this.tx[i] + (this.tx[j] - this.tx[i]) * f, tz = this.tz[i] + (this.tz[j] - this.tz[i]) * f;
      const l = Math.hypot(tx, tz) || 1;
      out[2] = tx / l;
      out[3] = tz / l;
      out[4] = i;
      return out;
    }

    side(s, off, out) {
      out = this.at(s, out);
      const x = out[0], z = out[1];
      out[0] = x - out[3] * off;
      out[1] = z + out[2] * off;
      return out;
    }

    near(x, z, hint, win) {
      const N = this.n;
      let best = 0, bd = Infinity;
      const look = (i) => {
        const d = (this.x[i] - x) * (this.x[i] - x) + (this.z[i] - z) * (this.z[i] - z);
        if (d < bd) { bd = d; best = i; }
      };
      if (hint === undefined || hint === null || !(hint >= 0)) {
        for (let i = 0; i < N; i++) look(i);
      } else {
        const w = pick(win, 40);
        for (let k = -w; k <= w; k++) {
          let i = (hint | 0) + k;
          if (this.closed) i = ((i % N) + N) % N;
          else if (i < 0 || i >= N) continue;
          look(i);
        }
      }
      this.dist = Math.sqrt(bd);
      return best;
    }

    delta(from, to) {
      let d = this.s[to] - this.s[from];
      if (this.closed) {
        if (d > this.len / 2) d -= this.len;
        else if (d < -this.len / 2) d += this.len;
      }
      return d;
    }

    bounds(pad) {
      pad = pad || 0;
      let x0 = Infinity, z0 = Infinity, x1 = -Infinity, z1 = -Infinity;
      for (let i = 0; i < this.n; i++) {
        x0 = Math.min(x0, this.x[i]); x1 = Math.max(x1, this.x[i]);
        z0 = Math.min(z0, this.z[i]); z1 = Math.max(z1, this.z[i]);
      }
      return [x0 - pad, z0 - pad, x1 + pad, z1 + pad];
    }
  }

  // Nearest first, by insertion sort: the order hardly changes from frame to frame.
  function sortNear(list) {
    for (let i = 1; i < list.length; i++) {
      const e = list[i];
      let j = i - 1;
      while (j >= 0 && list[j].d > e.d) { list[j + 1] = list[j]; j--; }
      list[j + 1] = e;
    }
  }

  const LAYER_ROOM = { base: 512, detail: 256, glow: 64 };

  // A world's still things in square chunks: one mesh a chunk for each layer, culled and drawn
  // nearest first.
  class Chunks {
    constructor(size, cell) {
      this.size = size;
      this.cell = cell || 128;
      this.nc = Math.max(1, Math.ceil(size / this.cell));
      this.half = size / 2;
      this.cells = new Array(this.nc * this.nc).fill(null);
      this.list = [];
      this.order = [];
      this.baked = false;
      this.g3 = null;
    }

    mesh(x, z, layer) {
      layer = layer || 'base';
      const room = LAYER_ROOM[layer];
      if (!room) throw new Error('no chunk layer ' + JSON.stringify(String(layer)));
      const k = (v) => Math.max(0, Math.min(this.nc - 1, Math.floor((v + this.half) / this.cell)));
      const i = k(x) + k(z) * this.nc;
      const c = this.cells[i] || (this.cells[i] = { base: null, detail: null, glow: null });
      return c[layer] || (c[layer] = new Mesh(room));
    }

    each(fn) {
      for (let i = 0; i < this.cells.length; i++) {
        const c = this.cells[i];
        if (c) fn(c, i % this.nc, Math.floor(i / this.nc));
      }
    }

    upload(g3, bake) {
      this.free();
      this.g3 = g3;
      this.baked = !!bake;
      for (const c of this.cells) {
        if (!c) continue;
        if (bake) {
          const o = { shade: bake.shade, sky: bake.sky };
          if (c.base) c.base.light(bake.light, o);
          if (c.detail) c.detail.light(bake.light, o);
          if (c.glow && c.glow.n) {
            if (!c.base) c.base = new Mesh(c.glow.n + 3);
            c.base.add(c.glow, true);
            c.base.lit = c.base.n;
          }
        }
        const e = { base: null, detail: null, glow: null, x: 0, y: 0, z: 0, r: 0, d: 0 };
        let x0 = Infinity, y0 = Infinity, z0 = Infinity, x1 = -Infinity, y1 = -Infinity, z1 = -Infinity;
        for (const layer of bake ? ['base', 'detail'] : ['base', 'detail', 'glow']) {
          const m = c[layer];
          if (!m || !m.n) continue;
          e[layer] = g3.upload(m);
          const b = m.bounds();
          x0 = Math.min(x0, b[0] - b[3]); x1 = Math.max(x1, b[0] + b[3]);
          y0 = Math.min(y0, b[1] - b[3]); y1 = Math.max(y1, b[1] + b[3]);
          z0 = Math.min(z0, b[2] - b[3]); z1 = Math.max(z1, b[2] + b[3]);
        }
        if (!e.base && !e.detail && !e.glow) continue;
        e.x = (x0 + x1) / 2; e.y = (y0 + y1) / 2; e.z = (z0 + z1) / 2;
        e.r = Math.hypot(x1 - x0, y1 - y0, z1 - z0) / 2 + 4;
        this.list.push(e);
      }
    }

    draw(g3, ex, ez, far, detailK) {
      const order = this.order, dk = far * pick(detailK, 1);
      order.length = 0;
      for (const e of this.list) {
        e.d = Math.hypot(e.x - ex, e.z - ez) - e.r;
        if (e.d < far && g3.sees(e.x, e.y, e.z, e.r)) order.push(e);
      }
      sortNear(order);
      for (const e of order) {
        if (this.baked) {
          if (e.base) g3.still(e.base);
          if (e.detail && e.d < dk) g3.still(e.detail);
        } else {
          if (e.base) g3.lit(e.base, null);
          if (e.detail && e.d < dk) g3.lit(e.detail, null);
          if (e.glow) g3.lit(e.glow, null, 1, 1, 1, 1);
        }
      }
      return order.length;
    }

    free() {
      if (this.g3) {
        for (const e of this.list) {
          this.g3.free(e.base);
          this.g3.free(e.detail);
          this.g3.free(e.glow);
        }
      }
      this.list.length = 0;
      this.order.length = 0;
    }
  }

  // Chunk indexes run from -2048 to 2047 each way; past them is outside the world, so that two
  // chunks never share a key.
  const STREAM_SPAN = 2048;

  // A world too big to hold at once: chunks are made as the eye comes near, a step a frame, in two
  // meshes shared by all of them, and given back as it leaves.
  class Stream {
    constructor(o) {
      this.o = o || {};
      this.cell = pick(this.o.cell, 32);
      this.near = pick(this.o.near, 2);
      this.keep = pick(this.o.keep, 1);
      this.map = new Map();
      this.list = [];
      this.order = [];
      this.job = null;
      this.base = new Mesh(4096);
      this.glow = new Mesh(512);
      this.cx = NaN;
      this.cz = NaN;
      this.made = 0;
      this.steps = 0;
      this.dirty = [];
      this.more = true;
      this.g3 = null;
    }

    key(ix, iz) { return (iz + STREAM_SPAN) * 4096 + ix + STREAM_SPAN; }

    inside(ix, iz) { return ix >= -STREAM_SPAN && ix < STREAM_SPAN && iz >= -STREAM_SPAN && iz < STREAM_SPAN; }

    update(g3, x, z) {
      this.g3 = g3;
      const cx = Math.floor(x / this.cell), cz = Math.floor(z / this.cell);
      const moved = cx !== this.cx || cz !== this.cz;
      this.cx = cx;
      this.cz = cz;
      if (!this.job && (moved || this.dirty.length || this.more)) {
        this.job = this.next();
        this.more = !!this.job;
      }
      if (this.job) this.work(g3, false);
      if (moved) this.prune();
    }

    // A chunk comes into being: open to the game, or blank (done at once) where the world has none.
    make(ix, iz) {
      const c = { ix: ix, iz: iz, x0: ix * this.cell, z0: iz * this.cell, x1: (ix + 1) * this.cell, z1: (iz + 1) * this.cell,
        h: null, state: 0, step: 0, d: 0, x: 0, y: 0, z: 0, r: 0, data: null, again: false, blank: false };
      if (this.o.has && !this.o.has(ix, iz)) {
        c.blank = true;
        c.state = 4;
      } else if (this.o.open) {
        this.o.open(c);
      }
      this.map.set(this.key(ix, iz), c);
      this.list.push(c);
      return c;
    }

    next() {
      while (this.dirty.length) {
        const c = this.dirty.shift();
        if (this.map.get(this.key(c.ix, c.iz)) === c) {
          c.state = 0;
          c.step = 0;
          return c;
        }
      }
      const R = this.near;
      for (;;) {
        let best = null, bx = 0, bz = 0, bd = Infinity;
        for (let dz = -R; dz <= R; dz++) {
          for (let dx = -R; dx <= R; dx++) {
            const ix = this.cx + dx, iz = this.cz + dz, d = dx * dx + dz * dz;
            if (d >= bd || !this.inside(ix, iz)) continue;
            const c = this.map.get(this.key(ix, iz));
            if (c && c.state === 4) continue;
            best = c || null; bx = ix; bz = iz; bd = d;
          }
        }
        if (bd === Infinity) return null;
        const c = best || this.make(bx, bz);
        if (c.state !== 4) return c;
      }
    }

    work(g3, all) {
      const c = this.job, o = this.o;
      if (!c) return;
      this.steps++;
      if (c.state === 0) {
        this.base.reset();
        this.glow.reset();
        c.state = 1;
        c.step = 0;
      } else if (c.state === 1) {
        if (o.build(c, this.base, this.glow, c.step++)) c.state = 2;
      } else if (c.state === 2) {
        const m = this.base;
        if (o.light && m.lit < m.n) {
          const n = m.n;
          if (!all) m.n = Math.min(n, m.lit + pick(o.verts, 1600));
          m.light(o.light, { shade: o.shade, sky: o.sky });
          m.n = n;
        }
        if (!o.light || m.lit >= m.n) {
          if (this.glow.n) m.add(this.glow, true);
          m.lit = m.n;
          c.state = 3;
        }
      } else if (c.state === 3) {
        // The old mesh goes only now, so a chunk built again shows it until the new one is up.
        const old = c.h;
        c.h = this.base.n ? g3.upload(this.base) : null;
        if (old) g3.free(old);
        if (c.h) { c.x = c.h.x; c.y = c.h.y; c.z = c.h.z; c.r = c.h.r + 2; }
        c.state = 4;
        c.again = false;
        this.made++;
        this.job = null;
        this.more = true;
      }
    }

    fill(g3, x, z) {
      this.g3 = g3;
      this.cx = Math.floor(x / this.cell);
      this.cz = Math.floor(z / this.cell);
      for (let made = 0; made < 400; made++) {
        if (!this.job) this.job = this.next();
        if (!this.job) break;
        while (this.job) this.work(g3, true);
      }
      this.more = true;
      this.prune();
    }

    pending(ix, iz) {
      if (this.dirty.length) return true;
      const cx = ix === undefined ? this.cx : ix, cz = iz === undefined ? this.cz : iz, R = this.near;
      for (let dz = -R; dz <= R; dz++) {
        for (let dx = -R; dx <= R; dx++) {
          if (!this.inside(cx + dx, cz + dz)) continue;
          const c = this.map.get(this.key(cx + dx, cz + dz));
          if (!c || c.state !== 4) return true;
        }
      }
      return false;
    }

    remake(x, z) {
      const c = this.at(x, z);
      if (!c || c.blank || c.again) return;
      c.again = true;
      this.dirty.push(c);
    }

    at(x, z) {
      const ix = Math.floor(x / this.cell), iz = Math.floor(z / this.cell);
      if (!this.inside(ix, iz)) return null;
      return this.map.get(this.key(ix, iz)) || null;
    }

    draw(g3, x, z, far) {
      const order = this.order;
      order.length = 0;
      for (const c of this.list) {
        if (!c.h) continue;
        c.d = Math.hypot(c.x - x, c.z - z) - c.r;
        if (c.d < far && g3.sees(c.x, c.y, c.z, c.r)) order.push(c);
      }
      sortNear(order);
      for (const c of order) g3.still(c.h);
      return order.length;
    }

    // Gives chunks further than near + keep from the eye's back.
    prune() {
      const R = this.near + this.keep;
      for (let i = this.list.length - 1; i >= 0; i--) {
        const c = this.list[i];
        if (Math.abs(c.ix - this.cx) <= R && Math.abs(c.iz - this.cz) <= R) continue;
        this.drop(c);
        this.list.splice(i, 1);
      }
    }

    drop(c) {
      if (c.h && this.g3) this.g3.free(c.h);
      c.h = null;
      this.map.delete(this.key(c.ix, c.iz));
      if (this.job === c) this.job = null;
      const d = this.dirty.indexOf(c);
      if (d >= 0) this.dirty.splice(d, 1);
      if (!c.blank && this.o.close) this.o.close(c);
    }

    unload() {
      for (const c of this.list) {
        if (c.h && this.g3) this.g3.free(c.h);
        c.h = null;
        if (!c.blank) c.state = 0;
        c.again = false;
      }
      this.dirty.length = 0;
      this.job = null;
      this.more = true;
    }

    free() {
      for (const c of this.list) this.drop(c);
      this.list.length = 0;
      this.map.clear();
      this.job = null;
      this.more = true;
    }
  }

  // A cell's two triangles as corner offsets [di, dj] x 3: split from its first corner to the far
  // one, or across the other way.
  const CELL_MAIN = Object.freeze([0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1]);
  const CELL_CROSS = Object.freeze([0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1]);
  const WOUND_AS_IS = Object.freeze([0, 1, 2]);
  const WOUND_SWAPPED = Object.freeze([0, 2, 1]);

  // The hash of a land corner as an unsigned fraction: two chunks that share a corner give it the
  // same light and colour.
  function cornerHash(i, j) {
    let a = Math.imul(i + 7919, 73856093) ^ Math.imul(j + 104729, 19349663);
    a = Math.imul(a ^ (a >>> 13), 0x5bd1e995);
    a ^= a >>> 15;
    return (a >>> 0) / 4294967296;
  }

  // Ground with a height at each corner of a square grid, from -half to +half in x and z.
  class Land {
    constructor(size, n, base) {
      this.size = size;
      this.n = n;
      this.N = n + 1;
      this.cell = size / n;
      this.half = size / 2;
      this.jit = 0.04;
      this.h = new Float32Array(this.N * this.N).fill(pick(base, -4));
      // Scratch for the triangles being made: corner indexes, corners, normals.
      this.tt = new Int32Array(12);
      this.tp = new Float64Array(9);
      this.tn = [0, 1, 0];
      this.tq = [0, 1, 0];
      this.sc = null;
    }

    fill(fn) {
      const N = this.N, h = this.h;
      for (let j = 0; j < N; j++) {
        for (let i = 0; i < N; i++) {
          h[j * N + i] = fn(-this.half + i * this.cell, -this.half + j * this.cell, h[j * N + i]);
        }
      }
      return this;
    }

    // A corner's height, clamped to the grid.
    H(i, j) {
      const n = this.n;
      i = i < 0 ? 0 : i > n ? n : i;
      j = j < 0 ? 0 : j > n ? n : j;
      return this.h[j * this.N + i];
    }

    cellOf(x) {
      const c = Math.floor((x + this.half) / this.cell);
      return c < 0 ? 0 : c >= this.n ? this.n - 1 : c;
    }

    at(x, z) {
      const n = this.n;
      let u = (x + this.half) / this.cell, v = (z + this.half) / this.cell;
      u = u < 0 ? 0 : u > n ? n : u;
      v = v < 0 ? 0 : v > n ? n : v;
      const i = Math.min(n - 1, Math.floor(u)), j = Math.min(n - 1, Math.floor(v)), fu = u - i, fv = v - j;
      const a = this.H(i, j), b = this.H(i + 1, j), c = this.H(i, j + 1), d = this.H(i + 1, j + 1);
      return (a + (b - a) * fu) * (1 - fv) + (c + (d - c) * fu) * fv;
    }

    slope(x, z, out) {
      out = out || [0, 0];
      const c = this.cell, k = c / 2;
      out[0] = (this.at(x + k, z) - this.at(x - k, z)) / c;
      out[1] = (this.at(x, z + k) - this.at(x, z - k)) / c;
      return out;
    }

    // Whether a cell is split from its first corner to the far one (else across the other way).
    mainDiagonal(i, j) {
      return Math.abs(this.H(i, j) - this.H(i + 1, j + 1)) <= Math.abs(this.H(i + 1, j) - this.H(i, j + 1));
    }

    on(x, z) {
      const n = this.n;
      let u = (x + this.half) / this.cell, v = (z + this.half) / this.cell;
      u = u < 0 ? 0 : u > n ? n : u;
      v = v < 0 ? 0 : v > n ? n : v;
      const i = Math.min(n - 1, Math.floor(u)), j = Math.min(n - 1, Math.floor(v)), fu = u - i, fv = v - j;
      const a = this.H(i, j), b = this.H(i + 1, j), c = this.H(i + 1, j + 1), d = this.H(i, j + 1);
      if (this.mainDiagonal(i, j)) {
        // Triangles (a, b, c) below the diagonal (fu >= fv) and (a, c, d) above it.
        return fu >= fv ? a + (b - a) * fu + (c - b) * fv : a + (c - d) * fu + (d - a) * fv;
      }
      // Triangles (a, b, d) with fu + fv <= 1 and (b, c, d).
      return fu + fv <= 1 ? a + (b - a) * fu + (d - a) * fv : c + (d - c) * (1 - fu) + (b - c) * (1 - fv);
    }

    // A corner's normal from its neighbours' heights.
    cornerNormal(i, j, out) {
      const c = this.cell;
      let nx = -(this.H(i + 1, j) - this.H(i - 1, j)) / (2 * c), nz = -(this.H(i, j + 1) - this.H(i, j - 1)) / (2 * c);
      const l = Math.hypot(nx, 1, nz);
      out[0] = nx / l; out[1] = 1 / l; out[2] = nz / l;
      return out;
    }

    norm(x, z, out) {
      out = out || [0, 1, 0];
      const n = this.n;
      let u = (x + this.half) / this.cell, v = (z + this.half) / this.cell;
      u = u < 0 ? 0 : u > n ? n : u;
      v = v < 0 ? 0 : v > n ? n : v;
      const i = Math.min(n - 1, Math.floor(u)), j = Math.min(n - 1, Math.floor(v)), fu = u - i, fv = v - j;
      const q = [0, 0, 0];
      let nx = 0, ny = 0, nz = 0;
      for (const [di, dj, w] of [[0, 0, (1 - fu) * (1 - fv)], [1, 0, fu * (1 - fv)], [0, 1, (1 - fu) * fv], [1, 1, fu * fv]]) {
        this.cornerNormal(i + di, j + dj, q);
        nx += q[0] * w; ny += q[1] * w; nz += q[2] * w;
      }
      const l = Math.hypot(nx, ny, nz) || 1;
      out[0] = nx / l; out[1] = ny / l; out[2] = nz / l;
      return out;
    }

    // The two triangles of cell (i, j) as corner indexes [i, j] x 3 each, into out (12 numbers).
    cellTris(i, j, out) {
      const t = this.mainDiagonal(i, j) ? CELL_MAIN : CELL_CROSS;
      for (let k = 0; k < 12; k++) out[k] = t[k] + (k % 2 ? j : i);
      return out;
    }

    corner(i, j, out, k) {
      out[k] = -this.half + i * this.cell;
      out[k + 1] = this.H(i, j);
      out[k + 2] = -this.half + j * this.cell;
    }

    // The triangle at t[o..o + 5]: its corners into p (9 numbers) and its flat normal, made to point
    // up, into nrm.
    triangle(t, o, p, nrm) {
      this.corner(t[o], t[o + 1], p, 0);
      this.corner(t[o + 2], t[o + 3], p, 3);
      this.corner(t[o + 4], t[o + 5], p, 6);
      const ux = p[3] - p[0], uy = p[4] - p[1], uz = p[5] - p[2], vx = p[6] - p[0], vy = p[7] - p[1], vz = p[8] - p[2];
      let nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      const l = Math.hypot(nx, ny, nz) || 1;
      if (ny < 0) { nx = -nx; ny = -ny; nz = -nz; }
      nrm[0] = nx / l; nrm[1] = ny / l; nrm[2] = nz / l;
    }

    each(col, water, under, fn) {
      under = pick(under, 2);
      const p = new Float64Array(9), nrm = [0, 1, 0], limit = water - under, t = this.tt;
      for (let j = 0; j < this.n; j++) {
        for (let i = 0; i < this.n; i++) {
          if (Math.max(this.H(i, j), this.H(i + 1, j), this.H(i, j + 1), this.H(i + 1, j + 1)) <= limit) continue;
          this.cellTris(i, j, t);
          for (let o = 0; o < 12; o += 6) {
            this.triangle(t, o, p, nrm);
            const c = col((p[1] + p[4] + p[7]) / 3, 1 - nrm[1], (p[0] + p[3] + p[6]) / 3, (p[2] + p[5] + p[8]) / 3);
            fn(p, c, nrm);
          }
        }
      }
    }

    // A flat-lit triangle into m, facing up, with the land's colour jitter.
    putFlat(m, p, c) {
      const jit = m.jit;
      m.jit = this.jit;
      m.tri(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], c,
        (p[0] + p[3] + p[6]) / 3, (p[1] + p[4] + p[7]) / 3 - 1, (p[2] + p[5] + p[8]) / 3);
      m.jit = jit;
    }

    part(m, i0, j0, i1, j1, col, o) {
      if (o && o.soft) return this.soft(m, i0, j0, i1, j1, col, o);
      const p = this.tp, nrm = this.tn, t = this.tt;
      m.room((i1 - i0) * (j1 - j0) * 6);
      m.at(0, 0, 0);
      for (let j = j0; j < j1; j++) {
        for (let i = i0; i < i1; i++) {
          this.cellTris(i, j, t);
          for (let o = 0; o < 12; o += 6) {
            this.triangle(t, o, p, nrm);
            this.putFlat(m, p, col((p[1] + p[4] + p[7]) / 3, 1 - nrm[1], (p[0] + p[3] + p[6]) / 3, (p[2] + p[5] + p[8]) / 3));
          }
        }
      }
      return m;
    }

    soft(m, i0, j0, i1, j1, col, o) {
      const so = o && typeof o.soft === 'object' ? o.soft : NO_OPTIONS;
      const steep = pick(so.steep, 0.5), jit = pick(so.jit, this.jit);
      const p = this.tp, nrm = this.tn, q = this.tq, t = this.tt;
      const across = i1 - i0 + 1, sc = this.softCorners(across * (j1 - j0 + 1)), stamp = sc.stamp;
      const cn = sc.normal, rgb = sc.rgb, glow = sc.glow, seen = sc.seen;
      m.room((i1 - i0) * (j1 - j0) * 6);
      for (let j = j0; j < j1; j++) {
        for (let i = i0; i < i1; i++) {
          this.cellTris(i, j, t);
          for (let o = 0; o < 12; o += 6) {
            this.triangle(t, o, p, nrm);
            const cliff = 1 - Math.abs(nrm[1]) > steep;
            // Wound to face up.
            const order = (p[5] - p[2]) * (p[6] - p[0]) - (p[3] - p[0]) * (p[8] - p[2]) < 0 ? WOUND_SWAPPED : WOUND_AS_IS;
            for (let w = 0; w < 3; w++) {
              const k = order[w], ci = t[o + k * 2], cj = t[o + k * 2 + 1];
              const x = p[k * 3], y = p[k * 3 + 1], z = p[k * 3 + 2];
              // A corner is shared by up to six triangles: its normal, colour and spare byte are
              // worked out the first time it comes.
              const s = (cj - j0) * across + ci - i0, s3 = s * 3;
              if (seen[s] !== stamp) {
                seen[s] = stamp;
                this.cornerNormal(ci, cj, q);
                const c = colourNumber(col(y, 1 - q[1], x, z));
                const f = 1 + (cornerHash(ci, cj) * 2 - 1) * jit;
                cn[s3] = q[0]; cn[s3 + 1] = q[1]; cn[s3 + 2] = q[2];
                rgb[s3] = Math.min(255, ((c >> 16) & 255) * f);
                rgb[s3 + 1] = Math.min(255, ((c >> 8) & 255) * f);
                rgb[s3 + 2] = Math.min(255, (c & 255) * f);
                glow[s] = m.glow | 0;
              }
              if (cliff) m.put(x, y, z, nrm[0], nrm[1], nrm[2], rgb[s3], rgb[s3 + 1], rgb[s3 + 2], m.alpha, glow[s]);
              else m.put(x, y, z, cn[s3], cn[s3 + 1], cn[s3 + 2], rgb[s3], rgb[s3 + 1], rgb[s3 + 2], m.alpha, glow[s]);
            }
          }
        }
      }
      return m;
    }

    // Scratch for the corners of one soft part, grown to the largest part asked for; a new stamp
    // marks every corner as not yet worked out without clearing.
    softCorners(count) {
      let sc = this.sc;
      if (!sc || sc.seen.length < count) {
        sc = this.sc = { seen: new Int32Array(count), stamp: 0, normal: new Float64Array(count * 3),
          rgb: new Uint8Array(count * 3), glow: new Int32Array(count) };
      }
      sc.stamp = (sc.stamp + 1) | 0;
      if (sc.stamp === 0) {
        sc.seen.fill(0);
        sc.stamp = 1;
      }
      return sc;
    }

    inner(o) {
      o = o || NO_OPTIONS;
      const above = pick(o.above, 6), near = pick(o.near, 3), drop = pick(o.drop, 4), N = this.N, n = this.n;
      const high = new Uint8Array(N * N);
      for (let j = 0; j < N; j++) {
        for (let i = 0; i < N; i++) {
          const h = this.h[j * N + i];
          if (!(h > above)) continue;
          let ok = true;
          for (let dj = -near; dj <= near && ok; dj++) {
            for (let di = -near; di <= near; di++) {
              const a = i + di, b = j + dj;
              if (a < 0 || b < 0 || a > n || b > n) continue;
              if (this.h[b * N + a] < h - drop) { ok = false; break; }
            }
          }
          high[j * N + i] = ok ? 1 : 0;
        }
      }
      const marks = new Uint8Array(n * n);
      for (let j = 0; j < n; j++) {
        for (let i = 0; i < n; i++) {
          marks[j * n + i] = high[j * N + i] & high[j * N + i + 1] & high[(j + 1) * N + i] & high[(j + 1) * N + i + 1];
        }
      }
      return marks;
    }

    mesh(chunks, col, water, layer, o) {
      o = o || NO_OPTIONS;
      layer = layer || 'base';
      const n = this.n, taken = new Int32Array(n * n).fill(-1), squares = [];
      if (o.coarse) {
        const free = (i, j) => i < n && j < n && o.coarse[j * n + i] && taken[j * n + i] < 0;
        for (const size of [8, 6, 4, 3]) {
          for (let j = 0; j + size <= n; j++) {
            for (let i = 0; i + size <= n; i++) {
              let all = true;
              for (let b = 0; b < size && all; b++) for (let a = 0; a < size; a++) if (!free(i + a, j + b)) { all = false; break; }
              if (!all) continue;
              for (let b = 0; b < size; b++) for (let a = 0; a < size; a++) taken[(j + b) * n + i + a] = squares.length;
              squares.push([i, j, size]);
            }
          }
        }
      }
      const under = o.under, deep = water - (under || 0);
      const c = this.cell, p = new Float64Array(9);
      this.each(col, water, 2, (q, colour, nrm) => {
        const cx = (q[0] + q[3] + q[6]) / 3, cz = (q[2] + q[5] + q[8]) / 3;
        const i = this.cellOf(cx), j = this.cellOf(cz);
        if (taken[j * n + i] >= 0) return;
        if (under !== undefined && under !== null && q[1] < deep && q[4] < deep && q[7] < deep) return;
        this.putFlat(chunks.mesh(cx, cz, layer), q, colour);
      });
      // Each square: two big triangles at its mean height, and a skirt down each side that isn't
      // shared whole with a square of the same size.
      const sq = (i, j, size) => {
        const k = taken[j * n + i];
        return k >= 0 && squares[k][0] === i && squares[k][1] === j && squares[k][2] === size;
      };
      for (const [i, j, size] of squares) {
        let sum = 0;
        for (let b = 0; b <= size; b++) for (let a = 0; a <= size; a++) sum += this.H(i + a, j + b);
        const h = sum / ((size + 1) * (size + 1)), colour = col(h, 0, -this.half + (i + size / 2) * c, -this.half + (j + size / 2) * c);
        const x0 = -this.half + i * c, z0 = -this.half + j * c, x1 = x0 + size * c, z1 = z0 + size * c;
        const m = chunks.mesh((x0 + x1) / 2, (z0 + z1) / 2, layer);
        const corners = [x0, h, z0, x1, h, z0, x1, h, z1];
        p.set(corners);
        this.putFlat(m, p, colour);
        p.set([x0, h, z0, x1, h, z1, x0, h, z1]);
        this.putFlat(m, p, colour);
        const skirt = 0.8 * size * c, low = h - skirt, side = U.shade(colour, 0.8);
        const sides = [[x0, z0, x1, z0, sq(i, j - size, size), 0, -1], [x1, z0, x1, z1, sq(i + size, j, size), 1, 0],
          [x1, z1, x0, z1, sq(i, j + size, size), 0, 1], [x0, z1, x0, z0, sq(i - size, j, size), -1, 0]];
        for (const [ax, az, bx, bz, shared, ox, oz] of sides) {
          if (shared) continue;
          m.quad(ax, h, az, bx, h, bz, bx, low, bz, ax, low, az, side, (x0 + x1) / 2 - ox, h - skirt / 2, (z0 + z1) / 2 - oz);
        }
      }
      return chunks;
    }

    paint(g, k, col, sun, water, shallow, depth, noGround) {
      depth = pick(depth, 4);
      const W = Math.max(1, Math.round(this.size * k)), img = g.getImageData(0, 0, W, W), px8 = img.data;
      const sl = sun ? Math.hypot(sun[0], sun[1], sun[2]) || 1 : 1, s = sun ? [sun[0] / sl, sun[1] / sl, sun[2] / sl] : [0, 1, 0];
      const sh = shallow === undefined || shallow === null ? null : hexRGB(shallow);
      const n = this.n, c = this.cell, p = new Float64Array(9), nrm = [0, 1, 0];
      // A pixel belongs to the one cell that holds its centre (the last cells take the rounded
      // picture's far edge), so the shallows, which blend, wash each pixel once even where a
      // cell's edge falls inside a pixel.
      const first = (i) => (i >= n ? W : Math.min(W, Math.max(0, Math.ceil(i * c * k - 0.5))));
      for (let j = 0; j < n; j++) {
        for (let i = 0; i < n; i++) {
          const x0 = first(i), x1 = first(i + 1), y0 = first(j), y1 = first(j + 1);
          if (!noGround) {
            const t = this.cellTris(i, j, this.tt);
            for (let o = 0; o < 12; o += 6) {
              this.triangle(t, o, p, nrm);
              const mean = (p[1] + p[4] + p[7]) / 3;
              if (mean <= water && Math.max(p[1], p[4], p[7]) <= water) continue;
              const rgb = hexRGB(col(mean, 1 - nrm[1], (p[0] + p[3] + p[6]) / 3, (p[2] + p[5] + p[8]) / 3));
              const f = 0.62 + 0.5 * Math.max(0, nrm[0] * s[0] + nrm[1] * s[1] + nrm[2] * s[2]);
              for (let y = y0; y < y1; y++) {
                for (let x = x0; x < x1; x++) {
                  const wx = (x + 0.5) / k - this.half, wz = (y + 0.5) / k - this.half;
                  if (!inTriangle(p, wx, wz) || this.on(wx, wz) <= water) continue;
                  const o = (y * W + x) * 4;
                  px8[o] = Math.min(255, rgb[0] * f); px8[o + 1] = Math.min(255, rgb[1] * f); px8[o + 2] = Math.min(255, rgb[2] * f);
                  px8[o + 3] = 255;
                }
              }
            }
          }
          if (!sh) continue;
          const lo = Math.min(this.H(i, j), this.H(i + 1, j), this.H(i, j + 1), this.H(i + 1, j + 1));
          const hi = Math.max(this.H(i, j), this.H(i + 1, j), this.H(i, j + 1), this.H(i + 1, j + 1));
          if (lo >= water || hi < water - depth) continue;
          for (let y = y0; y < y1; y++) {
            for (let x = x0; x < x1; x++) {
              const hh = this.on((x + 0.5) / k - this.half, (y + 0.5) / k - this.half);
              if (hh >= water || hh < water - depth) continue;
              const t = (1 - (water - hh) / depth) * 0.8, o = (y * W + x) * 4;
              for (let q = 0; q < 3; q++) px8[o + q] = px8[o + q] + (sh[q] - px8[o + q]) * t;
              px8[o + 3] = Math.max(px8[o + 3], Math.round(255 * t));
            }
          }
        }
      }
      g.putImageData(img, 0, 0);
      return g;
    }

    banks(col, water) {
      const out = [], n = this.n, c = this.cell;
      const P = (i, j) => [-this.half + i * c, this.H(i, j), -this.half + j * c];
      // Where the waterline crosses the edge between two corners.
      const cross = (a, b) => {
        const t = (water - a[1]) / (b[1] - a[1]);
        return [a[0] + (b[0] - a[0]) * t, a[2] + (b[2] - a[2]) * t];
      };
      for (let j = 0; j < n; j++) {
        for (let i = 0; i < n; i++) {
          const C = [P(i, j), P(i + 1, j), P(i + 1, j + 1), P(i, j + 1)];
          const pts = [];
          for (let e = 0; e < 4; e++) {
            const a = C[e], b = C[(e + 1) % 4];
            if ((a[1] > water) !== (b[1] > water)) pts.push(cross(a, b));
          }
          if (pts.length < 2) continue;
          const pairs = pts.length === 4 ? [[pts[0], pts[1]], [pts[2], pts[3]]] : [[pts[0], pts[1]]];
          for (const [A, B] of pairs) {
            const mx = (A[0] + B[0]) / 2, mz = (A[1] + B[1]) / 2;
            // Facing the water: towards where the ground falls.
            const s = this.slope(mx, mz, [0, 0]);
            let nx = -(B[1] - A[1]), nz = B[0] - A[0];
            const l = Math.hypot(nx, nz) || 1;
            nx /= l; nz /= l;
            if (nx * s[0] + nz * s[1] > 0) { nx = -nx; nz = -nz; }
            const tx = -nx * c, tz = -nz * c;
            const ah = Math.max(0.4, this.at(A[0] + tx, A[1] + tz) - water), bh = Math.max(0.4, this.at(B[0] + tx, B[1] + tz) - water);
            const top = Math.max(ah, bh);
            out.push({ ax: A[0], az: A[1], bx: B[0], bz: B[1], ah: ah, bh: bh, tx: tx, tz: tz, x: mx, z: mz, nx: nx, nz: nz,
              col: col(water + (ah + bh) / 2, Math.min(1, top / c / 1.5), mx, mz) });
          }
        }
      }
      return out;
    }
  }

  Land.hash = cornerHash;

  // Whether (x, z) lies in the triangle of corners p (9 numbers: x, y, z each).
  function inTriangle(p, x, z) {
    const d1 = (x - p[3]) * (p[2] - p[5]) - (p[0] - p[3]) * (z - p[5]);
    const d2 = (x - p[6]) * (p[5] - p[8]) - (p[3] - p[6]) * (z - p[8]);
    const d3 = (x - p[0]) * (p[8] - p[2]) - (p[6] - p[0]) * (z - p[2]);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
  }

  // ---------------------------------------------------------------------------------------------
  // Trails, particles and moments: fixed pools, so nothing is made while a game plays.

  function byte(v) { return v < 0 ? 0 : v > 255 ? 255 : Math.round(v); }

  // One vertex of a mesh built every frame, facing up, made with whole numbers only.
  function flatVertex(m, x, y, z, r, g, b, a, e) {
    m.s[0] = x; m.s[1] = y; m.s[2] = z;
    m.v(r, g, b, a, e);
  }

  // A flat quad along a trail's piece q [ax, az, bx, bz, dx, dz], as wide as wa either side of
  // the line at its start and wb at its end, with alpha aa and ab there.
  function bandQuad(m, q, y, wa, wb, r, g, b, aa, ab, e) {
    const ax = q[0], az = q[1], bx = q[2], bz = q[3], dx = q[4], dz = q[5];
    flatVertex(m, ax - dz * wa, y, az + dx * wa, r, g, b, aa, e);
    flatVertex(m, bx - dz * wb, y, bz + dx * wb, r, g, b, ab, e);
    flatVertex(m, bx + dz * wb, y, bz - dx * wb, r, g, b, ab, e);
    flatVertex(m, ax - dz * wa, y, az + dx * wa, r, g, b, aa, e);
    flatVertex(m, bx + dz * wb, y, bz - dx * wb, r, g, b, ab, e);
    flatVertex(m, ax + dz * wa, y, az - dx * wa, r, g, b, aa, e);
  }

  // A point every so often behind a moving thing: newest first, the oldest falling off.
  class Trail {
    constructor(n, every) {
      this.max = n || 22;
      this.every = pick(every, 0.06);
      this.p = new Float32Array(this.max * 3);
      this.n = 0;
      this.t = 0;
      this.seg = new Float64Array(6);
    }

    step(dt, x, z, strength) {
      this.t -= dt;
      if (this.t > 0) return this;
      // The time to the next point starts again at every (a frame's overshoot is not carried).
      this.t = this.every;
      const p = this.p;
      p.copyWithin(3, 0, (this.max - 1) * 3);
      p[0] = x; p[1] = z; p[2] = pick(strength, 1);
      if (this.n < this.max) this.n++;
      return this;
    }

    clear() { this.n = 0; this.t = 0; return this; }

    // The piece from point i to the next: its ends and unit direction into this.seg
    // [ax, az, bx, bz, dx, dz]; false where the two points coincide.
    segment(i) {
      const p = this.p, q = this.seg;
      q[0] = p[i * 3]; q[1] = p[i * 3 + 1]; q[2] = p[i * 3 + 3]; q[3] = p[i * 3 + 4];
      const dx = q[2] - q[0], dz = q[3] - q[1], l = Math.hypot(dx, dz);
      if (!(l > 1e-6)) return false;
      q[4] = dx / l;
      q[5] = dz / l;
      return true;
    }

    // A flat ribbon at height y: a quad across the line for each pair of neighbouring points.
    ribbon(m, y, col, w0, dw, alpha, add) {
      const p = this.p, q = this.seg, c = colourNumber(col), r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      const e = add ? 127 : 0;
      for (let i = 0; i + 1 < this.n; i++) {
        if (m.n + 6 > m.cap) break;
        if (!this.segment(i)) continue;
        const wa = w0 + i * dw, wb = w0 + (i + 1) * dw;
        const aa = byte((1 - i / this.max) * p[i * 3 + 2] * alpha), ab = byte((1 - (i + 1) / this.max) * p[i * 3 + 5] * alpha);
        bandQuad(m, q, y, wa, wb, r, g, b, aa, ab, e);
      }
      return m;
    }

    // A wake on water: two arms that spread, bright at their outer edge, and over the first seven
    // points the churned water between them. 18 vertices a pair.
    wake(m, y, col, w0, dw, alpha, add) {
      const p = this.p, q = this.seg, c = colourNumber(col), r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      const e = add ? 127 : 0;
      for (let i = 0; i + 1 < this.n; i++) {
        if (m.n + 18 > m.cap) break;
        if (!this.segment(i)) continue;
        const ax = q[0], az = q[1], bx = q[2], bz = q[3], dx = q[4], dz = q[5];
        const ka = 1 - i / this.max, kb = 1 - (i + 1) / this.max;
        const aa = byte(ka * ka * p[i * 3 + 2] * alpha), ab = byte(kb * kb * p[i * 3 + 5] * alpha);
        const oa = w0 + i * dw, ob = w0 + (i + 1) * dw;
        for (let side = 1; side >= -1; side -= 2) {
          // From 0.45 of the way out (nothing) to the outer edge (bright).
          const ia = oa * 0.45 * side, ib = ob * 0.45 * side, xa = oa * side, xb = ob * side;
          flatVertex(m, ax - dz * ia, y, az + dx * ia, r, g, b, 0, e);
          flatVertex(m, bx - dz * ib, y, bz + dx * ib, r, g, b, 0, e);
          flatVertex(m, bx - dz * xb, y, bz + dx * xb, r, g, b, ab, e);
          flatVertex(m, ax - dz * ia, y, az + dx * ia, r, g, b, 0, e);
          flatVertex(m, bx - dz * xb, y, bz + dx * xb, r, g, b, ab, e);
          flatVertex(m, ax - dz * xa, y, az + dx * xa, r, g, b, aa, e);
        }
        // The churned water over the first seven points; past them, six vertices that cover nothing.
        const near = i < 7, ha = near ? 0.35 + 0.04 * i : 0, hb = near ? 0.35 + 0.04 * (i + 1) : 0;
        const ca = near ? byte(0.55 * aa * (1 - i / 7)) : 0, cb = near ? byte(0.55 * ab * (1 - (i + 1) / 7)) : 0;
        bandQuad(m, q, y, ha, hb, r, g, b, ca, cb, e);
      }
      return m;
    }

    // In 2D: every stride-th point from the second as a sprite.
    spots(flat, sprite, y, s0, ds, alpha, stride) {
      stride = stride || 2;
      const p = this.p;
      for (let i = 1, k = 0; i < this.n; i += stride, k++) {
        const a = Math.min(1, (1 - k / this.max) * p[i * 3 + 2] * alpha);
        if (a < 0.05) continue;
        flat.sprite(sprite, p[i * 3], y, p[i * 3 + 1], s0 + k * ds, a);
      }
      return flat;
    }
  }

  // Spray, sparks, dust and smoke in a fixed ring of slots: the oldest is reused.
  class Particles {
    constructor(n) {
      this.max = n || 64;
      this.x = new Float32Array(this.max);
      this.y = new Float32Array(this.max);
      this.z = new Float32Array(this.max);
      this.vx = new Float32Array(this.max);
      this.vy = new Float32Array(this.max);
      this.vz = new Float32Array(this.max);
      this.life = new Float32Array(this.max);
      this.next = 0;
    }

    emit(x, y, z, count, power, up) {
      up = pick(up, 2);
      for (let k = 0; k < count; k++) {
        const i = this.next, a = Math.random() * TAU, sp = (0.4 + Math.random()) * power;
        this.x[i] = x; this.y[i] = y; this.z[i] = z;
        this.vx[i] = Math.cos(a) * sp;
        this.vz[i] = Math.sin(a) * sp;
        this.vy[i] = up + (Math.random() * 3 * power) / 6;
        this.life[i] = 0.5 + Math.random() * 0.4;
        this.next = (i + 1) % this.max;
      }
      return this;
    }

    step(dt, gravity, floor) {
      gravity = pick(gravity, 14);
      floor = pick(floor, 0);
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        this.life[i] -= dt;
        this.vy[i] -= gravity * dt;
        this.x[i] += this.vx[i] * dt;
        this.y[i] += this.vy[i] * dt;
        this.z[i] += this.vz[i] * dt;
        if (this.y[i] < floor) this.life[i] = 0;
      }
      return this;
    }

    clear() { this.life.fill(0); this.next = 0; return this; }

    // Each live one as a vertex, to draw as points with glow or fx.
    points(m, col) {
      const c = colourNumber(col), r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      m.reset();
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        if (m.n >= m.cap) break;
        m.s[0] = this.x[i]; m.s[1] = this.y[i]; m.s[2] = this.z[i];
        m.v(r, g, b, byte(this.life[i] * 320), 127);
      }
      return m;
    }

    sprites(flat, sprite, scale) {
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        flat.sprite(sprite, this.x[i], this.y[i], this.z[i], scale, Math.min(1, this.life[i] * 1.6));
      }
      return flat;
    }
  }

  // Paper thrown in the air, in the picture's own pixels.
  class Confetti {
    constructor(n) {
      this.max = n || 160;
      const f = () => new Float32Array(this.max);
      this.x = f(); this.y = f(); this.vx = f(); this.vy = f(); this.a = f(); this.va = f(); this.f = f(); this.vf = f();
      this.life = f(); this.sz = f();
      this.col = new Int32Array(this.max);
      this.back = new Int32Array(this.max);
      this.next = 0;
      this.live = 0;
    }

    piece(col, size, life) {
      const i = this.next;
      this.next = (i + 1) % this.max;
      const c = colourNumber(col);
      this.col[i] = c;
      this.back[i] = U.shade(c, 0.62);
      this.sz[i] = size;
      this.life[i] = life;
      this.a[i] = Math.random() * TAU;
      this.va[i] = (Math.random() * 2 - 1) * 7;
      this.f[i] = Math.random() * TAU;
      this.vf[i] = 5 + Math.random() * 9;
      return i;
    }

    burst(x, y, count, power, cols, size, spread) {
      size = pick(size, 6);
      spread = pick(spread, 0.9);
      for (let k = 0; k < count; k++) {
        const dir = (Math.random() * 2 - 1) * spread, sp = power * (0.35 + 0.75 * Math.random());
        const col = cols[Math.floor(Math.random() * cols.length) % cols.length];
        const i = this.piece(col, size * (0.7 + 0.6 * Math.random()), 2.2 + 1.6 * Math.random());
        this.x[i] = x; this.y[i] = y;
        this.vx[i] = Math.sin(dir) * sp;
        this.vy[i] = -Math.cos(dir) * sp;
      }
      return this;
    }

    rain(w, count, cols, size) {
      size = pick(size, 6);
      for (let k = 0; k < count; k++) {
        const x = Math.random() * w, y = -size * (1 + 30 * Math.random());
        const col = cols[Math.floor(Math.random() * cols.length) % cols.length];
        const i = this.piece(col, size, 3.5 + 2.5 * Math.random());
        this.x[i] = x; this.y[i] = y;
        this.vx[i] = (Math.random() * 2 - 1) * 0.04 * w;
        this.vy[i] = w * (0.05 + 0.1 * Math.random());
      }
      return this;
    }

    step(dt, gravity) {
      const g = pick(gravity, 600), drag = Math.exp(-1.6 * dt);
      let live = 0;
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        this.life[i] -= dt;
        if (this.life[i] <= 0) continue;
        this.vy[i] = (this.vy[i] + g * dt) * drag;
        this.vx[i] = this.vx[i] * drag + Math.sin(this.f[i]) * g * 0.02 * dt;
        this.x[i] += this.vx[i] * dt;
        this.y[i] += this.vy[i] * dt;
        this.a[i] += this.va[i] * dt;
        this.f[i] += this.vf[i] * dt;
        live++;
      }
      this.live = live;
      return live;
    }

    clear() { this.life.fill(0); this.live = 0; this.next = 0; return this; }

    draw(ui) {
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        const cf = Math.cos(this.f[i]), l = this.sz[i] / 2, w = (this.sz[i] * (0.08 + 0.3 * Math.abs(cf))) / 2;
        const c = Math.cos(this.a[i]), s = Math.sin(this.a[i]), x = this.x[i], y = this.y[i];
        const a = Math.min(1, this.life[i] * 2);
        const b = BLOCK;
        ui.quad(x - c * l + s * w, y - s * l - c * w, x + c * l + s * w, y + s * l - c * w,
          x + c * l - s * w, y + s * l + c * w, x - c * l - s * w, y - s * l + c * w, b[0], b[1], b[2], b[3],
          cf < 0 ? this.back[i] : this.col[i], a);
      }
      return ui;
    }
  }

  const BANNER_TEXT = 0xefe6d2;

  // Lines that stack up on the picture, one after another.
  class Banners {
    constructor(o) {
      o = o || NO_OPTIONS;
      this.list = [];
      this.gap = pick(o.gap, 0.34);
      this.on = o.on || null;
      this.wait = 0;
      this.count = 0;
    }

    push(o) {
      o = o || NO_OPTIONS;
      // After those already on their way, gap seconds apart.
      let start = 0;
      for (const b of this.list) start = Math.max(start, -b.t + this.gap);
      this.list.push({ title: String(pick(o.title, '')).toUpperCase(), text: String(pick(o.text, '')).toUpperCase(),
        col: pick(o.col, BANNER_TEXT), hold: pick(o.hold, 7), t: -start, said: false, n: ++this.count, em: o.emblem || null });
      return this;
    }

    busy() { return this.list.length > 0; }

    clear() { this.list.length = 0; return this; }

    step(dt) {
      for (let i = 0; i < this.list.length; i++) {
        const b = this.list[i];
        b.t += dt;
        if (b.t >= 0 && !b.said) {
          b.said = true;
          if (this.on) this.on(b.n, b);
        }
      }
      for (let i = this.list.length - 1; i >= 0; i--) if (this.list[i].t > this.list[i].hold + 0.4) this.list.splice(i, 1);
      return this;
    }

    draw(ui, w, h, k, top) {
      k = Math.max(1, Math.round(k || 1));
      let y = h * pick(top, 0.1);
      for (const b of this.list) {
        if (b.t < 0) continue;
        const tin = Math.min(1, b.t / 0.22), tout = Math.max(0, Math.min(1, (b.hold + 0.4 - b.t) / 0.4));
        const slideIn = (1 - tin) * (1 - tin) * 0.3 * w, slideOut = (1 - tout) * 0.12 * w;
        const alpha = tout * (0.25 + 0.75 * tin);
        const ph = (b.title ? 7 * 2 * k + 3 * k : 0) + (b.text ? 10 * k : 0) + 3 * k;
        const pad = 5 * k, er = b.em ? Math.max(0, (ph - 6 * k) / 2) : 0;
        const tw = Math.max(b.title ? ui.width(b.title, 2 * k) : 0, b.text ? ui.width(b.text, k) : 0);
        const pw = 3 * k + pad + (b.em ? 2 * er + pad : 0) + tw + pad;
        const x = Math.round((w - pw) / 2 + slideIn - slideOut);
        ui.rect(x, y, pw, ph, 0x0b0d10, 0.9 * alpha);
        ui.rect(x, y, 3 * k, ph, b.col, alpha);
        ui.rect(x, y + ph, pw, k, b.col, 0.5 * alpha);
        let tx = x + 3 * k + pad;
        if (b.em) {
          b.em.draw(ui, tx + er, y + ph / 2, er, b.col, alpha);
          tx += 2 * er + pad;
        }
        let ty = y + 3 * k;
        if (b.title) { ui.text(b.title, tx, ty, 2 * k, b.col, alpha); ty += 7 * 2 * k + 3 * k; }
        if (b.text) ui.text(b.text, tx, ty, k, BANNER_TEXT, alpha);
        const flash = b.t < 0.3 ? 0.55 * (1 - b.t / 0.3) : 0;
        if (flash > 0) ui.rect(x, y, pw, ph, 0xffffff, flash * alpha);
        y += (ph + 2 * k) * Math.min(1, 1.4 * tin);
      }
      return ui;
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Emblems

  // One flat mark on a square from -1 to 1 (y up): parts of three or four corners, none bent in,
  // eight numbers a part; hot parts are drawn over the others in a second colour.
  class Emblem {
    constructor(parts, hot) {
      const pack = (list) => {
        const out = new Float32Array((list || []).length * 8);
        (list || []).forEach((p, i) => {
          for (let k = 0; k < 4; k++) {
            const c = Math.min(k, p.length / 2 - 1);
            out[i * 8 + k * 2] = p[c * 2];
            out[i * 8 + k * 2 + 1] = p[c * 2 + 1];
          }
        });
        return out;
      };
      this.parts = pack(parts);
      this.hot = pack(hot);
    }

    draw(ui, x, y, r, col, a, hi) {
      hi = pick(hi, U.mix(col, 0xffffff, 0.6));
      this.quads(ui, this.parts, x, y, r, col, a);
      this.quads(ui, this.hot, x, y, r, hi, a);
      return ui;
    }

    quads(ui, P, x, y, r, col, a) {
      const b = BLOCK;
      for (let i = 0; i < P.length; i += 8) {
        ui.quad(x + P[i] * r, y - P[i + 1] * r, x + P[i + 2] * r, y - P[i + 3] * r, x + P[i + 4] * r, y - P[i + 5] * r,
          x + P[i + 6] * r, y - P[i + 7] * r, b[0], b[1], b[2], b[3], col, a);
      }
    }

    onto(m, place, col, hi, ox, oy, oz) {
      hi = pick(hi, U.mix(col, 0xffffff, 0.6));
      const q = [[0, 0, 0], [0, 0, 0], [0, 0, 0], [0, 0, 0]];
      for (const [P, c, hot] of [[this.parts, col, 0], [this.hot, hi, 1]]) {
        for (let i = 0; i < P.length; i += 8) {
          for (let k = 0; k < 4; k++) place(P[i + k * 2], P[i + k * 2 + 1], q[k], hot);
          m.tri(q[0][0], q[0][1], q[0][2], q[1][0], q[1][1], q[1][2], q[2][0], q[2][1], q[2][2], c, ox, oy, oz);
          if (P[i + 4] !== P[i + 6] || P[i + 5] !== P[i + 7]) {
            m.tri(q[0][0], q[0][1], q[0][2], q[2][0], q[2][1], q[2][2], q[3][0], q[3][1], q[3][2], c, ox, oy, oz);
          }
        }
      }
      return m;
    }

    svg(col, hi) {
      hi = pick(hi, U.mix(col, 0xffffff, 0.6));
      // Three decimals, y negated, and never "-0".
      const num = (v) => {
        const s = String(Math.round(v * 1000) / 1000);
        return s === '-0' ? '0' : s;
      };
      const path = (P) => {
        let d = '';
        for (let i = 0; i < P.length; i += 8) {
          d += 'M' + num(P[i]) + ' ' + num(-P[i + 1]);
          for (let k = 1; k < 4; k++) d += 'L' + num(P[i + k * 2]) + ' ' + num(-P[i + k * 2 + 1]);
          d += 'Z';
        }
        return d;
      };
      let out = '<svg class="emblem" viewBox="-1 -1 2 2" aria-hidden="true"><path fill="' + U.hex(col) + '" d="' +
        path(this.parts) + '"/>';
      if (this.hot.length) out += '<path fill="' + U.hex(hi) + '" d="' + path(this.hot) + '"/>';
      return out + '</svg>';
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Roads

  // A network of smooth roads through junctions: where they run and how high, what is near a
  // place, the way between junctions, the surface laid a square at a time and a map from above.
  const ROAD_EDGE = '#55585e', ROAD_TOP = '#24262b';

  function smoothstep(t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

  class Roads {
    constructor(o) {
      o = o || NO_OPTIONS;
      const nodes = o.nodes || [], height = o.height || (() => 0);
      this.ease = pick(o.ease, 0.3);
      this.step = pick(o.step, 4);
      this.grid = pick(o.grid, 32);
      this.height0 = height;
      this.junctions = nodes.map((p, i) => {
        let y = height(p[0], p[1]);
        for (const [dx, dz] of [[12, 0], [-12, 0], [0, 12], [0, -12]]) y += height(p[0] + dx, p[1] + dz);
        return { i: i, x: p[0], z: p[1], y: y / 5, r: 0, at: [], to: [], pad: 0 };
      });
      this.lines = (o.lines || []).map((L, li) => this.lineOf(L, li, nodes));
      for (const J of this.junctions) {
        const meeting = new Set(J.at.map((p) => p[0]));
        J.pad = meeting.size >= 2 ? 1.3 * J.r : 0;
      }
      this.file();
      this.out = new Float64Array(10);
    }

    lineOf(L, li, nodes) {
      const pts = L.pts, closed = !!L.closed, half = pick(L.half, 6);
      const P = new Path(pts.map((n) => nodes[n]), { closed: closed, step: this.step });
      const J = this.junctions, K = pts.length, segs = closed ? K : K - 1;
      pts.forEach((n, k) => {
        J[n].at.push([li, k]);
        J[n].r = Math.max(J[n].r, half);
      });
      const yOf = (k) => J[pts[closed ? mod(k, K) : U.clamp(k, 0, K - 1)]].y;
      const slope = (k) => this.ease * (yOf(k + 1) - yOf(k - 1)) / 2;
      const hs = new Float32Array(P.n), knotS = (k) => (k >= K ? P.len : P.s[P.knots[k]]);
      for (let k = 0; k < segs; k++) {
        const a = J[pts[k]], b = J[pts[(k + 1) % K]], s0 = knotS(k), s1 = knotS(k + 1), len = s1 - s0;
        const y0 = yOf(k), y1 = yOf(k + 1), m0 = slope(k), m1 = slope(k + 1);
        const from = P.knots[k], to = k + 1 < P.knots.length ? P.knots[k + 1] : P.n;
        for (let i = from; i < to; i++) {
          const t = len > 0 ? (P.s[i] - s0) / len : 0, t2 = t * t, t3 = t2 * t;
          hs[i] = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * m1;
        }
        a.to.push([b.i, len, li, k, 1]);
        b.to.push([a.i, len, li, (k + 1) % K, -1]);
      }
      if (!closed) hs[P.n - 1] = yOf(K - 1);
      return { i: li, P: P, half: half, kind: L.kind || 'street', closed: closed, nodes: pts.slice(), hs: hs, name: L.name };
    }

    // Every sample of every line filed in squares of `grid` metres round the junctions' bounds.
    file() {
      let x0 = Infinity, z0 = Infinity, x1 = -Infinity, z1 = -Infinity;
      for (const J of this.junctions) {
        x0 = Math.min(x0, J.x); x1 = Math.max(x1, J.x); z0 = Math.min(z0, J.z); z1 = Math.max(z1, J.z);
      }
      if (x0 === Infinity) x0 = z0 = x1 = z1 = 0;
      this.gx = x0 - 64;
      this.gz = z0 - 64;
      this.gw = Math.max(1, Math.ceil((x1 + 64 - this.gx) / this.grid));
      this.gh = Math.max(1, Math.ceil((z1 + 64 - this.gz) / this.grid));
      this.cells = [];
      for (let i = 0; i < this.gw * this.gh; i++) this.cells.push([]);
      for (const L of this.lines) {
        for (let s = 0; s < L.P.n; s++) {
          const c = this.cellAt(L.P.x[s], L.P.z[s]);
          if (c >= 0) this.cells[c].push(L.i * 65536 + s);
        }
      }
    }

    cellAt(x, z) {
      const i = Math.floor((x - this.gx) / this.grid), j = Math.floor((z - this.gz) / this.grid);
      return i < 0 || j < 0 || i >= this.gw || j >= this.gh ? -1 : j * this.gw + i;
    }

    near(x, z, out, reach) {
      reach = reach === undefined ? this.grid : reach;
      out = out || this.out;
      const g = this.grid, i0 = Math.floor((x - reach - this.gx) / g), i1 = Math.floor((x + reach - this.gx) / g);
      const j0 = Math.floor((z - reach - this.gz) / g), j1 = Math.floor((z + reach - this.gz) / g);
      let best = -1, bestD = Infinity;
      for (let j = Math.max(0, j0); j <= Math.min(this.gh - 1, j1); j++) {
        for (let i = Math.max(0, i0); i <= Math.min(this.gw - 1, i1); i++) {
          for (const e of this.cells[j * this.gw + i]) {
            const L = this.lines[Math.floor(e / 65536)], s = e % 65536;
            const d2 = (L.P.x[s] - x) ** 2 + (L.P.z[s] - z) ** 2;
            if (d2 > reach * reach) continue;
            const d = d2 - L.half * L.half / 4;
            if (d < bestD) { bestD = d; best = e; }
          }
        }
      }
      if (best < 0) return false;
      const L = this.lines[Math.floor(best / 65536)], P = L.P, s = best % 65536, n = P.n;
      // The point on the nearer of the two pieces meeting at the sample.
      let pick2 = null;
      for (const [a, b] of [[s - 1, s], [s, s + 1]]) {
        if (!P.closed && (a < 0 || b >= n)) continue;
        const A = mod(a, n), B = mod(b, n), dx = P.x[B] - P.x[A], dz = P.z[B] - P.z[A], l2 = dx * dx + dz * dz;
        const t = l2 > 0 ? U.clamp(((x - P.x[A]) * dx + (z - P.z[A]) * dz) / l2, 0, 1) : 0;
        const px0 = P.x[A] + dx * t, pz0 = P.z[A] + dz * t, d = Math.hypot(x - px0, z - pz0);
        if (!pick2 || d < pick2.d) pick2 = { A: A, B: B, t: t, d: d, px: px0, pz: pz0, l: Math.sqrt(l2) || 1, dx: dx, dz: dz };
      }
      let wx = P.tx[s], wz = P.tz[s], y = L.hs[s], px1 = P.x[s], pz1 = P.z[s];
      if (pick2) {
        wx = pick2.dx / pick2.l; wz = pick2.dz / pick2.l;
        y = L.hs[pick2.A] + (L.hs[pick2.B] - L.hs[pick2.A]) * pick2.t;
        px1 = pick2.px; pz1 = pick2.pz;
      }
      // Path's left of a way (tx, tz) is (−tz, tx).
      const off = (x - px1) * -wz + (z - pz1) * wx;
      let jn = -1, jd = Infinity;
      for (const n2 of L.nodes) {
        const J = this.junctions[n2], d = Math.hypot(J.x - x, J.z - z);
        if (d < jd) { jd = d; jn = n2; }
      }
      out[0] = L.i; out[1] = s; out[2] = Math.hypot(x - px1, z - pz1); out[3] = off; out[4] = y;
      out[5] = wx; out[6] = wz; out[7] = L.half; out[8] = jn; out[9] = jn < 0 ? 0 : jd;
      return true;
    }

    on(x, z) {
      const o = this.out;
      if (!this.near(x, z, o)) return false;
      if (o[2] <= o[7]) return true;
      const J = o[8] >= 0 ? this.junctions[o[8]] : null;
      return !!J && J.pad > 0 && o[9] <= J.pad;
    }

    height(x, z) { return this.near(x, z, this.out) ? this.out[4] : 0; }

    // Land corners near a road take its height; beyond, they blend back over `blend` metres.
    grade(land, o) {
      o = o || NO_OPTIONS;
      const side = pick(o.side, 3), blend = pick(o.blend, 10), N = land.N, out = new Float64Array(10);
      let widest = 0;
      for (const L of this.lines) widest = Math.max(widest, L.half);
      const reach = widest + side + land.cell / 2 + blend;
      for (let j = 0; j < N; j++) {
        for (let i = 0; i < N; i++) {
          const x = -land.half + i * land.cell, z = -land.half + j * land.cell;
          if (!this.near(x, z, out, reach)) continue;
          const inner = out[7] + side + land.cell / 2, at = j * N + i, own = land.h[at];
          if (out[2] <= inner) land.h[at] = out[4];
          else if (out[2] < inner + blend) land.h[at] = out[4] + (own - out[4]) * smoothstep((out[2] - inner) / blend);
        }
      }
      return land;
    }

    // The roads' surface in one square into a mesh: every other sample, pieces whose middle lies
    // in the square joined into runs, each a strip the road's width, with its lines and pads.
    lay(m, x0, z0, x1, z1, o) {
      o = o || NO_OPTIONS;
      const lift = pick(o.lift, 0.1), norm = o.norm, ground = o.ground || ((x, z) => this.height(x, z));
      const dash = o.dash || [3, 6], period = dash[0] + dash[1], markLift = pick(o.markLift, 0.02);
      const inside = (x, z) => x >= x0 && x < x1 && z >= z0 && z < z1;
      for (const L of this.lines) {
        const P = L.P, taken = [];
        for (let s = 0; s < P.n; s += 2) taken.push(s);
        if (!P.closed && taken[taken.length - 1] !== P.n - 1) taken.push(P.n - 1);
        if (P.closed) taken.push(P.n);
        const col = typeof o.col === 'function' ? (x, z) => o.col(x, z, L.i) : pick(o.col, 0x24262b);
        let run = [];
        const lay1 = () => {
          if (run.length >= 2) this.layRun(m, L, run, ground, col, lift, norm, o, dash, period, markLift);
          run = [];
        };
        for (let k = 0; k + 1 < taken.length; k++) {
          const a = taken[k] % P.n, b = taken[k + 1] % P.n;
          if (inside((P.x[a] + P.x[b]) / 2, (P.z[a] + P.z[b]) / 2)) {
            if (!run.length) run.push(taken[k]);
            run.push(taken[k + 1]);
          } else lay1();
        }
        lay1();
      }
      for (const J of this.junctions) {
        if (!(J.pad > 0) || !inside(J.x, J.z)) continue;
        const r = 1.08 * J.r, y = (x, z) => ground(x, z) + lift + 0.02, colour = pick(o.pad, pick(o.col, 0x24262b));
        const mid = groundCorner(J.x, J.z, null, colour, y(J.x, J.z), norm);
        mid[6] = colourAt(colour, J.x, J.z);
        for (let k = 0; k < 8; k++) {
          const a0 = k / 8 * TAU, a1 = (k + 1) / 8 * TAU;
          const A = [J.x + Math.cos(a0) * r, J.z + Math.sin(a0) * r], B = [J.x + Math.cos(a1) * r, J.z + Math.sin(a1) * r];
          const ca = [A[0], y(A[0], A[1]), A[1], 0, 1, 0, colourAt(colour, A[0], A[1])];
          const cb = [B[0], y(B[0], B[1]), B[1], 0, 1, 0, colourAt(colour, B[0], B[1])];
          layPiece(m, [mid.slice(), ca, cb], colour, null);
        }
      }
      return m;
    }

    layRun(m, L, run, ground, col, lift, norm, o, dash, period, markLift) {
      const P = L.P, half = L.half, pts = [], ways = [];
      for (const s of run) {
        const i = s % P.n;
        pts.push(P.x[i], P.z[i]);
        ways.push(P.tx[i], P.tz[i]);
      }
      strip(m, pts, -half, half, ground, col, lift, norm, ways);
      if (o.walk) {
        strip(m, pts, half, half + o.walk.w, ground, o.walk.col, lift + 0.04, norm, ways);
        strip(m, pts, -half - o.walk.w, -half, ground, o.walk.col, lift + 0.04, norm, ways);
      }
      if (o.edge) {
        strip(m, pts, half - 0.55, half - 0.35, ground, o.edge, lift + markLift, norm, ways);
        strip(m, pts, -half + 0.35, -half + 0.55, ground, o.edge, lift + markLift, norm, ways);
      }
      if (!o.mark) return;
      const w = 2 * half > 14 ? 0.16 : 0.12, s0 = P.s[run[0]], s1 = run[run.length - 1] >= P.n ? P.len : P.s[run[run.length - 1]];
      const pads = L.nodes.map((n) => this.junctions[n]).filter((J) => J.pad > 0);
      for (let d = s0 + period / 2; d + dash[0] <= s1; d += period) {
        const a = P.at(d), b = P.at(d + dash[0]), mx = (a[0] + b[0]) / 2, mz = (a[1] + b[1]) / 2;
        if (pads.some((J) => Math.hypot(J.x - mx, J.z - mz) < J.pad + 3)) continue;
        strip(m, [a[0], a[1], b[0], b[1]], -w, w, ground, o.mark, lift + markLift, norm, [a[2], a[3], b[2], b[3]]);
      }
    }

    find(a, b) {
      const J = this.junctions;
      if (!J[a] || !J[b]) return [];
      if (a === b) return [a];
      const D = new Float64Array(J.length).fill(Infinity), from = new Int32Array(J.length).fill(-1);
      const done = new Uint8Array(J.length), heap = [[0, a]];
      D[a] = 0;
      const push = (e) => {
        heap.push(e);
        for (let i = heap.length - 1; i > 0;) {
          const p = (i - 1) >> 1;
          if (heap[p][0] <= heap[i][0]) break;
          [heap[p], heap[i]] = [heap[i], heap[p]];
          i = p;
        }
      };
      const pop = () => {
        const top = heap[0], last = heap.pop();
        if (heap.length) {
          heap[0] = last;
          for (let i = 0; ;) {
            const l = 2 * i + 1, r = l + 1;
            let m = i;
            if (l < heap.length && heap[l][0] < heap[m][0]) m = l;
            if (r < heap.length && heap[r][0] < heap[m][0]) m = r;
            if (m === i) break;
            [heap[m], heap[i]] = [heap[i], heap[m]];
            i = m;
          }
        }
        return top;
      };
      while (heap.length) {
        const [d, i] = pop();
        if (done[i]) continue;
        done[i] = 1;
        if (i === b) break;
        for (const t of J[i].to) {
          const nd = d + t[1];
          if (nd < D[t[0]]) { D[t[0]] = nd; from[t[0]] = i; push([nd, t[0]]); }
        }
      }
      if (D[b] === Infinity) return [];
      const way = [b];
      while (way[0] !== a) way.unshift(from[way[0]]);
      return way;
    }

    link(a, b) {
      const J = this.junctions[a];
      let best = null;
      if (J) for (const t of J.to) if (t[0] === b && (!best || t[1] < best[1])) best = t;
      return best;
    }

    // Where along a road's line a distance from its first junction lies, as a point.
    along(t, d) {
      const L = this.lines[t[2]], P = L.P, s0 = P.s[P.knots[t[3]]] || 0, p = P.at(s0 + t[4] * d);
      return [p[0], p[1]];
    }

    route(ids, o) {
      o = o || NO_OPTIONS;
      const closed = !!o.closed, every = pick(o.every, 14), cut = pick(o.cut, 12), n = ids.length;
      const legs = [];
      for (let k = 0; k < (closed ? n : n - 1); k++) {
        const a = ids[k], b = ids[(k + 1) % n], t = this.link(a, b);
        if (!t) throw new Error('no road from junction ' + a + ' to ' + b);
        legs.push(t);
      }
      const J = this.junctions;
      const way = (t, end) => {
        const d = end ? t[1] : 0, e = end ? -1 : 1, p = this.along(t, d), q = this.along(t, d + e * Math.min(2, t[1] / 4));
        const l = Math.hypot(q[0] - p[0], q[1] - p[1]) || 1;
        return [(q[0] - p[0]) / l * -e, (q[1] - p[1]) / l * -e];
      };
      // A junction turns when the way in and the way out differ by more than a slight bend.
      const turns = ids.map((id, k) => {
        const inn = k > 0 ? legs[k - 1] : closed ? legs[legs.length - 1] : null, out = k < legs.length ? legs[k] : null;
        if (!inn || !out) return false;
        const wi = way(inn, true), wo = way(out, false);
        return wi[0] * wo[0] + wi[1] * wo[1] < Math.cos(0.35);
      });
      const pts = [];
      const add = (p) => {
        const last = pts[pts.length - 1];
        if (!last || Math.hypot(p[0] - last[0], p[1] - last[1]) > 0.5) pts.push(p);
      };
      legs.forEach((t, k) => {
        const a = ids[k], b = ids[(k + 1) % n], len = t[1];
        const s0 = turns[k] ? Math.min(cut, 0.3 * len) : 0, s1 = len - (turns[(k + 1) % n] ? Math.min(cut, 0.3 * len) : 0);
        if (!turns[k]) add([J[a].x, J[a].z]);
        else add(this.along(t, s0));
        const steps = Math.max(1, Math.round((s1 - s0) / every));
        for (let i = 1; i < steps; i++) add(this.along(t, s0 + (s1 - s0) * i / steps));
        if (turns[(k + 1) % n]) add(this.along(t, s1));
        if (!closed && k === legs.length - 1) add([J[b].x, J[b].z]);
      });
      if (pts.length < 2) for (const id of ids) add([J[id].x, J[id].z]);
      const path = new Path(pts, { closed: closed, step: pick(o.step, 3) });
      path.nodes = ids.slice();
      path.nodeAt = ids.map((id) => path.near(J[id].x, J[id].z));
      return path;
    }

    paint(g, k, ox, oz, o) {
      o = o || NO_OPTIONS;
      const side = pick(o.side, 6);
      g.lineCap = 'round';
      g.lineJoin = 'round';
      const stroke = (L, width, colour) => {
        const P = L.P;
        g.strokeStyle = colour;
        g.lineWidth = width;
        g.beginPath();
        for (let s = 0; s < P.n; s += 2) {
          const X = (P.x[s] - ox) * k, Z = (P.z[s] - oz) * k;
          if (s === 0) g.moveTo(X, Z);
          else g.lineTo(X, Z);
        }
        if (P.closed) g.closePath();
        else g.lineTo((P.x[P.n - 1] - ox) * k, (P.z[P.n - 1] - oz) * k);
        g.stroke();
      };
      for (const L of this.lines) stroke(L, (2 * L.half + side) * k, o.edge || ROAD_EDGE);
      for (const L of this.lines) stroke(L, 2 * L.half * k, o.col || ROAD_TOP);
      if (o.mark) {
        if (g.setLineDash) g.setLineDash([3 * k, 6 * k]);
        for (const L of this.lines) stroke(L, Math.max(0.6, 0.3 * k), o.mark);
        if (g.setLineDash) g.setLineDash([]);
      }
    }

    static net(o) {
      o = o || NO_OPTIONS;
      const ni = pick(o.ni, 5), nj = pick(o.nj, 5), pitch = pick(o.pitch, 120), warp = pick(o.warp, 24);
      const rnd = U.rand(pick(o.seed, 1)), table = [];
      for (let i = 0; i < 64; i++) table.push(rnd());
      const noise = (u, v) => {
        const iu = Math.floor(u), iv = Math.floor(v), su = smoothstep(u - iu), sv = smoothstep(v - iv);
        const T = (a, b) => table[(mod(b, 8) << 3) | mod(a, 8)];
        const top = T(iu, iv) + (T(iu + 1, iv) - T(iu, iv)) * su, bot = T(iu, iv + 1) + (T(iu + 1, iv + 1) - T(iu, iv + 1)) * su;
        return top + (bot - top) * sv;
      };
      const nodes = [], ids = new Int32Array(ni * nj).fill(-1);
      for (let j = 0; j < nj; j++) {
        for (let i = 0; i < ni; i++) {
          const u = i * 0.45, v = j * 0.45;
          const x = (i - (ni - 1) / 2) * pitch + warp * (2 * noise(u, v) - 1);
          const z = (j - (nj - 1) / 2) * pitch + warp * (2 * noise(u + 3.3, v + 1.7) - 1);
          if (o.keep && o.keep(x, z, i, j) === false) continue;
          ids[j * ni + i] = nodes.length;
          nodes.push([x, z]);
        }
      }
      const id = (i, j) => (i < 0 || j < 0 || i >= ni || j >= nj ? -1 : ids[j * ni + i]);
      const lines = [];
      const runs = (count, at, name, wideOf) => {
        let run = [];
        const end = () => {
          if (run.length >= 2) {
            const half = wideOf(run.first);
            lines.push({ pts: run.map((r) => r.n), half: half, kind: half > 7 ? 'avenue' : 'street', name: name });
          }
          run = [];
        };
        for (let k = 0; k < count; k++) {
          const n = at(k);
          if (n < 0) { end(); continue; }
          if (!run.length) run.first = k;
          run.push({ n: n });
        }
        end();
      };
      for (let j = 0; j < nj; j++) runs(ni, (i) => id(i, j), 'r' + j, (i) => (o.wide ? o.wide(i, j, 'x') : 6));
      for (let i = 0; i < ni; i++) runs(nj, (j) => id(i, j), 'c' + i, (j) => (o.wide ? o.wide(i, j, 'z') : 6));
      return { nodes: nodes, lines: lines, ni: ni, nj: nj, id: id };
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Car physics

  // How a car moves: two axles whose tyres grip up to a peak slip and hold less once sliding, an
  // engine through gears, weight moving between the axles, a handbrake and nitro.
  const CAR = Object.freeze({
    mass: 1300, len: 2.6, front: 0.52, grip: 1.1, slide: 0.82, peak: 0.14, power: 180, top: 62, gears: 5,
    launch: 0.95, drive: -1, loose: 0.6, brake: 1.15, hand: 0.42, turn: 0.6, turnAt: 22, quick: 7, assist: 0.45,
    calm: 1.6, nitro: 0.45, roll: 0.012, wide: 1.6,
  });
  const G = 9.81;
  const FLAT_WORLD = Object.freeze({ ground: () => 0, grip: () => 1 });

  class Car {
    constructor(spec) {
      const s = Object.assign({}, CAR, spec || {});
      this.spec = s;
      this.ends = [0];
      for (let g = 1; g <= s.gears; g++) this.ends.push(s.top * 1.04 * Math.pow(g / s.gears, 0.82));
      this.dragK = (s.power * 1000 * Car.pull(s.top / this.ends[s.gears]) / s.top - s.roll * s.mass * G) / (s.top * s.top);
      this.reset(0, 0, 0, 0);
    }

    reset(x, y, z, yaw) {
      this.x = x || 0; this.y = y || 0; this.z = z || 0; this.yaw = yaw || 0;
      this.vx = 0; this.vz = 0; this.vy = 0; this.yr = 0;
      this.speed = 0; this.slip = 0; this.slipR = 0; this.skid = 0;
      this.gear = 1; this.rev = 0.12; this.air = 0; this.pitch = 0; this.lean = 0; this.wheel = 0;
      this.nos = 1; this.hit = 0;
      this.shiftT = 0; this.groundY = NaN; this.accel = 0; this.gripUnder = 1; this.burning = false; this.latA = 0;
      return this;
    }

    step(dt, c, w) {
      const s = this.spec, m = s.mass, mg = m * G, len = s.len, a = len * (1 - s.front), b = len * s.front;
      c = c || NO_OPTIONS;
      w = w || FLAT_WORLD;
      const gas = c.gas || 0, brake = c.brake || 0, hand = !!c.hand;
      if (!(dt > 0)) return this;
      let sy = Math.sin(this.yaw), cy = Math.cos(this.yaw);
      // 1. The ground under the axles and sides.
      const ground = w.ground || FLAT_WORLD.ground, gripAt = w.grip || FLAT_WORLD.grip;
      const gF = ground(this.x + sy * a, this.z + cy * a), gB = ground(this.x - sy * b, this.z - cy * b);
      const hw = s.wide / 2, gL = ground(this.x + cy * hw, this.z - sy * hw), gR = ground(this.x - cy * hw, this.z + sy * hw);
      const gy = (gF + gB + gL + gR) / 4, slope = (gF - gB) / len, gg = gripAt(this.x, this.z);
      this.gripUnder = gg;
      const gv = Number.isNaN(this.groundY) ? 0 : U.clamp((gy - this.groundY) / dt, -30, 30);
      this.groundY = gy;
      let flying = this.y - gy > 0.07 || gv < this.vy - G * dt;
      if (flying) {
        this.vy -= G * dt;
        this.y += this.vy * dt;
        if (this.y > gy) this.air += dt;
        else flying = false;
      }
      if (!flying) {
        if (this.air > 0.12) this.hit = Math.max(0, gv - this.vy);
        else this.hit = Math.max(0, this.hit - 20 * dt);
        this.air = 0;
        this.vy = gv;
        this.y = gy;
      }
      const grounded = !flying;
      // 2. The front wheels follow the stick, quicker back to straight.
      const reach = s.turn / (1 + (this.speed / s.turnAt) ** 2), want = -U.clamp(c.steer || 0, -1, 1) * reach;
      const back = Math.abs(want) < Math.abs(this.wheel) || want * this.wheel < 0;
      this.wheel += (want - this.wheel) * (1 - Math.exp(-s.quick * (back ? 1.6 : 1) * dt));
      // 3. Two substeps. u along the car, v to its left; yaw rate and wheel angle to the left.
      const h = dt / 2, driveF = s.drive > 0 ? 1 : s.drive === 0 ? 0.4 : 0, driveR = 1 - driveF;
      let skidTo = 0, fLat = 0;
      for (let k = 0; k < 2; k++) {
        sy = Math.sin(this.yaw); cy = Math.cos(this.yaw);
        let u = this.vx * sy + this.vz * cy, v = this.vx * cy - this.vz * sy;
        const au = Math.abs(u), lowK = U.clamp(au / 5, 0, 1);
        let pull = 0, brakeF = 0;
        if (this.gear === 0) {
          if (gas > 0.05 && u > -0.5) this.gear = 1;
          else {
            pull = u > -9 ? -brake * 0.55 * s.launch * mg : 0;
            brakeF = gas * mg;
            this.rev += (Math.max(0.12, Math.min(1, au / this.ends[1])) - this.rev) * (1 - Math.exp(-14 * h));
          }
        } else if (brake > 0.05 && au < 0.6 && gas <= 0.05) {
          this.gear = 0;
        }
        if (this.gear > 0) {
          let end = this.ends[this.gear];
          const f = Math.min(1.05, au / end);
          if (this.shiftT > 0) this.shiftT -= h;
          else if (f > 0.965 && this.gear < s.gears) { this.gear++; this.shiftT = 0.14; }
          else if (this.gear > 1 && au < 0.74 * this.ends[this.gear - 1]) { this.gear--; this.shiftT = 0.08; }
          end = this.ends[this.gear];
          this.burning = !!c.nitro && gas > 0.2 && this.nos > 0;
          if (this.burning) this.nos = Math.max(0, this.nos - h / 5.5);
          const shifting = this.shiftT > 0, fg = Math.min(1.05, au / end);
          if (!shifting && au <= 1.02 * end) {
            const most = s.launch * mg * (s.drive === 0 ? 1.25 : 1);
            pull = gas * Math.min(most, s.power * 1000 * Car.pull(fg) / Math.max(0.55 * end, au)) *
              (1 + (this.burning ? s.nitro : 0));
          }
          brakeF = brake * mg;
          const rv = shifting ? 0.45 : Math.max(0.12, Math.min(1, fg) * (0.35 + 0.65 * Math.max(gas, 0.3)));
          this.rev += (rv - this.rev) * (1 - Math.exp(-14 * h));
        }
        if (!grounded) { pull = 0; brakeF = 0; }
        // Along the car.
        const mu = s.grip * gg * (1 + 0.0016 * au);
        const stop = au * m / h;
        const resist = Math.min(brakeF + (hand && grounded ? 0.5 * mg * gg : 0) + s.roll * mg * (1 + 25 * (1 - gg)), stop);
        const along = pull - Math.sign(u) * resist - u * au * this.dragK - (grounded ? mg * slope : 0);
        this.accel += (along / m - this.accel) * 0.2;
        // Loads and how much of each axle's grip the pull and brakes use.
        const shift = U.clamp(this.accel / G * 0.16, -0.14, 0.14);
        const loadF = mg * (b / len - shift), loadR = mg * (a / len + shift);
        const useF = (Math.abs(pull) * driveF + brakeF * 0.3) / (mu * loadF + 1);
        const useR = (Math.abs(pull) * driveR + brakeF * 0.25) / (mu * loadR + 1);
        const keepF = 1 - Math.min(1, useF * useF) * s.loose * 0.5;
        const keepR = (1 - Math.min(1, useR * useR) * s.loose * 0.5) * (hand ? s.hand : 1);
        // Slip at each axle; backwards, the wheels' angle acts the other way.
        const ru = Math.max(au, 4), beta = Math.atan2(v, ru);
        const angle = this.wheel + U.clamp(beta * s.assist * lowK, -0.3, 0.3);
        const slipF = Math.atan2(v + a * this.yr, ru) - (u < -0.5 ? -angle : angle);
        const slipR = Math.atan2(v - b * this.yr, ru);
        let fF = 0, fR = 0;
        if (grounded) {
          fF = -Math.sign(slipF) * Car.tyre(Math.abs(slipF) / s.peak, s.slide) * mu * loadF * keepF;
          fR = -Math.sign(slipR) * Car.tyre(Math.abs(slipR) / s.peak, s.slide) * mu * loadR * keepR;
          skidTo = Math.max(skidTo, Math.abs(slipR) / s.peak - 1, 0.6 * (Math.abs(slipF) / s.peak - 1),
            hand && au > 6 ? 0.5 : 0);
        }
        this.slipR = slipR;
        const ca = Math.cos(angle), sa = Math.sin(angle);
        const fu = along - fF * sa, fv = fF * ca + fR;
        fLat = fv / m;
        u += fu / m * h;
        v += fv / m * h;
        this.yr += ((a * fF * ca - b * fR) / (m * len * len * 0.32) - this.yr * s.calm * (grounded ? 1 : 0.2)) * h;
        if (grounded && au < 5) {
          v *= Math.exp(-12 * (1 - lowK) * h);
          this.yr += (u * Math.tan(this.wheel) / len - this.yr) * Math.min(1, 14 * h) * (1 - lowK);
        }
        this.vx = u * sy + v * cy;
        this.vz = u * cy - v * sy;
        this.yaw = U.wrap(this.yaw + this.yr * h);
        this.x += this.vx * h;
        this.z += this.vz * h;
      }
      // 4. What the game reads.
      sy = Math.sin(this.yaw); cy = Math.cos(this.yaw);
      const u = this.vx * sy + this.vz * cy, v = this.vx * cy - this.vz * sy;
      this.speed = u;
      this.slip = Math.abs(u) > 3 ? Math.atan2(v, Math.abs(u)) : 0;
      this.latA = fLat;
      const skidAim = U.clamp(skidTo, 0, 1) * U.clamp(Math.abs(u) / 8 + Math.abs(v) / 4, 0, 1);
      this.skid += (skidAim - this.skid) * (1 - Math.exp(-12 * dt));
      if (!this.burning && this.nos < 1) {
        this.nos = Math.min(1, this.nos + (0.035 + 0.14 * this.skid + (this.air > 0.3 ? 0.2 : 0)) * dt);
      }
      const pitchTo = -Math.atan(slope) - U.clamp(0.006 * this.accel, -0.05, 0.05) -
        (grounded ? 0 : U.clamp(0.012 * this.vy, -0.2, 0.2));
      this.pitch += (pitchTo - this.pitch) * (1 - Math.exp(-9 * dt));
      const leanTo = -Math.atan((gR - gL) / s.wide) + U.clamp(0.0052 * this.latA, -0.085, 0.085);
      this.lean += (leanTo - this.lean) * (1 - Math.exp(-8 * dt));
      return this;
    }

    static pull(f) {
      if (f < 0.25) return 0.72 + 0.8 * f;
      if (f < 0.8) return 0.92 + 0.145 * (f - 0.25);
      return Math.max(0.2, 1 - 9 * (f - 0.8) * (f - 0.8));
    }

    static tyre(s, slide) {
      return s < 1 ? s * (2 - s) : 1 - (1 - slide) * Math.min(1, 0.5 * (s - 1));
    }
  }

  // ---------------------------------------------------------------------------------------------
  // The grid-world renderer

  // Grid worlds drawn a pixel at a time: a palette of 16 ramps of 16 shades with colormaps, the
  // world's textures, its map of cells and the marks left on walls and floors.
  const RAMPS = 16, LIGHTS = 32, CMAP_TINT = LIGHTS * 256;

  function mod(a, n) { return ((a % n) + n) % n; }

  function expand5(v) { return (v << 3) | (v >> 2); }

  class Palette {
    constructor(ramps, glow) {
      this.rgb = new Uint8Array(768);
      this.full = new Uint8Array(256);
      this.cube = new Int16Array(32768).fill(-1);
      this.tintRGB = [[1, 1, 1]];
      this.cmap = null;
      this.fogPx = 0;
      this.ver = 0;
      this.glowAt = null;
      const own = glow || [];
      for (let r = 0; r < RAMPS; r++) {
        const base = (ramps && ramps[r]) || [128, 128, 128];
        for (let s = 0; s < 16; s++) {
          const i = r * 16 + s, k = 0.08 + s / 15 * 1.22;
          for (let c = 0; c < 3; c++) {
            let v = base[c] * Math.min(k, 1);
            if (k > 1) v += (255 - v) * (k - 1) * 0.85;
            this.rgb[i * 3 + c] = byte(v);
          }
          this.full[i] = own.indexOf(r) >= 0 ? 1 : 0;
        }
      }
      this.maps(0x000000, 0);
    }

    color(i) {
      return (this.rgb[i * 3] << 16) | (this.rgb[i * 3 + 1] << 8) | this.rgb[i * 3 + 2];
    }

    // The answer is cached by 5-bit colour and searched with that bucket's own colour, so it is the
    // same whichever colour of the bucket asked first.
    near(r, g, b) {
      const r5 = byte(r) >> 3, g5 = byte(g) >> 3, b5 = byte(b) >> 3, key = (r5 << 10) | (g5 << 5) | b5;
      const hit = this.cube[key];
      if (hit >= 0) return hit;
      const R = expand5(r5), G = expand5(g5), B = expand5(b5);
      let best = 1, bestD = Infinity;
      for (let i = 1; i < 256; i++) {
        if (this.full[i]) continue;
        const dr = this.rgb[i * 3] - R, dg = this.rgb[i * 3 + 1] - G, db = this.rgb[i * 3 + 2] - B;
        const d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestD) { bestD = d; best = i; }
      }
      this.cube[key] = best;
      return best;
    }

    tints(list) {
      this.tintRGB = [[1, 1, 1]].concat(list || []);
    }

    maps(fog, haze) {
      fog = colourNumber(fog || 0);
      haze = haze || 0;
      const fr = (fog >> 16) & 255, fg = (fog >> 8) & 255, fb = fog & 255;
      const T = this.tintRGB.length, cm = new Uint32Array(T * CMAP_TINT);
      for (let t = 0; t < T; t++) {
        const tr = this.tintRGB[t];
        for (let L = 0; L < LIGHTS; L++) {
          const b = Math.pow(L / 31, 1.15), h = (1 - b) * haze, at = t * CMAP_TINT + L * 256;
          for (let i = 0; i < 256; i++) {
            const R = this.rgb[i * 3], G = this.rgb[i * 3 + 1], B = this.rgb[i * 3 + 2];
            cm[at + i] = this.full[i]
              ? px(R, G, B)
              : px(byte(Math.min(255, R * b * tr[0] + fr * h)), byte(Math.min(255, G * b * tr[1] + fg * h)),
                byte(Math.min(255, B * b * tr[2] + fb * h)));
          }
        }
      }
      this.fog = fog;
      this.haze = haze;
      this.fogPx = px(byte(fr * haze), byte(fg * haze), byte(fb * haze));
      this.cmap = cm;
      this.ver++;
      return cm;
    }

    remap(from, to) {
      const out = new Uint8Array(256);
      for (let i = 0; i < 256; i++) out[i] = i;
      for (let k = 0; k < from.length && k < to.length; k++) {
        for (let s = 0; s < 16; s++) out[from[k] * 16 + s] = to[k] * 16 + s;
      }
      out[0] = 0;
      return { px: out };
    }

    ownAt(rgb) {
      if (!this.glowAt) {
        this.glowAt = new Map();
        for (let i = 1; i < 256; i++) {
          if (this.full[i] && !this.glowAt.has(this.color(i))) this.glowAt.set(this.color(i), i);
        }
      }
      const i = this.glowAt.get(rgb);
      return i === undefined ? -1 : i;
    }

    sprite(src) {
      const c = src.c || src, w = c.width, h = c.height;
      const data = c.getContext('2d').getImageData(0, 0, w, h).data, out = new Uint8Array(w * h);
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
          const o = (y * w + x) * 4;
          if (data[o + 3] <= 110) continue;
          const own = this.ownAt((data[o] << 16) | (data[o + 1] << 8) | data[o + 2]);
          out[x * h + y] = own >= 0 ? own : this.near(data[o], data[o + 1], data[o + 2]);
        }
      }
      return {
        w: w, h: h, px: out,
        ax: src.ax === undefined ? w / 2 : src.ax,
        ay: src.ay === undefined ? h : src.ay,
        ppu: src.ppu || 32,
      };
    }
  }

  function texOf(fn, size, keepClear) {
    size = size || 64;
    const px = new Uint8Array(size * size);
    for (let u = 0; u < size; u++) {
      for (let v = 0; v < size; v++) {
        const c = fn(u, v) & 255;
        px[u * size + v] = c === 0 && !keepClear ? 1 : c;
      }
    }
    return { w: size, h: size, px: px };
  }

  const Tex = {
    make(fn, size) { return texOf(fn, size, false); },
    mask(fn, size) { return texOf(fn, size, true); },
    noise(seed) {
      const rnd = U.rand(seed), table = new Float32Array(65536);
      for (let i = 0; i < table.length; i++) table[i] = rnd();
      const at = (x, y) => table[((y & 255) << 8) | (x & 255)];
      const smooth = (t) => t * t * (3 - 2 * t);
      return function (x, y, p) {
        p = p || 8;
        const xi = Math.floor(x), yi = Math.floor(y), sx = smooth(x - xi), sy = smooth(y - yi);
        const x0 = mod(xi, p), x1 = mod(xi + 1, p), y0 = mod(yi, p), y1 = mod(yi + 1, p);
        const top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * sx;
        const bot = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * sx;
        return top + (bot - top) * sy;
      };
    },
    fbm(n, x, y, p, oct) {
      p = p || 8;
      oct = oct || 3;
      let sum = 0, total = 0, w = 0.5, f = 1;
      for (let o = 0; o < oct; o++, w *= 0.5, f *= 2) {
        sum += n(x * f, y * f, p * f) * w;
        total += w;
      }
      return sum / total;
    },
    shade(ramp, k) { return ramp * 16 + U.clamp(Math.round(k * 15), 1, 15); },
  };

  // Cell i = y × w + x. Faces are a cell's own: 0 west (x−), 1 east (x+), 2 north (y−), 3 south (y+).
  class RayMap {
    constructor(w, h) {
      const n = w * h;
      this.w = w;
      this.h = h;
      this.solid = new Uint8Array(n);
      this.wtex = new Uint8Array(n);
      this.stex = new Uint8Array(n);
      this.utex = new Uint8Array(n);
      this.ftex = new Uint8Array(n);
      this.ctex = new Uint8Array(n);
      this.floor = new Float32Array(n);
      this.ceil = new Float32Array(n).fill(1);
      this.light = new Uint8Array(n).fill(24);
      this.dyn = new Uint8Array(n);
      this.seen = new Uint8Array(n);
      this.tint = new Uint8Array(n);
      this.dtint = new Uint8Array(n);
      this.mask = new Uint8Array(n);
      this.wdec = new Uint16Array(n * 4);
      this.fdec = new Uint16Array(n);
      this.dist = new Int32Array(n);
      this.queue = new Int32Array(n);
      this.hitI = -1;
      this.hitFace = -1;
    }

    at(x, y) { return Math.floor(y) * this.w + Math.floor(x); }

    inside(x, y) { return x >= 0 && y >= 0 && x < this.w && y < this.h; }

    open(x, y, r, z, step, room) {
      const x0 = Math.floor(x - r), x1 = Math.floor(x + r), y0 = Math.floor(y - r), y1 = Math.floor(y + r);
      if (x0 < 0 || y0 < 0 || x1 >= this.w || y1 >= this.h) return false;
      for (let cy = y0; cy <= y1; cy++) {
        for (let cx = x0; cx <= x1; cx++) {
          const i = cy * this.w + cx, f = this.floor[i];
          if (this.solid[i]) return false;
          if (this.mask[i] && z < f + 1) return false;
          if (f > z + step) return false;
          if (this.ceil[i] - Math.max(f, z) < room) return false;
        }
      }
      return true;
    }

    floorAt(x, y, r) {
      let best = -Infinity;
      for (let cy = Math.floor(y - r); cy <= Math.floor(y + r); cy++) {
        for (let cx = Math.floor(x - r); cx <= Math.floor(x + r); cx++) {
          if (!this.inside(cx, cy)) continue;
          const i = cy * this.w + cx;
          if (!this.solid[i] && this.floor[i] > best) best = this.floor[i];
        }
      }
      return best === -Infinity ? 0 : best;
    }

    move(b, dx, dy, r, step, room) {
      let all = true;
      if (dx) {
        if (this.open(b.x + dx, b.y, r, b.z, step, room)) b.x += dx;
        else all = false;
      }
      if (dy) {
        if (this.open(b.x, b.y + dy, r, b.z, step, room)) b.y += dy;
        else all = false;
      }
      return all;
    }

    trace(x0, y0, z0, x1, y1, z1) {
      this.hitI = -1;
      this.hitFace = -1;
      let cx = Math.floor(x0), cy = Math.floor(y0);
      const ex = Math.floor(x1), ey = Math.floor(y1);
      if (cx === ex && cy === ey) return 1;
      const dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
      const sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
      const ddx = dx ? Math.abs(1 / dx) : Infinity, ddy = dy ? Math.abs(1 / dy) : Infinity;
      let tx = dx ? (dx > 0 ? cx + 1 - x0 : x0 - cx) * ddx : Infinity;
      let ty = dy ? (dy > 0 ? cy + 1 - y0 : y0 - cy) * ddy : Infinity;
      for (let n = 0; n < 200; n++) {
        let t, face;
        if (tx < ty) {
          t = tx; cx += sx; tx += ddx; face = sx > 0 ? 0 : 1;
        } else {
          t = ty; cy += sy; ty += ddy; face = sy > 0 ? 2 : 3;
        }
        if (t > 1) return 1;
        if (!this.inside(cx, cy)) return t;
        const i = cy * this.w + cx, z = z0 + dz * t;
        if (this.solid[i] || z < this.floor[i] || z > this.ceil[i]) {
          this.hitI = i;
          this.hitFace = face;
          return t;
        }
        if (cx === ex && cy === ey) return 1;
      }
      return 1;
    }

    see(x0, y0, z0, x1, y1, z1) { return this.trace(x0, y0, z0, x1, y1, z1) >= 0.999; }

    // Breadth-first from the goal outwards; avoided cells cost 24, so the queue is a bucket queue
    // (one ring of 25 buckets by distance) and every cell is settled at its least cost.
    flow(x, y, step, room, through, avoid) {
      const w = this.w, n = w * this.h, D = this.dist;
      D.fill(-1);
      if (!this.inside(x, y)) return D;
      const goal = this.at(x, y), AVOID = 24, ring = AVOID + 1;
      const heads = this.flowRing || (this.flowRing = []);
      for (let k = 0; k < ring; k++) heads[k] = [];
      const done = new Uint8Array(n);
      D[goal] = 0;
      heads[0].push(goal);
      let pending = 1;
      const passable = (j) => {
        if (this.solid[j] || this.mask[j]) return false;
        if (this.ceil[j] - this.floor[j] < room && !(through && through[j])) return false;
        return true;
      };
      let qn = 0;
      for (let d = 0; pending > 0; d++) {
        const bucket = heads[d % ring];
        while (bucket.length) {
          const i = bucket.pop();
          pending--;
          if (done[i] || D[i] !== d) continue;
          done[i] = 1;
          this.queue[qn++] = i;
          const cx = i % w, cy = (i - cx) / w;
          for (let k = 0; k < 4; k++) {
            const nx = cx + (k === 0 ? 1 : k === 1 ? -1 : 0), ny = cy + (k === 2 ? 1 : k === 3 ? -1 : 0);
            if (!this.inside(nx, ny)) continue;
            const j = ny * w + nx;
            if (done[j] || !passable(j)) continue;
            if (Math.abs(this.floor[j] - this.floor[i]) > step) continue;
            const nd = d + (avoid && avoid[j] ? AVOID : 1);
            if (D[j] >= 0 && D[j] <= nd) continue;
            D[j] = nd;
            heads[nd % ring].push(j);
            pending++;
          }
        }
      }
      return D;
    }
  }
  RayMap.SKY = 255;

  const PARK_MILLER = 2147483647;

  class Marks {
    constructor(ray, map, max) {
      this.ray = ray;
      this.map = map;
      this.max = Math.max(4, (max === undefined ? 96 : max) | 0);
      this.tex = [null];
      this.key = new Int32Array(this.max + 1);
      this.order = [];
      this.byKey = new Map();
      this.ver = new Uint32Array(this.max + 1);
      this.moved = 0;
      this.seed = 1;
      if (ray) ray.marks = this;
    }

    place(key, s) {
      const m = this.map;
      if (key > 0) m.wdec[key - 1] = s;
      else m.fdec[-key - 1] = s;
      this.moved++;
    }

    slot(key, base) {
      const had = this.byKey.get(key);
      if (had !== undefined) return this.tex[had];
      let s;
      if (this.order.length >= this.max) {
        s = this.order.shift();
        this.byKey.delete(this.key[s]);
        this.place(this.key[s], 0);
      } else {
        s = this.tex.length;
        this.tex.push({ w: 64, h: 64, px: new Uint8Array(4096), slot: s });
      }
      const copy = this.tex[s];
      if (base && base.w === 64 && base.h === 64) copy.px.set(base.px);
      else copy.px.fill(1);
      this.key[s] = key;
      this.byKey.set(key, s);
      this.order.push(s);
      this.ver[s]++;
      this.place(key, s);
      return copy;
    }

    texOf(n) { return this.ray && this.ray.tex ? this.ray.tex[n] : null; }

    // Across the face the texture runs as the walk draws it: mirrored on the faces seen from +x
    // (east) and from −y (north), so a mark made where a trace hit shows there.
    wall(i, face, x, y, z, st) {
      let a = face < 2 ? y - Math.floor(y) : x - Math.floor(x);
      if (face === 1 || face === 2) a = 1 - a;
      const u = Math.min(63, Math.floor(a * 64)), v = mod(Math.floor(-z * 64), 64);
      const copy = this.slot(i * 4 + face + 1, this.texOf(this.map.wtex[i]));
      this.stamp(copy.px, u, v, st, true);
      this.ver[copy.slot]++;
    }

    floor(x, y, st) {
      const m = this.map, r = st.r / 64;
      for (let cy = Math.floor(y - r); cy <= Math.floor(y + r); cy++) {
        for (let cx = Math.floor(x - r); cx <= Math.floor(x + r); cx++) {
          if (!m.inside(cx, cy)) continue;
          const i = cy * m.w + cx;
          if (m.solid[i] || m.mask[i]) continue;
          const ox = U.clamp(x, cx, cx + 1) - x, oy = U.clamp(y, cy, cy + 1) - y;
          if (ox * ox + oy * oy > r * r) continue;
          const copy = this.slot(-(i + 1), this.texOf(m.ftex[i]));
          this.stamp(copy.px, (x - cx) * 64, (y - cy) * 64, st, false);
          this.ver[copy.slot]++;
        }
      }
    }

    rnd() {
      this.seed = (this.seed * 16807) % PARK_MILLER;
      return this.seed / PARK_MILLER;
    }

    stamp(px, u, v, st, wrapV) {
      const r = st.r, kind = st.kind, ramp = st.ramp === undefined ? 12 : st.ramp;
      const full = this.ray && this.ray.pal ? this.ray.pal.full : null;
      for (let tu = Math.floor(u - r); tu <= Math.ceil(u + r); tu++) {
        if (tu < 0 || tu > 63) continue;
        for (let tv0 = Math.floor(v - r); tv0 <= Math.ceil(v + r); tv0++) {
          const du = tu - u, dv = tv0 - v, d = Math.hypot(du, dv);
          if (d > r) continue;
          if (!wrapV && (tv0 < 0 || tv0 > 63)) continue;
          const at = tu * 64 + mod(tv0, 64), old = px[at], own = full ? full[old] : 0;
          if (own && kind !== 'scorch') continue;
          const k = d / Math.max(1, r), shade = old & 15, oldRamp = old >> 4;
          let put = -1;
          if (kind === 'hole') {
            put = oldRamp * 16 + (k < 0.55 ? 1 : k < 0.85 ? Math.max(1, shade - 4) : Math.min(15, shade + 2));
          } else if (kind === 'scorch') {
            if (this.rnd() < 1.15 - k) {
              put = (own ? 12 : oldRamp) * 16 + Math.max(1, Math.floor(shade * (0.25 + 0.7 * k)));
            }
          } else if (kind === 'splat') {
            if (this.rnd() < (1 - k * k) * 0.95) {
              let s = 4 + Math.floor(this.rnd() * 5);
              if (k > 0.7) s -= 2;
              put = ramp * 16 + U.clamp(s, 1, 15);
            }
          } else if (kind === 'stain') {
            if (this.rnd() < (1 - k) * 0.7) {
              put = ramp * 16 + Math.max(1, Math.min(shade, 3 + Math.floor(this.rnd() * 3)));
            }
          } else if (kind === 'frost') {
            const star = 0.55 + 0.45 * Math.abs(Math.cos(3 * Math.atan2(dv, du)));
            if (this.rnd() < (1 - k / star) * 1.2) {
              const s = 11 + Math.floor(this.rnd() * 5);
              put = (this.rnd() < 0.35 ? ramp : 0) * 16 + s;
            }
          }
          if (put >= 0) px[at] = put;
        }
      }
    }
  }

  // The drawing core of the grid renderer: one self-contained function (it uses nothing from
  // outside itself), so the page and every helper run the same text.
  function rayCore() {
    const little = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
    const FULL_AT = 31 * 256, TINT = 8192, FAR = 1e9;
    const C = {
      w: 0, h: 0, x0: 0, x1: 0, buf: null, depth: null, rowInv: null, tex: [], sky: null, marks: [],
      cm: null, full: null, fogPx: 0, dim: 2.4, minL: 0, maxD: 40, far: 1, q: new Float64Array(16 * 9), qn: 0,
      newSeen: [], thru: [], f: 1, hz: 0, cam: null, mips: new Map(),
    };
    for (let k = 0; k < 6; k++) C.thru.push({ d: 0, j: 0, u: 0, L: 0, t: 0, top: 0, bot: 0 });

    const rgbOf = (p) => (little ? [p & 255, (p >> 8) & 255, (p >> 16) & 255] : [(p >>> 24) & 255, (p >> 16) & 255, (p >> 8) & 255]);
    const fmod = (a, n) => ((a % n) + n) % n;
    const floor = Math.floor;
    const ONE_TEXEL = new Uint8Array(4096).fill(1), NO_LEVELS = [null, null, null, null, null];
    // A cell's tint past the palette's reads beyond the colormap; the shade table's tail answers
    // those reads as the colormap would: a full-bright colour for full-bright indices, 0 else.
    const TAIL = 64 * 256;

    // The frame's numbers, shared by the drawing loops (set by render).
    let H = 0, F = 1, HZ = 0, EYE = 0, SW = 0, OX = 0, BUF = null, DEPTH = null, SHADE = null, HZR = null;
    let levels = [], spanTop = 0, spanBot = 0;
    let ROWINV = null, HORIZON = -1, STEADY = false, CAMX = 0, CAMY = 0, DIM = 0, MINL = 0, RDX = 0, RDY = 0, XO = 0, DC = 0;
    // A light's rows of the colormap (× 256) by its whole part, for lights −1024 .. 1023, when minL
    // is within 0 .. 31: the clamped light's whole part is then the clamped whole part.
    const STEPS = new Int32Array(2048);
    let stepsFor = NaN;

    // The picture is w × h; buf holds its columns ox .. ox + sw − 1 (a helper's strip), sw a row.
    // depth is kept by column (h a column), so a piece of wall at one distance is one fill.
    C.size = function (w, h, buf, ox, sw) {
      C.w = w; C.h = h;
      C.ox = ox || 0;
      C.sw = sw || w;
      C.buf = buf || new Uint32Array(C.sw * h);
      if (!C.depth || C.depth.length !== C.sw * h) C.depth = new Float32Array(C.sw * h);
      if (!C.rowInv || C.rowInv.length !== h) {
        C.rowInv = new Float64Array(h);
        C.rowUp = new Float64Array(h);
        C.skyRow = new Float64Array(h);
      }
    };

    // A 64 × 64 texture's smaller selves: blocks of 2, 4, 8 and 16 texels of one colour.
    function mipsOf(t) {
      let m = C.mips.get(t);
      if (m) return m;
      m = [t.px];
      for (let lv = 1; lv <= 4; lv++) {
        const B = 1 << lv, out = new Uint8Array(4096);
        for (let bu = 0; bu < 64; bu += B) {
          for (let bv = 0; bv < 64; bv += B) {
            let nOwn = 0, nAll = 0;
            const sums = [[0, 0, 0], [0, 0, 0]], ramps = [new Set(), new Set()];
            for (let u = bu; u < bu + B; u++) {
              for (let v = bv; v < bv + B; v++) {
                const i = t.px[u * 64 + v];
                if (!i) continue;
                const own = C.full[i] ? 1 : 0, c = rgbOf(C.cm[FULL_AT + i]);
                nAll++; nOwn += own;
                sums[own][0] += c[0]; sums[own][1] += c[1]; sums[own][2] += c[2];
                ramps[own].add(i >> 4);
              }
            }
            if (!nAll) continue;
            const kind = nOwn * 4 >= B * B || nOwn === nAll ? 1 : 0, n = kind ? nOwn : nAll - nOwn, s = sums[kind];
            const ar = s[0] / n, ag = s[1] / n, ab = s[2] / n;
            let best = 0, bd = Infinity;
            for (const r of ramps[kind]) {
              for (let sh = 0; sh < 16; sh++) {
                const i = r * 16 + sh;
                if (i === 0 || (C.full[i] ? 1 : 0) !== kind) continue;
                const c = rgbOf(C.cm[FULL_AT + i]), d = (c[0] - ar) ** 2 + (c[1] - ag) ** 2 + (c[2] - ab) ** 2;
                if (d < bd) { bd = d; best = i; }
              }
            }
            for (let u = bu; u < bu + B; u++) for (let v = bv; v < bv + B; v++) out[u * 64 + v] = best;
          }
        }
        m.push(out);
      }
      C.mips.set(t, m);
      return m;
    }

    function shadeAt(tint, L, idx) { return C.cm[tint * TINT + L * 256 + idx]; }

    // A slot's texture at each detail level (its pixels, then blocks of 2, 4, 8 and 16), looked
    // up once a frame; the smaller selves are left undefined until one is asked for (farLevel),
    // so they are made the first time the texture is seen far off.
    function levelsOf(t) {
      if (!t) return NO_LEVELS;
      if (t.w !== 64 || t.h !== 64 || !C.cm || C.far <= 0) return [t.px, t.px, t.px, t.px, t.px];
      return [t.px, undefined, undefined, undefined, undefined];
    }

    // Texture slot id's levels, looked up the first time the frame sees the slot; the level a
    // wall, floor or ceiling takes is 0 below 2 texels a pixel, then 1 below 4, 2 below 8, 3
    // below 16, else 4.
    function levelsFor(id) { return (levels[id] = levelsOf(C.tex[id])); }

    function farLevel(id, lv) {
      const at = levels[id], m = mipsOf(C.tex[id]);
      for (let k = 1; k <= 4; k++) at[k] = m[k];
      return at[lv];
    }

    // The colormap with every full-bright index's colour in every tint and light (so a pixel is one
    // look-up), and the tail past its end. Made again when the palette changes.
    function shadeTable() {
      const cm = C.cm, full = C.full;
      if (C.shade && C.shadeOf === cm && C.shadeFull === full) return C.shade;
      const n = cm.length, s = new Uint32Array(n + TAIL);
      s.set(cm);
      for (let idx = 0; idx < 256; idx++) {
        if (!full[idx]) continue;
        const c = cm[FULL_AT + idx];
        for (let k = idx; k < n + TAIL; k += 256) s[k] = c;
      }
      C.shade = s; C.shadeOf = cm; C.shadeFull = full;
      return s;
    }

    // Whether column u of a 64 × 64 texture holds only index 0 (remembered for the frame).
    const emptyCols = new Map();
    function emptyColumn(px, u) {
      let cols = emptyCols.get(px);
      if (!cols) emptyCols.set(px, cols = new Uint8Array(64));
      if (!(u >= 0 && u < 64 && px.length >= 4096)) return false;
      if (!cols[u]) {
        cols[u] = 1;
        for (let v = u * 64; v < u * 64 + 64; v++) if (px[v] !== 0) { cols[u] = 2; break; }
      }
      return cols[u] === 1;
    }

    function lightSteps(minL) {
      if (stepsFor === minL || !(minL >= 0 && minL <= 31)) return;
      const m = minL | 0;
      for (let i = -1024; i < 1024; i++) STEPS[i + 1024] = (i >= 31 ? 31 : i <= m ? m : i) * 256;
      stepsFor = minL;
    }

    // One cell's floor or ceiling in the column, rows r0 .. r1 − 1, a row's distance k times its
    // rowInv. The distance runs one way between the span's ends (the row at the horizon, where
    // rowInv is fixed, left out), and the light and the texel position with it. When the ends'
    // lights are within the steps' range and the far end's position is not negative (the
    // camera's is not, STEADY), no row's is: the positions' low bits and the light's steps then
    // give the texel and its shade.
    function flat(r0, r1, k, Lc, tx, px) {
      var sw = SW, rowInv = ROWINV, dim = DIM, camx = CAMX, camy = CAMY, rdx = RDX, rdy = RDY;
      var buf = BUF, depth = DEPTH, shade = SHADE, dc = DC, row = r0, at = r0 * sw + XO, dist, lv, u, v;
      if (r1 - r0 > 2 && STEADY && !(HORIZON >= r0 && HORIZON < r1)) {
        var da = k * rowInv[r0], db = k * rowInv[r1 - 1], near = da < db ? da : db, far = da < db ? db : da;
        if (near >= 0 && Lc - far * dim > -1024 && Lc - near * dim < 1024 &&
          (rdx >= 0 || (camx + rdx * far) * 64 >= 0) && (rdy >= 0 || (camy + rdy * far) * 64 >= 0)) {
          // Scaling by a power of two is exact, so (camx + rdx × dist) × 4096 is camx × 4096 +
          // rdx × 4096 × dist to the bit, and its bits 6..11 are the texel column's.
          var steps = STEPS, cu = camx * 4096, ru = rdx * 4096, cv = camy * 64, rv = rdy * 64;
          for (; row < r1; row++, at += sw) {
            dist = k * rowInv[row];
            buf[at] = shade[tx + steps[((Lc - dist * dim) | 0) + 1024] + px[((cu + ru * dist) & 4032) | ((cv + rv * dist) & 63)]];
            depth[dc + row] = dist;
          }
          return;
        }
      }
      var minL = MINL;
      for (; row < r1; row++, at += sw) {
        dist = k * rowInv[row];
        lv = Lc - dist * dim;
        u = (camx + rdx * dist) * 64;
        v = (camy + rdy * dist) * 64;
        buf[at] = shade[tx + ((lv > 31 ? 31 : lv < minL ? minL : lv) | 0) * 256 +
          px[(((u >= 0 ? u : floor(u)) & 63) << 6) | ((v >= 0 ? v : floor(v)) & 63)]];
        depth[dc + row] = dist;
      }
    }

    // The row a screen height b falls on, ⌈b − ½⌉, within 0 .. h.
    function R(b) {
      const t = b - 0.5;
      if (t > 0) {
        if (t >= H) return H;
        const c = t | 0;
        return c < t ? c + 1 : c;
      }
      return t <= 0 ? 0 : t;
    }

    // A piece of wall in column x between heights zBot and zTop at distance d, rows in [top, bot);
    // the rows it covers are left in spanTop .. spanBot. A clear piece skips its index-0 texels.
    function wallPiece(x, d, zBot, zTop, top, bot, px, u, L, tint, clear) {
      var f = F, hz = HZ, eye = EYE, sw = SW;
      var r0 = Math.max(R(hz - (zTop - eye) * f / d), top), r1 = Math.min(R(hz - (zBot - eye) * f / d), bot);
      spanTop = r0;
      spanBot = r1;
      if (!px || !(r1 > r0)) return;
      var buf = BUF, depth = DEPTH, shade = SHADE, rowUp = HZR, col = u * 64, dc = (x - OX) * H;
      var lit = (tint < C.tints ? tint : C.tints) * TINT + L * 256, row = r0, at = r0 * sw + x - OX, v, idx;
      // The texel position grows down the column (d ≥ 0, f > 0): when it is not negative at the
      // first row it is nowhere, and its low bits are its floor's.
      var up = d >= 0 && f > 0 && -(eye + rowUp[r0] * d / f) * 64 + 65536 >= 0;
      if (clear) {
        for (; row < r1; row++, at += sw) {
          v = -(eye + rowUp[row] * d / f) * 64 + 65536;
          idx = px[col + ((up || v >= 0 ? v : floor(v)) & 63)];
          if (idx === 0) continue;
          buf[at] = shade[lit + idx];
          depth[dc + row] = d;
        }
        return;
      }
      if (up) {
        // −(eye + rowUp × d / f) × 64 + 65536 to the bit, with the exact scalings by 64 moved in.
        var eye64 = eye * 64, d64 = d * 64;
        for (; row < r1; row++, at += sw) buf[at] = shade[lit + px[col + ((65536 - (eye64 + rowUp[row] * d64 / f)) & 63)]];
      } else {
        for (; row < r1; row++, at += sw) {
          v = -(eye + rowUp[row] * d / f) * 64 + 65536;
          buf[at] = shade[lit + px[col + ((v >= 0 ? v : floor(v)) & 63)]];
        }
      }
      depth.fill(d, dc + r0, dc + r1);
    }

    C.render = function (m, cam, x0, x1) {
      const w = C.w, h = C.h, T = Math.tan(cam.fov / 2), f = (w / 2) / T, hz = h / 2 + (cam.pitch || 0) * h;
      const eye = cam.z, dim = C.dim, minL = C.minL, maxD = C.maxD, far = C.far;
      C.f = f; C.hz = hz; C.cam = cam; C.newSeen.length = 0;
      const rowInv = C.rowInv, rowUp = C.rowUp, camx = cam.x, camy = cam.y;
      HORIZON = -1;
      for (let r = 0; r < h; r++) {
        const k = r + 0.5 - hz;
        if (Math.abs(k) < 0.001) HORIZON = r;
        rowInv[r] = Math.abs(k) < 0.001 ? 1000 : 1 / k;
        rowUp[r] = hz - (r + 0.5);
      }
      const S = C.sky, skyRow = C.skyRow;
      if (S) {
        for (let r = 0; r < h; r++) {
          skyRow[r] = Math.max(0, Math.min(S.h - 1, Math.floor(S.h - 1 + (r + 0.5 - hz) * S.h / (0.62 * h))));
        }
      }
      const sw = C.sw, ox = C.ox, buf = C.buf, depth = C.depth, cm = C.cm, fogPx = C.fogPx, shade = shadeTable();
      H = h; F = f; HZ = hz; EYE = eye; SW = sw; OX = ox; BUF = buf; DEPTH = depth; SHADE = shade; HZR = rowUp;
      ROWINV = rowInv; CAMX = camx; CAMY = camy; DIM = dim; MINL = minL; lightSteps(minL);
      STEADY = stepsFor === minL && dim >= 0 && camx >= 0 && camy >= 0;
      levels = [];
      emptyCols.clear();
      const tints = C.tints = Math.ceil(cm.length / TINT), marks = C.marks, newSeen = C.newSeen, thru = C.thru;
      const mw = m.w, mh = m.h, seen = m.seen, solid = m.solid, mask = m.mask, floorZ = m.floor, ceilZ = m.ceil;
      const light = m.light, dyn = m.dyn, tintOf = m.tint, dtint = m.dtint, fdec = m.fdec, wdec = m.wdec;
      const ftex = m.ftex, ctex = m.ctex, wtex = m.wtex, stex = m.stex, utex = m.utex;
      const dx = Math.cos(cam.a), dy = Math.sin(cam.a), plx = -dy * T, ply = dx * T;
      const mx0 = Math.floor(camx), my0 = Math.floor(camy);
      const inside0 = !(mx0 < 0 || my0 < 0 || mx0 >= mw || my0 >= mh);
      const westX = camx - mx0, eastX = mx0 + 1 - camx, northY = camy - my0, southY = my0 + 1 - camy;
      x0 = x0 === undefined ? ox : x0;
      x1 = x1 === undefined ? ox + sw - 1 : x1;
      // The walk's numbers are var: QuickJS-ng keeps var locals in plain slots, where a let or
      // const inside the loops is reset and checked on every pass.
      var x, camX, rdx, rdy, xo, dc, mx, my, ddx, ddy, sx, sy, sdx, sdy, top, bot, d0, nThru, skyAt, n, i, j;
      var fz, fd, fr, cz, cd, cr, xSide, d1, cF, cC, nF, nC, Lc, tint, tx, lv, tpp, k, e0, e1, r0, r1, mk, px;
      var face, along, a, u, L, row, at, spx, s, t, zb, zt;
      for (x = x0; x <= x1; x++) {
        camX = 2 * (x + 0.5) / w - 1;
        rdx = dx + plx * camX;
        rdy = dy + ply * camX;
        xo = x - ox;
        dc = xo * h;
        RDX = rdx; RDY = rdy; XO = xo; DC = dc;
        mx = mx0;
        my = my0;
        ddx = rdx ? Math.abs(1 / rdx) : 1e30;
        ddy = rdy ? Math.abs(1 / rdy) : 1e30;
        sx = rdx < 0 ? -1 : 1;
        sy = rdy < 0 ? -1 : 1;
        sdx = (rdx < 0 ? westX : eastX) * ddx;
        sdy = (rdy < 0 ? northY : southY) * ddy;
        top = 0; bot = h; d0 = 0; nThru = 0; skyAt = -1;
        // The rows of the last floor and ceiling edge found (their height and distance): the
        // next cell's near edge is the same when its height is.
        fz = NaN; fd = -1; fr = 0; cz = NaN; cd = -1; cr = 0;
        for (n = inside0 ? 0 : 128; n < 128 && top < bot; n++) {
          i = my * mw + mx;
          if (!seen[i]) { seen[i] = 1; newSeen.push(i); }
          xSide = sdx < sdy;
          d1 = xSide ? sdx : sdy;
          if (d1 > maxD) d1 = maxD;
          cF = floorZ[i]; cC = ceilZ[i]; Lc = light[i] + dyn[i]; tint = dtint[i] || tintOf[i];
          tx = (tint < tints ? tint : tints) * TINT;
          lv = -1;
          if (eye > cF) {
            k = (eye - cF) * f;
            e1 = R(hz + k / d1);
            r0 = e1 < top ? top : e1;
            r1 = bot;
            if (d0 > 0) {
              e0 = fz === cF && fd === d0 ? fr : R(hz + k / d0);
              r1 = e0 > bot ? bot : e0;
            }
            fz = cF; fd = d1; fr = e1;
            if (r1 > r0) {
              mk = fdec[i] ? marks[fdec[i]] : null;
              if (mk) px = mk.px;
              else {
                tpp = (d0 + d1) / 2 * 1.5 * 64 / f * far;
                lv = tpp < 2 ? 0 : tpp < 4 ? 1 : tpp < 8 ? 2 : tpp < 16 ? 3 : 4;
                px = (levels[ftex[i]] || levelsFor(ftex[i]))[lv];
                if (px === undefined) px = farLevel(ftex[i], lv);
              }
              flat(r0, r1, k, Lc, tx, px || ONE_TEXEL);
              bot = r0;
            }
          }
          if (eye < cC) {
            k = (cC - eye) * f;
            e1 = R(hz - k / d1);
            r1 = e1 > bot ? bot : e1;
            r0 = top;
            if (d0 > 0) {
              e0 = cz === cC && cd === d0 ? cr : R(hz - k / d0);
              r0 = e0 < top ? top : e0;
            }
            cz = cC; cd = d1; cr = e1;
            if (r1 > r0) {
              if (ctex[i] === 255 && S) {
                if (skyAt < 0) skyAt = Math.min(S.w - 1, Math.floor(fmod((cam.a + Math.atan(camX * T)) / (2 * Math.PI), 1) * S.w)) * S.h;
                spx = S.px;
                for (row = r0, at = r0 * sw + xo; row < r1; row++, at += sw) buf[at] = cm[FULL_AT + spx[skyAt + skyRow[row]]];
                depth.fill(FAR, dc + r0, dc + r1);
              } else {
                if (lv < 0) {
                  tpp = (d0 + d1) / 2 * 1.5 * 64 / f * far;
                  lv = tpp < 2 ? 0 : tpp < 4 ? 1 : tpp < 8 ? 2 : tpp < 16 ? 3 : 4;
                }
                px = (levels[ctex[i]] || levelsFor(ctex[i]))[lv];
                if (px === undefined) px = farLevel(ctex[i], lv);
                flat(r0, r1, -k, Lc, tx, px || ONE_TEXEL);
              }
              top = r1;
            }
          }
          if (d1 >= maxD) break;
          if (xSide) { sdx += ddx; mx += sx; } else { sdy += ddy; my += sy; }
          if (mx < 0 || my < 0 || mx >= mw || my >= mh) break;
          j = my * mw + mx;
          nF = floorZ[j];
          nC = ceilZ[j];
          if (!solid[j] && !mask[j] && !(nF > cF) && !(nC < cC)) { d0 = d1; continue; }
          // The face met, numbered as the cell's own (0 west, 1 east, 2 north, 3 south); the
          // texture runs mirrored on the faces seen from +x and from −y.
          face = xSide ? (sx > 0 ? 0 : 1) : (sy > 0 ? 2 : 3);
          along = xSide ? camy + d1 * rdy : camx + d1 * rdx;
          a = along - floor(along);
          if (face === 1 || face === 2) a = 1 - a;
          u = Math.min(63, floor(a * 64));
          // A face's light is clamped like a floor's: the colormap has levels 0 .. 31.
          L = Lc - (xSide ? 0 : 2);
          L = L < 0 ? 0 : L > 31 ? 31 : L;
          tpp = d1 * 64 / f * far;
          lv = tpp < 2 ? 0 : tpp < 4 ? 1 : tpp < 8 ? 2 : tpp < 16 ? 3 : 4;
          if (solid[j]) {
            if (!seen[j]) { seen[j] = 1; newSeen.push(j); }
            mk = wdec[j * 4 + face] ? marks[wdec[j * 4 + face]] : null;
            if (mk) px = mk.px;
            else {
              px = (levels[wtex[j]] || levelsFor(wtex[j]))[lv];
              if (px === undefined) px = farLevel(wtex[j], lv);
            }
            wallPiece(x, d1, cF, cC, top, bot, px || ONE_TEXEL, u, L, tint, false);
            if (spanBot > spanTop) {
              if (spanTop <= top) top = spanBot;
              if (spanBot >= bot) bot = spanTop;
            }
            break;
          }
          if (mask[j] && nThru < 6) {
            s = thru[nThru++];
            s.d = d1; s.j = j; s.u = u; s.L = L; s.t = tint; s.top = top; s.bot = bot;
          }
          if (nF > cF) {
            px = (levels[stex[j]] || levelsFor(stex[j]))[lv];
            if (px === undefined) px = farLevel(stex[j], lv);
            wallPiece(x, d1, cF, nF, top, bot, px || ONE_TEXEL, u, L, tint, false);
            bot = Math.min(bot, spanTop);
          }
          if (nC < cC) {
            px = (levels[utex[j]] || levelsFor(utex[j]))[lv];
            if (px === undefined) px = farLevel(utex[j], lv);
            wallPiece(x, d1, nC, cC, top, bot, px || ONE_TEXEL, u, L, tint, false);
            top = Math.max(top, spanBot);
          }
          d0 = d1;
        }
        if (bot > top) {
          for (row = top, at = top * sw + xo; row < bot; row++, at += sw) buf[at] = fogPx;
          depth.fill(FAR, dc + top, dc + bot);
        }
        for (n = nThru - 1; n >= 0; n--) {
          s = thru[n];
          t = C.tex[mask[s.j]];
          if (!t || (t.px && emptyColumn(t.px, s.u))) continue;
          zb = floorZ[s.j];
          zt = Math.min(ceilZ[s.j], zb + 1);
          wallPiece(x, s.d, zb, zt, s.top, s.bot, t.px, s.u, s.L, s.t, true);
        }
      }
      return newSeen;
    };

    // The queue: nine numbers an entry. A speck: −1, x, y, z, idx, size, full; a sprite: its
    // texture id, x, y, z, light, full, flip, scale, its remap's id or 0.
    C.flush = function (m, sprites, remaps) {
      const q = C.q, n = C.qn, cam = C.cam, f = C.f, hz = C.hz, w = C.w, h = C.h, sw = C.sw, ox = C.ox, ex = ox + sw;
      if (!cam) { C.qn = 0; return; }
      const ca = Math.cos(cam.a), sa = Math.sin(cam.a), T = Math.tan(cam.fov / 2);
      const dOf = (e) => (q[e * 9 + 1] - cam.x) * ca + (q[e * 9 + 2] - cam.y) * sa;
      const order = [];
      for (let e = 0; e < n; e++) {
        const d = dOf(e);
        let k = order.length;
        order.push(e);
        while (k > 0 && dOf(order[k - 1]) < d) { order[k] = order[k - 1]; k--; }
        order[k] = e;
      }
      for (const e of order) {
        const o = e * 9, d = dOf(e), rx = q[o + 1] - cam.x, ry = q[o + 2] - cam.y;
        const side = -rx * sa + ry * ca, sxp = w / 2 + side / (d * T) * (w / 2);
        const cx = Math.floor(q[o + 1]), cy = Math.floor(q[o + 2]);
        const cell = m && cx >= 0 && cy >= 0 && cx < m.w && cy < m.h ? cy * m.w + cx : -1;
        const tint = cell >= 0 ? m.dtint[cell] || m.tint[cell] : 0;
        if (q[o] < 0) {
          if (d < 0.3 || d > 24) continue;
          const size = Math.min(Math.max(2, Math.round(h / 45)), Math.max(1, Math.floor(q[o + 5] * f / d)));
          const L = q[o + 6] ? 31 : Math.max(C.minL, Math.min(31, 24 - d * C.dim)) | 0;
          const idx = q[o + 4], pix = C.full[idx] || q[o + 6] ? shadeAt(0, 31, idx) : shadeAt(tint, L, idx);
          const cy = hz - (q[o + 3] - cam.z) * f / d, X0 = Math.round(sxp - size / 2), Y0 = Math.round(cy - size / 2);
          for (let y = Math.max(0, Y0); y < Math.min(h, Y0 + size); y++) {
            for (let x = Math.max(ox, X0); x < Math.min(ex, X0 + size); x++) {
              const at = (x - ox) * h + y;
              if (C.depth[at] > d) { C.buf[y * sw + x - ox] = pix; C.depth[at] = d; }
            }
          }
          continue;
        }
        if (d < 0.15 || d > C.maxD) continue;
        const s = sprites[q[o]];
        if (!s) continue;
        const k = f / d / (s.ppu || 32) * q[o + 7], rm = q[o + 8] ? remaps[q[o + 8]] : null;
        const L = Math.max(C.minL, Math.min(31, q[o + 4] - d * C.dim)) | 0, full = q[o + 5], flip = q[o + 6];
        const footY = hz - (q[o + 3] - cam.z) * f / d, left = sxp - s.ax * k, topY = footY - s.ay * k;
        const X0 = Math.max(ox, Math.ceil(left - 0.5)), X1 = Math.min(ex, Math.ceil(left + s.w * k - 0.5));
        const Y0 = Math.max(0, Math.ceil(topY - 0.5)), Y1 = Math.min(h, Math.ceil(topY + s.h * k - 0.5));
        for (let x = X0; x < X1; x++) {
          let su = Math.floor((x + 0.5 - left) / k);
          if (su < 0 || su >= s.w) continue;
          if (flip) su = s.w - 1 - su;
          for (let y = Y0; y < Y1; y++) {
            if (C.depth[(x - ox) * h + y] <= d) continue;
            const sv = Math.floor((y + 0.5 - topY) / k);
            if (sv < 0 || sv >= s.h) continue;
            let idx = s.px[su * s.h + sv];
            if (!idx) continue;
            if (rm) idx = rm.px[idx];
            C.buf[y * sw + x - ox] = full || C.full[idx] ? shadeAt(0, 31, idx) : shadeAt(tint, L, idx);
          }
        }
      }
      C.qn = 0;
    };
    return C;
  }

  // A helper's side: it keeps its own copies of the palette, textures, map and mark copies, and
  // draws the columns it is given into the strip buffer handed to it, then hands it back.
  function rayHelper(self, C) {
    const tex = [null];
    let map = null;
    const now = () => (self.performance ? self.performance.now() : Date.now());
    const CELL = ['floor', 'ceil', 'light', 'dyn', 'tint', 'dtint'];
    self.onmessage = function (e) {
      const d = e.data;
      if (d.k === 'pal') {
        C.cm = d.cm; C.full = d.full; C.fogPx = d.fogPx;
        C.mips.clear();
      } else if (d.k === 'tex') {
        tex[d.id] = d.t;
      } else if (d.k === 'map') {
        map = d.m;
      } else if (d.k === 'dtex') {
        C.marks[d.slot] = { w: 64, h: 64, px: d.px };
      } else if (d.k === 'frame') {
        const t0 = now();
        for (let k = 0; k < d.ch.length; k += 7) {
          const i = d.ch[k];
          for (let a = 0; a < 6; a++) map[CELL[a]][i] = d.ch[k + 1 + a];
        }
        for (let k = 0; k < d.wd.length; k += 2) map.wdec[d.wd[k]] = d.wd[k + 1];
        for (let k = 0; k < d.fd.length; k += 2) map.fdec[d.fd[k]] = d.fd[k + 1];
        C.tex = d.tex.map((id) => tex[id] || null);
        C.sky = d.sky >= 0 ? tex[d.sky] : null;
        C.dim = d.dim; C.minL = d.minL; C.maxD = d.maxD; C.far = d.far;
        const sw = d.x1 - d.x0 + 1, n = sw * d.h;
        const buf = d.buf && d.buf.byteLength === n * 4 ? new Uint32Array(d.buf) : new Uint32Array(n);
        C.size(d.w, d.h, buf, d.x0, sw);
        const seen = C.render(map, d.cam).slice();
        C.q = d.q;
        C.qn = d.qn;
        C.flush(map, tex, tex);
        let ms = now() - t0;
        if (d.slow > 1) {
          const until = now() + (d.slow - 1) * ms;
          while (now() < until) { /* a slower box, for checks */ }
          ms = now() - t0;
        }
        self.postMessage({ k: 'strip', id: d.id, x0: d.x0, buf: buf.buffer, seen: seen.length ? seen : null, ms: ms },
          [buf.buffer]);
      }
    };
  }

  const HELPER_TEXT = '"use strict";\nconst rayCore = ' + rayCore.toString() + ';\n(' + rayHelper.toString() +
    ')(self, rayCore());\n';
  const CELL_ARRAYS = ['floor', 'ceil', 'light', 'dyn', 'tint', 'dtint'];
  const MAP_ARRAYS = ['solid', 'wtex', 'stex', 'utex', 'ftex', 'ctex', 'floor', 'ceil', 'light', 'dyn', 'seen', 'tint',
    'dtint', 'mask', 'wdec', 'fdec'];

  // The grid renderer on the page, drawing by itself or through helpers.
  class Ray {
    constructor(pal) {
      this.pal = pal;
      this.tex = [];
      this.sky = null;
      this.dim = 2.4;
      this.minL = 0;
      this.maxD = 40;
      this.far = 1;
      this.w = 0;
      this.h = 0;
      this.buf = null;
      this.core = rayCore();
      this.helpers = [];
      this.flight = [];
      this.frameId = 0;
      this.shownId = 0;
      this.fresh = 0;
      this.sent = null;
      this.marks = null;
      this.slow = 1;
      this.drew = 0;
      this.missed = 0;
      this.missedTaken = 0;
      this.ms = 0;
      this.map = null;
      this.cam = null;
      this.ids = new Map();
      this.byId = [null];
    }

    size(w, h, buf) {
      this.w = w;
      this.h = h;
      this.core.size(w, h, buf);
      this.buf = this.core.buf;
      for (const hp of this.helpers) hp.pool.clear();
    }

    // Helpers: workers each drawing a strip of the picture. Started only where workers and blobs
    // exist; a failure to start (or a worker's error later) leaves the page drawing by itself.
    threads(n) {
      this.stop();
      n = n | 0;
      if (n <= 0 || typeof Worker !== 'function' || typeof Blob !== 'function' || typeof URL === 'undefined' ||
        !URL.createObjectURL) return 0;
      try {
        const url = URL.createObjectURL(new Blob([HELPER_TEXT], { type: 'text/javascript' }));
        for (let k = 0; k < n; k++) {
          const h = { wk: new Worker(url), pool: new Map() };
          h.wk.onmessage = (e) => this.took(h, e.data);
          h.wk.onerror = () => this.stop();
          this.helpers.push(h);
        }
      } catch (e) {
        this.stop();
        return 0;
      }
      this.sent = { pal: -1, tex: 1, map: null, cells: null, wdec: null, fdec: null, ver: null };
      return n;
    }

    stop() {
      for (const h of this.helpers) h.wk.terminate();
      this.helpers = [];
      this.flight = [];
    }

    post(msg, moved) { for (const h of this.helpers) h.wk.postMessage(msg, moved || []); }

    // What changed since the helpers last heard: the palette, new textures, the map or its cells,
    // marks moved onto faces and floors, and mark copies drawn on.
    tell() {
      const S = this.sent, pal = this.pal, m = this.map;
      if (S.pal !== pal.ver) {
        S.pal = pal.ver;
        this.post({ k: 'pal', cm: pal.cmap, full: pal.full, fogPx: pal.fogPx });
      }
      for (; S.tex < this.byId.length; S.tex++) {
        const t = this.byId[S.tex];
        this.post({ k: 'tex', id: S.tex, t: { w: t.w, h: t.h, px: t.px, ax: t.ax, ay: t.ay, ppu: t.ppu } });
      }
      const ch = [], wd = [], fd = [];
      if (S.map !== m) {
        S.map = m;
        const copy = { w: m.w, h: m.h };
        for (const a of MAP_ARRAYS) copy[a] = m[a].slice();
        this.post({ k: 'map', m: copy });
        S.cells = CELL_ARRAYS.map((a) => m[a].slice());
        S.wdec = m.wdec.slice();
        S.fdec = m.fdec.slice();
      } else {
        for (let i = 0; i < m.w * m.h; i++) {
          let diff = false;
          for (let a = 0; a < 6; a++) if (m[CELL_ARRAYS[a]][i] !== S.cells[a][i]) diff = true;
          if (!diff) continue;
          ch.push(i);
          for (let a = 0; a < 6; a++) { S.cells[a][i] = m[CELL_ARRAYS[a]][i]; ch.push(S.cells[a][i]); }
        }
        for (let i = 0; i < S.wdec.length; i++) if (m.wdec[i] !== S.wdec[i]) { S.wdec[i] = m.wdec[i]; wd.push(i, m.wdec[i]); }
        for (let i = 0; i < S.fdec.length; i++) if (m.fdec[i] !== S.fdec[i]) { S.fdec[i] = m.fdec[i]; fd.push(i, m.fdec[i]); }
      }
      const mk = this.marks;
      if (mk) {
        if (!S.ver || S.ver.length !== mk.ver.length) S.ver = new Uint32Array(mk.ver.length);
        for (let s = 1; s < mk.tex.length; s++) {
          if (S.ver[s] === mk.ver[s]) continue;
          S.ver[s] = mk.ver[s];
          this.post({ k: 'dtex', slot: s, px: mk.tex[s].px.slice() });
        }
      }
      return { ch: ch, wd: wd, fd: fd };
    }

    flushHelpers() {
      const C = this.core;
      if (this.flight.length >= 2 || !this.map || !this.cam) {
        if (this.flight.length >= 2) this.missed++;
        C.qn = 0;
        return;
      }
      const texIds = this.tex.map((t) => (t ? this.idOf(t) : 0)), sky = this.sky ? this.idOf(this.sky) : -1;
      const changed = this.tell(), w = this.w, h = this.h, L = this.helpers.length, cam = this.cam;
      const id = ++this.frameId, q = C.q.slice(0, C.qn * 9);
      this.flight.push({ id: id, w: w, h: h, left: L, strips: [], ms: 0 });
      this.helpers.forEach((hp, j) => {
        const x0 = Math.round(w * j / L), x1 = Math.round(w * (j + 1) / L) - 1, bytes = (x1 - x0 + 1) * h * 4;
        const buf = hp.pool.get(bytes) || null;
        hp.pool.delete(bytes);
        hp.wk.postMessage({
          k: 'frame', id: id, x0: x0, x1: x1, w: w, h: h, buf: buf,
          cam: { x: cam.x, y: cam.y, z: cam.z, a: cam.a, pitch: cam.pitch || 0, fov: cam.fov },
          ch: changed.ch, wd: changed.wd, fd: changed.fd, tex: texIds, sky: sky, dim: this.dim, minL: this.minL,
          maxD: this.maxD, far: this.far, q: q, qn: C.qn, slow: this.slow,
        }, buf ? [buf] : []);
      });
      C.qn = 0;
    }

    // A strip back: its buffer goes back to its helper's pool; a frame whose strips are all back
    // is shown when it is newer than the last shown and of the picture's size.
    took(hp, d) {
      if (!d || d.k !== 'strip') return;
      hp.pool.set(d.buf.byteLength, d.buf);
      const at = this.flight.findIndex((f) => f.id === d.id);
      if (at < 0) return;
      const f = this.flight[at];
      f.strips.push(d);
      f.ms = Math.max(f.ms, d.ms);
      if (--f.left > 0) return;
      this.flight.splice(at, 1);
      if (f.id <= this.shownId || f.w !== this.w || f.h !== this.h) return;
      for (const s of f.strips) {
        const src = new Uint32Array(s.buf), sw = src.length / f.h;
        for (let r = 0; r < f.h; r++) this.buf.set(src.subarray(r * sw, (r + 1) * sw), r * f.w + s.x0);
        if (s.seen && this.map) for (const i of s.seen) this.map.seen[i] = 1;
      }
      this.shownId = f.id;
      this.fresh++;
      this.drew++;
      this.ms = this.fresh === 1 ? f.ms : this.ms + (f.ms - this.ms) * 0.15;
    }

    threaded() { return this.helpers.length > 0; }

    takeMissed() {
      const n = this.missed - this.missedTaken;
      this.missedTaken = this.missed;
      return n;
    }

    prime(list) {
      for (const t of list || []) this.idOf(t);
      if (this.helpers.length && this.map) this.tell();
    }

    helperMs() { return this.ms; }

    idOf(t) {
      let id = this.ids.get(t);
      if (id === undefined) {
        id = this.byId.length;
        this.ids.set(t, id);
        this.byId.push(t);
      }
      return id;
    }

    sync() {
      const C = this.core, pal = this.pal;
      C.cm = pal.cmap;
      C.full = pal.full;
      C.fogPx = pal.fogPx;
      C.dim = this.dim;
      C.minL = this.minL;
      C.maxD = this.maxD;
      C.far = this.far;
      C.tex = this.tex;
      C.sky = this.sky;
      C.marks = this.marks ? this.marks.tex : [];
      if (this.palVer !== pal.ver) {
        this.palVer = pal.ver;
        C.mips.clear();
      }
    }

    render(m, cam) {
      if (!this.buf) return;
      this.map = m;
      this.cam = cam;
      if (this.helpers.length) return;
      this.sync();
      this.core.render(m, cam);
    }

    room(n) {
      const C = this.core;
      if ((C.qn + n) * 9 <= C.q.length) return;
      let size = C.q.length / 9;
      while (size < C.qn + n) size *= 2;
      const q = new Float64Array(size * 9);
      q.set(C.q);
      C.q = q;
    }

    put(a, b, c, d, e, f, g, h, i) {
      this.room(1);
      const C = this.core, q = C.q, o = C.qn * 9;
      q[o] = a; q[o + 1] = b; q[o + 2] = c; q[o + 3] = d; q[o + 4] = e; q[o + 5] = f; q[o + 6] = g; q[o + 7] = h; q[o + 8] = i;
      C.qn++;
    }

    sprite(s, x, y, z, light, full, flip, scale, rm) {
      this.put(this.idOf(s), x, y, z || 0, pick(light, 24), full ? 1 : 0, flip ? 1 : 0, pick(scale, 1), rm ? this.idOf(rm) : 0);
    }

    dot(x, y, z, idx, size, full) { this.put(-1, x, y, z, idx, pick(size, 0.05), full ? 1 : 0, 0, 0); }

    dots(list, idx, size, full) {
      for (const p of list) {
        this.dot(p.x, p.y, p.z, pick(p.idx, idx), pick(p.size, size), p.full === undefined ? full : p.full);
      }
    }

    flush() {
      if (this.helpers.length) {
        this.flushHelpers();
        return;
      }
      this.sync();
      this.core.flush(this.map, this.byId, this.byId);
      this.drew++;
    }

    blit(s, sx, sy, scale, light) {
      if (!this.buf) return;
      const w = this.w, h = this.h, cm = this.pal.cmap, full = this.pal.full, L = U.clamp(light | 0, 0, 31);
      const left = sx - s.w * scale / 2, top = sy - s.h * scale;
      const X0 = Math.max(0, Math.ceil(left - 0.5)), X1 = Math.min(w, Math.ceil(left + s.w * scale - 0.5));
      const Y0 = Math.max(0, Math.ceil(top - 0.5)), Y1 = Math.min(h, Math.ceil(top + s.h * scale - 0.5));
      for (let x = X0; x < X1; x++) {
        const su = Math.floor((x + 0.5 - left) / scale);
        for (let y = Y0; y < Y1; y++) {
          const idx = s.px[su * s.h + Math.floor((y + 0.5 - top) / scale)];
          if (idx) this.buf[y * w + x] = cm[(full[idx] ? 31 : L) * 256 + idx];
        }
      }
    }

    paste(dst, dw, x, y) {
      for (let r = 0; r < this.h; r++) dst.set(this.buf.subarray(r * this.w, (r + 1) * this.w), (y + r) * dw + x);
    }

    project(x, y, z, out) {
      const cam = this.cam;
      if (!cam) return null;
      const ca = Math.cos(cam.a), sa = Math.sin(cam.a), rx = x - cam.x, ry = y - cam.y, d = rx * ca + ry * sa;
      if (d < 0.1) return null;
      const T = Math.tan(cam.fov / 2), f = (this.w / 2) / T, hz = this.h / 2 + (cam.pitch || 0) * this.h;
      out = out || [0, 0, 0];
      out[0] = this.w / 2 + (-rx * sa + ry * ca) / (d * T) * (this.w / 2);
      out[1] = hz - (z - cam.z) * f / d;
      out[2] = d;
      return out;
    }
  }

  // The grid renderer's picture scaled up on the game's canvas: through its own WebGL context when
  // asked and the plain program compiles (crisp blocks, a glow round bright things, a vignette),
  // else straight onto the 2D canvas. The canvas not used gets the class "hidden".
  class Screen {
    constructor(c2d, cgl, useGL) {
      this.c2d = c2d;
      this.cgl = cgl;
      this.gl = null;
      this.ctx = null;
      this.tmp = null;
      this.w = 0;
      this.h = 0;
      this.cw = 0;
      this.ch = 0;
      this.crisp = true;
      this.quad = null;
      this.tex = null;
      this.img = null;
      this.u8 = null;
      this.u32 = null;
      this.g3 = null;
      this.ver = 0;
      if (useGL && cgl) this.openGL(cgl);
      if (!this.gl) this.ctx = c2d.getContext('2d', { alpha: false });
      const shown = this.gl ? cgl : c2d, unused = this.gl ? c2d : cgl;
      if (unused && unused.classList) unused.classList.add('hidden');
      if (shown && shown.classList) shown.classList.remove('hidden');
    }

    // The context, the quad, the texture and `g3`, which lends the renderer's program making to the
    // on-screen list; nothing is kept when the context or the plain program can't be made.
    openGL(canvas) {
      let gl = null;
      try {
        gl = canvas.getContext('webgl', { antialias: false, alpha: false, depth: false, preserveDrawingBuffer: false });
      } catch (e) {
        gl = null;
      }
      if (!gl) return;
      const screen = this;
      const g3 = {
        gl: gl, canvas: canvas, vao: null, cur: null, curBuf: null, calls: 0, P: {}, failed: {},
        program: GL.prototype.program, uniformsOf: GL.prototype.uniformsOf, prog: GL.prototype.prog,
        use(P) {
          if (this.cur !== P) {
            gl.useProgram(P.p);
            this.cur = P;
          }
          return P.u;
        },
        picture(c, o) { return screen.picture(c, o); },
      };
      if (!g3.prog('screen')) return;
      this.gl = gl;
      this.g3 = g3;
      this.quad = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
      gl.bufferData(gl.ARRAY_BUFFER, CORNERS, gl.STATIC_DRAW);
      this.tex = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, this.tex);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    }

    // A picture for the on-screen list on this context: RGBA, clamped, nearest.
    picture(canvas) {
      const gl = this.gl, t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, canvas);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      return t;
    }

    size(w, h, cw, ch) {
      cw = cw || w;
      ch = ch || h;
      const changed = w !== this.w || h !== this.h;
      if (changed) {
        this.w = w;
        this.h = h;
        if (this.gl) {
          this.img = null;
          this.u8 = new Uint8Array(w * h * 4);
        } else {
          this.img = this.ctx.createImageData(w, h);
          this.u8 = this.img.data;
        }
        this.u32 = new Uint32Array(this.u8.buffer, this.u8.byteOffset, w * h);
        if (this.gl) {
          const gl = this.gl;
          gl.activeTexture(gl.TEXTURE0);
          gl.bindTexture(gl.TEXTURE_2D, this.tex);
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        }
        this.ver++;
      }
      if (changed || cw !== this.cw || ch !== this.ch) {
        this.cw = cw;
        this.ch = ch;
        const c = this.gl ? this.cgl : this.c2d;
        if (c.width !== cw) c.width = cw;
        if (c.height !== ch) c.height = ch;
        if (!this.gl && (cw !== w || ch !== h)) {
          if (!this.tmp) this.tmp = document.createElement('canvas');
          this.tmp.width = w;
          this.tmp.height = h;
        }
      }
      return changed;
    }

    // Shows the picture; glow and vig (0.35 when not given) count on WebGL only.
    present(glow, vig) {
      if (!this.u8) return;
      this.ver++;
      if (this.gl) {
        this.presentGL(glow || 0, vig === undefined || vig === null ? 0.35 : vig);
        return;
      }
      if (this.cw === this.w && this.ch === this.h) {
        this.ctx.putImageData(this.img, 0, 0);
        return;
      }
      this.tmp.getContext('2d').putImageData(this.img, 0, 0);
      this.ctx.imageSmoothingEnabled = !this.crisp;
      this.ctx.drawImage(this.tmp, 0, 0, this.cw, this.ch);
    }

    // Every piece of state is set here, as the on-screen list drawn after the last present left
    // its own.
    presentGL(glow, vig) {
      const gl = this.gl, g3 = this.g3;
      const P = (glow > 0 && g3.prog('screenGlow')) || g3.prog('screen');
      const u = g3.use(P);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, this.cw, this.ch);
      gl.disable(gl.BLEND);
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.disable(gl.SCISSOR_TEST);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
      g3.curBuf = null;
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      gl.enableVertexAttribArray(0);
      gl.disableVertexAttribArray(1);
      gl.disableVertexAttribArray(2);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, this.tex);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, this.w, this.h, gl.RGBA, gl.UNSIGNED_BYTE, this.u8);
      const sx = this.crisp ? Math.max(1, this.cw / this.w) : 1, sy = this.crisp ? Math.max(1, this.ch / this.h) : 1;
      gl.uniform1i(u.uTex, 0);
      gl.uniform4f(u.uSize, this.w, this.h, 1 / this.w, 1 / this.h);
      gl.uniform4f(u.uSharp, sx, sy, 0.5 - 0.5 / sx, 0.5 - 0.5 / sy);
      if (u.uGlow) gl.uniform1f(u.uGlow, glow);
      gl.uniform1f(u.uVig, vig);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      g3.calls++;
    }

    show(ui) {
      if (!ui) return;
      if (this.gl) ui.show(this.g3, null);
      else ui.show(null, this.ctx);
    }
  }

  // ---------------------------------------------------------------------------------------------
  // What the engine offers: every name a game may use

  window.Mur3D = {
    probe: probe,
    family: family,
    NAMES: NAMES,
    bench: bench,
    plan: plan,
    rows: rows,
    line: line,
    LADDER: LADDER,
    Governor: Governor,
    GL: GL,
    Mesh: Mesh,
    Flat: Flat,
    bake: bake,
    M4: M4,
    px: px,
    hexRGB: hexRGB,
    Rig: Rig,
    Skin: Skin,
    Roads: Roads,
    Car: Car,
    U: U,
    Kit: Kit,
    Path: Path,
    Chunks: Chunks,
    Land: Land,
    Trail: Trail,
    Particles: Particles,
    camera: camera,
    chase: chase,
    orbit: orbit,
    Follow: Follow,
    viewOf: viewOf,
    begin: begin,
    Input: Input,
    Menu: Menu,
    Synth: Synth,
    game: game,
    Palette: Palette,
    Tex: Tex,
    RayMap: RayMap,
    Marks: Marks,
    Ray: Ray,
    Screen: Screen,
    planRay: planRay,
    heldRay: heldRay,
    helpersFor: helpersFor,
    wholeSteps: wholeSteps,
    ladderSig: ladderSig,
    fortyOn: fortyOn,
    withForty: withForty,
    UI: UI,
    Letters: Letters,
    GLYPHS: GLYPHS,
    SPECIAL: SPECIAL,
    wholeSize: wholeSize,
    Confetti: Confetti,
    Banners: Banners,
    Emblem: Emblem,
    Stream: Stream,
    Slots: Slots,
    touchPaint: touchPaint,
    tiltOption: tiltOption,
    version: 5,
  };
})();
