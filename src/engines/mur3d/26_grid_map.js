//= The grid-world renderer: the map of cells and the marks on walls and floors
  // Takes from the files before: mod, U (01_start.js).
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

    open(x, y, r, z, step, headroom) {
      const x0 = Math.floor(x - r), x1 = Math.floor(x + r), y0 = Math.floor(y - r), y1 = Math.floor(y + r);
      if (x0 < 0 || y0 < 0 || x1 >= this.w || y1 >= this.h) return false;
      for (let cy = y0; cy <= y1; cy++) {
        for (let cx = x0; cx <= x1; cx++) {
          const i = cy * this.w + cx, f = this.floor[i];
          if (this.solid[i]) return false;
          if (this.mask[i] && z < f + 1) return false;
          if (f > z + step) return false;
          if (this.ceil[i] - Math.max(f, z) < headroom) return false;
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

    move(b, dx, dy, r, step, headroom) {
      let all = true;
      if (dx) {
        if (this.open(b.x + dx, b.y, r, b.z, step, headroom)) b.x += dx;
        else all = false;
      }
      if (dy) {
        if (this.open(b.x, b.y + dy, r, b.z, step, headroom)) b.y += dy;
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
    flow(x, y, step, headroom, through, avoid) {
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
        if (this.ceil[j] - this.floor[j] < headroom && !(through && through[j])) return false;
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

