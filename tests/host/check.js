// Shared helpers for the host script tests: a small runner, assertions, a recording stand-in for KR
// and canvas elements that behave as the page's document makes them. Engine-neutral: the runner
// that loads this file provides readText(path) and the top of the source tree as SOURCE_DIR.
var Check = (function () {
  "use strict";
  const tests = [];

  function test(name, fn) { tests.push({ name, fn }); }

  function show(v) {
    try {
      // objects are shown with their keys sorted, so that eq compares them whatever their order
      return typeof v === "string" ? JSON.stringify(v) : JSON.stringify(v, (k, x) => {
        if (ArrayBuffer.isView(x)) return Array.from(x);
        if (typeof x === "number" && !Number.isFinite(x)) return String(x);
        if (x !== null && typeof x === "object" && !Array.isArray(x)) {
          return Object.fromEntries(Object.keys(x).sort().map((key) => [key, x[key]]));
        }
        return x;
      });
    } catch (e) {
      return String(v);
    }
  }

  function fail(msg) { throw new Error(msg); }
  function eq(actual, expected, what) {
    const a = show(actual), e = show(expected);
    if (a !== e) fail((what ? what + ": " : "") + "got " + a + ", expected " + e);
  }
  function ok(cond, what) { if (!cond) fail(what || "expected true"); }
  function near(actual, expected, tol, what) {
    if (!(Math.abs(actual - expected) <= tol)) fail((what ? what + ": " : "") + "got " + actual + ", expected " + expected + " ± " + tol);
  }
  function noThrow(fn, what) {
    try { fn(); } catch (e) { fail((what ? what + ": " : "") + "threw " + e); }
  }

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

  // Runs every test in turn (a test may return a promise); resolves to the number that failed.
  async function run(label) {
    let passed = 0, failed = 0;
    for (const t of tests) {
      try {
        await t.fn();
        passed++;
      } catch (e) {
        failed++;
        print("FAIL " + label + ": " + t.name + ": " + (e && e.message ? e.message : e));
        if (e && e.stack) print(e.stack);
      }
    }
    print(label + ": " + passed + " passed, " + failed + " failed");
    return failed;
  }

  return { test, eq, ok, near, noThrow, fail, fakeKR, load, page, canvas, run, show };
})();

// Bytes from base64 text (the engine may have no atob).
Check.base64 = function (text) {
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
