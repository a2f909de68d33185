// The page's document and window from host/page.js, driven by a fake clock instead of the native
// page host: a stand-in KR (kept values in a map, a screen size, the hash, a console that keeps
// its lines), a KRClock of timers and animation frames, the recording WebGL context of glstub.js
// as the page's WebGL and the recording 2D context of harness.js as its 2D canvas.
// Load after harness.js and glstub.js and before host/page.js.
var Env = {
  now: 1000,
  kept: {},
  lines: [],
  screen: [1280, 720, 1],
  // What the WebGL context says it is; null for a page without WebGL.
  gpu: { renderer: 'llvmpipe (LLVM 19.1.7, 256 bits)', vendor: 'Mesa', caveat: false },
};

globalThis.KR = {
  now: () => Env.now,
  // The harness reports through console.log: those lines are printed, the page's others kept.
  log: (kind, text) => { if (kind === 'log') print(text); else Env.lines.push([kind, text]); },
  kept: (k) => (Object.prototype.hasOwnProperty.call(Env.kept, k) ? Env.kept[k] : null),
  keep: (k, v) => { if (v === null) delete Env.kept[k]; else Env.kept[k] = v; },
  screen: () => Env.screen,
  hash: '',
  page: 'game',
  platform: 'linux x86_64',
  cores: 4,
};

// Timers and animation frames run by Env.advance.
globalThis.KRClock = function (start) {
  this.t = start;
  this.timers = [];
  this.frames = [];
  this.next = 1;
  this.onError = null;
};
KRClock.prototype.timer = function (fn, ms, args, repeat) {
  const id = this.next++;
  this.timers.push({ id: id, fn: fn, at: this.t + Math.max(0, +ms || 0), ms: Math.max(1, +ms || 0), args: args || [], repeat: repeat });
  return id;
};
KRClock.prototype.cancel = function (id) { this.timers = this.timers.filter((t) => t.id !== id); };
KRClock.prototype.frame = function (fn) {
  const id = this.next++;
  this.frames.push({ id: id, fn: fn });
  return id;
};
KRClock.prototype.unframe = function (id) { this.frames = this.frames.filter((f) => f.id !== id); };
KRClock.prototype.run = function (fn, args) {
  try { fn.apply(null, args); } catch (e) { if (this.onError) this.onError(e); else throw e; }
};
KRClock.prototype.tick = function (now) {
  this.t = now;
  for (;;) {
    const due = this.timers.filter((t) => t.at <= now).sort((a, b) => a.at - b.at || a.id - b.id)[0];
    if (!due) break;
    if (due.repeat) due.at += due.ms; else this.cancel(due.id);
    this.run(due.fn, due.args);
  }
  const frames = this.frames;
  this.frames = [];
  for (const f of frames) this.run(f.fn, [now]);
};
KRClock.prototype.waiting = function () { return this.timers.length + this.frames.length; };

globalThis.KRNullGL = function (canvas, options) {
  if (!Env.gpu) return null;
  if (Env.gpu.caveat && options && options.failIfMajorPerformanceCaveat) return null;
  const gl = makeGLStub(canvas, options);
  const plain = gl.getParameter;
  gl.RENDERER = 0x1F01;
  gl.VENDOR = 0x1F00;
  gl.getParameter = (p) => (p === 0x1F01 || p === 0x9246 ? Env.gpu.renderer : p === 0x1F00 || p === 0x9245 ? Env.gpu.vendor :
    p === 0x0D33 ? 4096 : plain(p));
  const ext = gl.getExtension;
  gl.getExtension = (name) => (name === 'WEBGL_debug_renderer_info' ? { UNMASKED_RENDERER_WEBGL: 0x9246, UNMASKED_VENDOR_WEBGL: 0x9245 } : ext(name));
  gl.getShaderPrecisionFormat = () => ({ precision: 23 });
  return gl;
};
globalThis.KRCanvas2D = function (canvas) { return new Stub2D(canvas); };

// Moves the clock on by ms in steps of `frame` ms (a 60 Hz screen by default), ticking the page.
Env.advance = function (ms, frame) {
  frame = frame || 1000 / 60;
  const end = Env.now + ms;
  while (Env.now + frame <= end + 1e-9) {
    Env.now += frame;
    KRHost.tick(Env.now);
  }
};

// The new-game 3D page's body, as a game's page gives it.
Env.page3d = '<div id="view"><canvas id="gl" class="world hidden"></canvas><canvas id="flat" class="world hidden"></canvas>' +
  '<div id="title" class="screen hidden"><h1>Game</h1><div class="menu"><div class="item" data-do="play">Play</div></div></div>' +
  '<div id="loading"><div class="bar"><i id="loadbar"></i></div><p id="loadtext"></p></div>' +
  '<div id="fps" class="hidden"></div></div>';
