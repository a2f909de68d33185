// Pages of a host script suite's own: a global object with a recording stand-in for KR and the
// named host scripts loaded as the page host loads them, and canvas elements that behave as the
// page's document makes them. Inside a page host (whose runner gives HOST) the 2D and null WebGL
// contexts are the page's own. The runner gives readText(path) and the top of the tree as SOURCE_DIR.
var HostPage = (function () {
  "use strict";

  // A stand-in for the host object that checks arguments as the native one does and records calls.
  function fakeKR(opts) {
    opts = opts || {};
    const calls = { audio: [], buffers: [], log: [] };
    const clock = { now: 1000, audio: 0 };
    const number = (v) => { if (typeof v !== "number") throw new TypeError("not a number: " + v); return v; };
    const kr = {
      now() { return clock.now; },
      log(kind, text) {
        if (typeof kind !== "string" || typeof text !== "string") throw new TypeError("not a string");
        calls.log.push([kind, text]);
      },
      gpu: opts.gpu === undefined ? "Test Adapter 9000" : opts.gpu,
      gpuVendor: "Kestrune",
      cores: 4,
    };
    if (opts.rate) {
      kr.audio = function (op, a, b, c, d, e, f) {
        if (arguments.length < 7) throw new TypeError("missing argument");
        calls.audio.push([op, a, b, c, d, e, f].map(number));
      };
      kr.audioBuffer = function (id, samples) {
        if (arguments.length < 2) throw new TypeError("missing argument");
        if (!(samples instanceof Float32Array)) throw new TypeError("not a Float32Array");
        calls.buffers.push([number(id), Array.from(samples)]);
      };
      kr.audioTime = function () { return clock.audio; };
      kr.audioRate = opts.rate;
    }
    return { kr, calls, clock };
  }

  // Runs a host script as the page host does: one function applied to the global object.
  function load(g, name) {
    const text = readText(SOURCE_DIR + "/host/" + name);
    new Function("globalThis", text)(g);
  }

  // Inside a page host (whose test runner gives HOST), the contexts come from the page itself: its
  // KR (its lines watched on their way to the page's console), its KRCanvas2D and KRNullGL as the
  // page host loaded them, and its own canvas elements. Sound needs a page opened with a rate of
  // its own, so audio.js keeps the stand-in.
  const inPageHost = typeof HOST === "object" && typeof document === "object";
  let watched = null;
  function pageOwn(opts) {
    const kr = globalThis.KR;
    if (!watched) {
      const log = kr.log;
      kr.log = function (kind, text) {
        log.apply(kr, arguments);
        watched.push([kind, text]);
      };
    }
    watched = [];
    kr.gpu = "gpu" in opts ? opts.gpu : "Test Adapter 9000";
    const g = { KR: kr, __own: true };
    for (const name of ["KRCanvas2D", "CanvasGradient", "CanvasPattern", "ImageData", "KRNullGL"]) g[name] = globalThis[name];
    g.__host = { kr, calls: { log: watched } };
    return g;
  }

  // A global object of the test's own with the stand-in KR and the named host scripts loaded.
  function page(opts, scripts) {
    if (inPageHost && !opts.rate && scripts.every((s) => s === "canvas2d.js" || s === "nullgl.js")) return pageOwn(opts);
    const host = fakeKR(opts);
    const g = { KR: host.kr };
    for (const s of scripts) load(g, s);
    g.__host = host;
    return g;
  }

  // A canvas element as the document makes it: a size set clears a 2D canvas even when unchanged.
  function canvas(g, w, h) {
    if (g.__own) {
      const own = document.createElement("canvas");
      if (w !== undefined) own.width = w;
      if (h !== undefined) own.height = h;
      return own;
    }
    const c = { __w: 300, __h: 150, __ctx: null, __kind: null };
    const size = (key) => ({
      get() { return this[key]; },
      set(v) {
        v = Math.max(0, v | 0);
        if (v !== this[key] || this.__kind === "2d") {
          this[key] = v;
          if (this.__ctx && typeof this.__ctx.__resize === "function") this.__ctx.__resize();
        }
      },
    });
    Object.defineProperty(c, "width", size("__w"));
    Object.defineProperty(c, "height", size("__h"));
    c.getContext = function (kind, options) {
      kind = String(kind);
      const want = kind === "2d" ? "2d" : kind === "webgl" || kind === "experimental-webgl" ? "webgl" : null;
      if (!want) return null;
      if (this.__ctx) return this.__kind === want ? this.__ctx : null;
      this.__ctx = want === "2d" ? new g.KRCanvas2D(this, options) : g.KRNullGL(this, options || {});
      this.__kind = want;
      return this.__ctx;
    };
    if (w !== undefined) c.width = w;
    if (h !== undefined) c.height = h;
    return c;
  }

  return { fakeKR, load, page, canvas };
})();

// Bytes from base64 text (the engine may have no atob).
HostPage.base64 = function (text) {
  const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const clean = text.replace(/[^A-Za-z0-9+/]/g, "");
  const out = new Uint8Array(Math.floor(clean.length * 3 / 4));
  let bits = 0, n = 0, o = 0;
  for (const ch of clean) {
    bits = (bits << 6) | digits.indexOf(ch);
    n += 6;
    if (n >= 8) { n -= 8; out[o++] = (bits >> n) & 255; }
  }
  return out;
};
