// A small test harness for the engine scripts, plain JavaScript so that it runs in any engine
// (QuickJS-ng's qjs here, the page host later). It gives the page globals the engine needs when
// they are missing: window, and a document whose canvases record 2D drawing and hand out the
// recording WebGL context of glstub.js.
// Assigned, not declared, so that host/page.js can define the page's own window over it.
globalThis.window = globalThis.window || globalThis;

var T = (function () {
  let failed = 0, passed = 0, current = '';
  function fail(message) {
    failed++;
    console.log('FAIL ' + current + ': ' + message);
  }
  function show(v) {
    try { return JSON.stringify(v); } catch (e) { return String(v); }
  }
  return {
    test(name, fn) {
      current = name;
      const before = failed;
      try { fn(); } catch (e) { fail('threw ' + (e && e.stack || e)); }
      if (failed === before) passed++;
    },
    ok(cond, message) { if (!cond) fail(message || 'not true'); },
    eq(a, b, message) {
      if (show(a) !== show(b)) fail((message || 'values differ') + ': ' + show(a) + ' != ' + show(b));
    },
    near(a, b, eps, message) {
      const xs = Array.isArray(a) || ArrayBuffer.isView(a) ? Array.from(a) : [a];
      const ys = Array.isArray(b) || ArrayBuffer.isView(b) ? Array.from(b) : [b];
      if (xs.length !== ys.length) return fail((message || 'lengths differ') + ': ' + xs.length + ' != ' + ys.length);
      for (let i = 0; i < xs.length; i++) {
        if (!(Math.abs(xs[i] - ys[i]) <= eps)) {
          return fail((message || 'values differ') + ' at ' + i + ': ' + xs[i] + ' != ' + ys[i]);
        }
      }
    },
    throws(fn, text, message) {
      try { fn(); } catch (e) {
        if (text !== undefined && String(e && e.message) !== text) fail((message || 'wrong error') + ': ' + (e && e.message));
        return;
      }
      fail(message || 'did not throw');
    },
    // Ends the run: a failure throws, so the interpreter exits with an error.
    done() {
      console.log(passed + ' passed, ' + failed + ' failed');
      if (failed) throw new Error(failed + ' failed');
    },
  };
})();

// A 2D context that keeps its pixels (putImageData, getImageData) and records every other call.
function Stub2D(canvas) {
  this.canvas = canvas;
  this.calls = [];
  this.pixels = null;
}
Stub2D.prototype.createImageData = function (w, h) {
  return { width: w, height: h, data: new Uint8ClampedArray(w * h * 4) };
};
Stub2D.prototype.putImageData = function (img) {
  this.pixels = new Uint8ClampedArray(img.data);
  this.calls.push(['putImageData']);
};
Stub2D.prototype.getImageData = function (x, y, w, h) {
  const img = this.createImageData(w, h);
  if (this.pixels) img.data.set(this.pixels.subarray(0, img.data.length));
  return img;
};
['save', 'restore', 'scale', 'translate', 'rotate', 'fillRect', 'clearRect', 'drawImage', 'beginPath',
  'moveTo', 'lineTo', 'closePath', 'fill', 'stroke', 'rect', 'clip'].forEach(function (name) {
  Stub2D.prototype[name] = function () { this.calls.push([name].concat(Array.from(arguments))); };
});

function StubCanvas(w, h) {
  this.width = w || 300;
  this.height = h || 150;
  this.ctx2d = null;
  this.gl = null;
}
StubCanvas.prototype.getContext = function (kind, options) {
  if (kind === '2d') return this.ctx2d || (this.ctx2d = new Stub2D(this));
  if (kind === 'webgl' || kind === 'experimental-webgl') {
    if (StubCanvas.noWebGL) return null;
    return this.gl || (this.gl = makeGLStub(this, options));
  }
  return null;
};

if (typeof document === 'undefined') {
  globalThis.document = {
    createElement(tag) { return tag === 'canvas' ? new StubCanvas() : {}; },
  };
}
