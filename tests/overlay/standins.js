// Stand-ins for what the capture and the overlay take from the page: a 2D context that keeps a
// premultiplied pixel store, a WebGL context that draws nothing and tells of deleted textures, and
// a small Mur3D whose GL and UI keep the members the capture reads, changed as Mur3D changes them.
// MUR3D_CALLS lists the stand-in's own methods as they ran, so tests see that each still runs.
(function (g) {
  "use strict";

  const calls = [];
  g.MUR3D_CALLS = calls;

  // ---- 2D context: a premultiplied store, read out straight ----------------------------------
  function C2D(canvas) {
    this.canvas = canvas;
    this.W = canvas.width;
    this.H = canvas.height;
    this.px = new Uint8Array(this.W * this.H * 4);
  }
  C2D.prototype = {
    __resize() {
      this.W = this.canvas.width;
      this.H = this.canvas.height;
      this.px = new Uint8Array(this.W * this.H * 4);
    },
    // Sets one pixel from straight r, g, b, a (the test's own shorthand, not a browser call).
    dot(x, y, r, gr, b, a) {
      const at = (y * this.W + x) * 4;
      const pm = (c) => Math.round((c * a) / 255);
      this.px.set([pm(r), pm(gr), pm(b), a], at);
    },
    getImageData(x, y, w, h) {
      const data = new Uint8ClampedArray(w * h * 4);
      for (let j = 0; j < h; j++) {
        for (let i = 0; i < w; i++) {
          const sx = x + i;
          const sy = y + j;
          if (sx < 0 || sy < 0 || sx >= this.W || sy >= this.H) continue;
          const s = (sy * this.W + sx) * 4;
          const d = (j * w + i) * 4;
          const a = this.px[s + 3];
          for (let c = 0; c < 3; c++) data[d + c] = a === 0 ? 0 : a === 255 ? this.px[s + c] : Math.round((this.px[s + c] * 255) / a);
          data[d + 3] = a;
        }
      }
      return { width: w, height: h, data };
    },
  };
  g.KRCanvas2D = C2D;

  // ---- WebGL context that draws nothing ------------------------------------------------------------
  const SAMPLES = 0x80a9;
  function NullGL(canvas, options) {
    const antialias = options.antialias !== false;
    return {
      canvas,
      SAMPLES,
      getContextAttributes: () => ({ antialias }),
      getParameter: (p) => (p === SAMPLES ? (antialias ? 4 : 0) : null),
      deleteTexture(t) {
        if (NullGL.deleted) NullGL.deleted("texture", t);
      },
    };
  }
  NullGL.deleted = null;
  g.KRNullGL = NullGL;

  // ---- Mur3D's letters -------------------------------------------------------------------------------
  const CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.,:;!?-+/()'\"%=<>_*#&[]";
  const ROWS = [
    "14 17 19 21 25 17 14", "4 12 4 4 4 4 14", "14 17 1 2 4 8 31", "31 2 4 2 1 17 14", "2 6 10 18 31 2 2",
    "31 16 30 1 1 17 14", "6 8 16 30 17 17 14", "31 1 2 4 8 8 8", "14 17 17 14 17 17 14", "14 17 17 15 1 2 12",
    "14 17 17 31 17 17 17", "30 17 17 30 17 17 30", "14 17 16 16 16 17 14", "28 18 17 17 17 18 28",
    "31 16 16 30 16 16 31", "31 16 16 30 16 16 16", "14 17 16 23 17 17 15", "17 17 17 31 17 17 17",
    "14 4 4 4 4 4 14", "7 2 2 2 2 18 12", "17 18 20 24 20 18 17", "16 16 16 16 16 16 31", "17 27 21 21 17 17 17",
    "17 17 25 21 19 17 17", "14 17 17 17 17 17 14", "30 17 17 30 16 16 16", "14 17 17 17 21 18 13",
    "30 17 17 30 20 18 17", "15 16 16 14 1 1 30", "31 4 4 4 4 4 4", "17 17 17 17 17 17 14", "17 17 17 17 17 10 4",
    "17 17 17 21 21 21 10", "17 17 10 4 10 17 17", "17 17 10 4 4 4 4", "31 1 2 4 8 16 31", "0 0 0 0 0 12 12",
    "0 0 0 0 12 4 8", "0 12 12 0 12 12 0", "0 12 12 0 12 4 8", "4 4 4 4 4 0 4", "14 17 1 2 4 0 4", "0 0 0 14 0 0 0",
    "0 4 4 31 4 4 0", "1 1 2 4 8 16 16", "2 4 8 8 8 4 2", "8 4 2 2 2 4 8", "4 4 8 0 0 0 0", "10 10 0 0 0 0 0",
    "25 25 2 4 8 19 19", "0 0 31 0 31 0 0", "2 4 8 16 8 4 2", "8 4 2 1 2 4 8", "0 0 0 0 0 0 31",
    "0 4 21 14 21 4 0", "10 10 31 10 31 10 10", "12 18 20 8 21 18 13", "14 8 8 8 8 8 14", "14 2 2 2 2 2 14",
  ].map((r) => r.split(" ").map(Number));
  const GX = [];
  const GW = [];
  for (const rows of ROWS) {
    let lo = 5;
    let hi = -1;
    for (const r of rows) for (let c = 0; c < 5; c++) if (r & (16 >> c)) (lo = Math.min(lo, c)), (hi = Math.max(hi, c));
    GX.push(hi < 0 ? 0 : lo);
    GW.push(hi < 0 ? 3 : hi - lo + 1);
  }
  const cellOf = (ch) => CHARS.indexOf(ch.toUpperCase());
  const Letters = {
    width(s, k) {
      const size = k || 1;
      let x = 0;
      for (const ch of String(s)) {
        const cell = ch === " " ? -1 : cellOf(ch);
        x += cell < 0 ? 4 * size : (GW[cell] + 1) * size;
      }
      return Math.max(0, x - size);
    },
  };

  function UI() {
    this.L = Letters;
    this.q = new Float32Array(16 * 512);
    this.n = 0;
    this.w = 320;
    this.h = 180;
    this.tex = null;
    this.vu = null;
    this.cv = null;
  }
  UI.ORD = [0, 1, 2, 0, 2, 3];
  UI.prototype = {
    begin(w, h) {
      this.n = 0;
      this.w = w;
      this.h = h;
    },
    quad(x0, y0, x1, y1, x2, y2, x3, y3, u0, v0, u1, v1, col, a) {
      if ((this.n + 1) * 16 > this.q.length) {
        const grown = new Float32Array(this.q.length * 2);
        grown.set(this.q);
        this.q = grown;
      }
      this.q.set([x0, y0, x1, y1, x2, y2, x3, y3, u0, v0, u1, v1, col, a === undefined ? 1 : a, 0, 0], this.n * 16);
      this.n++;
    },
    rect(x, y, w, h, col, a) {
      this.quad(x, y, x + w, y, x + w, y + h, x, y + h, 2, 42, 6, 46, col, a);
    },
    text(s, x, y, k, col, a) {
      const size = Math.max(1, Math.round(k || 1));
      let px = Math.round(x);
      const py = Math.round(y);
      for (const ch of String(s)) {
        const cell = ch === " " ? -1 : cellOf(ch);
        if (cell < 0) {
          px += 4 * size;
          continue;
        }
        const u = (cell % 42) * 6 + GX[cell];
        const v = Math.floor(cell / 42) * 8;
        const w = GW[cell] * size;
        this.quad(px, py, px + w, py, px + w, py + 7 * size, px, py + 7 * size, u, v, u + GW[cell], v + 7, col, a);
        px += (GW[cell] + 1) * size;
      }
      return px;
    },
    sheet() {
      if (!this.cv) {
        this.cv = g.document.createElement("canvas");
        this.cv.width = 256;
        this.cv.height = 128;
        const ctx = this.cv.getContext("2d");
        ctx.dot(0, 0, 255, 255, 255, 255);
        ctx.dot(1, 0, 255, 255, 255, 128);
      }
      return this.cv;
    },
    show(g3) {
      calls.push(["show", this.n]);
      if (!this.n || !g3) return;
      if (!this.tex) this.tex = g3.picture(this.sheet(), { nearest: true, rgba: true });
      this.vu = new Uint8Array(this.q.length / 16 * 6 * 20);
      this.vu.fill(7);
    },
  };

  // ---- Mur3D's renderer ---------------------------------------------------------------------------------
  function GL(canvas, opts) {
    this.canvas = canvas;
    this.gl = canvas.getContext("webgl", opts || {});
    this.vp = new Float32Array(16);
    this.skyVP = new Float32Array(16);
    this.eye = [0, 0, 0];
    this.fov = 1;
    this.vh = 0;
    this.L = {
      sun: [0, 1, 0], sunCol: [1, 0.9, 0.8], amb: [0.2, 0.2, 0.3], ground: [0.1, 0.1, 0.05],
      fogCol: [0.5, 0.6, 0.7], fogSun: [0.9, 0.8, 0.6], fog: [10, 100],
    };
    this.held = undefined;
    this.tint = [1, 1, 1];
    this.flip = 0;
    this.windT = undefined;
    this.windy = undefined;
    this.windG = undefined;
    this.sh = null;
    this.domeH = null;
    this.again = null;
  }
  GL.prototype = {
    upload(mesh, dynamic) {
      calls.push(["upload"]);
      return { n: mesh.n, dynamic: !!dynamic };
    },
    update(h, mesh) {
      calls.push(["update"]);
      h.n = mesh.n;
    },
    free(h) {
      calls.push(["free", h.__kr || 0]);
      h.n = 0;
    },
    picture(canvas, o) {
      calls.push(["picture"]);
      return { canvas, o };
    },
    texture(canvas, mip) {
      calls.push(["texture"]);
      // `again` hands back a texture already made, as Mur3D does when it redraws one.
      return this.again || { canvas, mip };
    },
    begin(ex, ey, ez, tx, ty, tz, fov, near, far, roll, rect) {
      calls.push(["begin"]);
      this.eye = [ex, ey, ez];
      this.fov = fov;
      this.vh = rect ? rect[3] : this.canvas.height;
      for (let k = 0; k < 16; k++) {
        this.vp[k] = k + ex;
        this.skyVP[k] = -k;
      }
    },
    light(o) {
      calls.push(["light"]);
      Object.assign(this.L, o);
    },
    hold(k) {
      calls.push(["hold"]);
      this.held = k;
    },
    shine(r, gr, b) {
      calls.push(["shine"]);
      this.tint = [r, gr, b];
    },
    wind(t, reach, gusts) {
      calls.push(["wind"]);
      this.windT = t;
      this.windy = reach;
      this.windG = gusts;
    },
    mirror(on) {
      calls.push(["mirror"]);
      this.flip = on ? 1 : 0;
    },
    still() {
      calls.push(["still"]);
    },
    lit() {
      calls.push(["lit"]);
    },
    moved() {
      calls.push(["moved"]);
    },
    shadows(o) {
      calls.push(["shadows"]);
      if (o && o.off) return false;
      const lvp = [];
      for (let k = 0; k < 16; k++) lvp.push(k / 2);
      this.sh = { size: 1024, lvp, dark: 0.5, bias: 0.25, k: 0.75, n: 0, on: false };
      return true;
    },
    caster(h) {
      calls.push(["caster"]);
      if (h && h.n > 0) {
        this.sh.n++;
        this.sh.on = true;
      }
    },
    shadowsDone() {
      calls.push(["shadowsDone"]);
    },
    through() {
      calls.push(["through"]);
    },
    dome(tex, turn) {
      calls.push(["dome"]);
      if (!this.domeH) this.domeH = this.upload({ n: 1, buf: new Uint8Array(20) }, false);
    },
    fx(h, mesh) {
      calls.push(["fx"]);
      if (mesh) this.update(h, mesh);
    },
    bloom(o) {
      calls.push(["bloom"]);
      return !(o && o.skip);
    },
    grade(o) {
      calls.push(["grade"]);
      return !(o && o.skip);
    },
    glow() {
      calls.push(["glow"]);
    },
    sea() {
      calls.push(["sea"]);
    },
    sky() {
      calls.push(["sky"]);
    },
    water() {
      calls.push(["water"]);
    },
  };

  g.Mur3D = { GL, UI };
})(this);
