// The page globals the engine needs when a suite runs in qjs with no page around it: window, and
// a document whose canvases record 2D drawing and hand out the recording WebGL context of
// glstub.js. In the page host the page's own window and document stay.
// Assigned, not declared, so that host/page.js can define the page's own window over it.
globalThis.window = globalThis.window || globalThis;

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
