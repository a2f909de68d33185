//= Paths, chunked worlds and land: ground with a height at each corner
  // Takes from the files before: colourNumber, hexRGB, U (01_start.js); NO_OPTIONS, pick
  // (04_shaders.js).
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

