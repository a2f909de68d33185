//= Paths, chunked worlds and land: paths, and a world's still things in chunks
  // Takes from the files before: U (01_start.js); Mesh (03_meshes.js); NO_OPTIONS, pick
  // (04_shaders.js).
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

