//= The 2D renderer: a mode-7 ground, a graded sky, meshes baked into sprites
  // Takes from the files before: hexRGB, px, TAU, U (01_start.js); norm3 (02_matrices.js); STRIDE
  // (03_meshes.js).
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

