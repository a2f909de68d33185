//= The grid-world renderer: a helper's side, and the renderer on the page
  // Takes from the files before: U (01_start.js); pick (04_shaders.js); rayCore (27_grid_core.js).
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

