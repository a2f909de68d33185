// Mur2D: the 2D engine for games drawn in pixels, a 480 x 270 canvas scaled up crisp.
// Load after pad.js and mur3d.js: it builds on Mur3D's probe and processor test, its governor,
// ladder helpers, input, sound, letters and touch paint, and adds what every 2D game shares: the
// game object (looks, pace, loop, shake, fade, menus, options, saves), tile maps, sprites,
// backgrounds, particles, light, the pixel font and menus. A second load keeps the first engine.
// Everything is drawn once into canvases and copied after, so a frame makes nothing new.
//
// Sections, in order; each opens with a rule and these words:
//   Small tools
//   Canvases
//   Looks and tiers (and the pace a game is drawn at)
//   Controls, saves and the camera
//   The game object (canvas fitting, look and pace, loop, shake, hit-stop, lean and tilt, fades)
//   Tile maps
//   Sprites
//   Backgrounds
//   Particles
//   Light
//   The pixel font
//   Menus (and the options every game has)
//   What the engine offers: every name a game may use
(function () {
  'use strict';
  if (window.Mur2D) return;
  const M3 = window.Mur3D;
  if (!M3) throw new Error('mur2d.js needs ../mur3d.js loaded first');

  // ---------------------------------------------------------------------------------------------
  // Small tools (a few repeat Mur3D's: the engine reaches only what Mur3D exports)

  const U = M3.U, TAU = Math.PI * 2, DOT = ' \u00b7 ';

  function perfNow() {
    const p = window.performance;
    return p && p.now ? p.now() : Date.now();
  }

  function pick(v, d) { return v === undefined || v === null ? d : v; }

  function storage() {
    try { return window.localStorage || null; } catch (e) { return null; }
  }

  function readKept(key) {
    const s = storage();
    if (!s) return null;
    try {
      const v = JSON.parse(s.getItem(key));
      return v && typeof v === 'object' ? v : null;
    } catch (e) {
      return null;
    }
  }

  function writeKept(key, value) {
    const s = storage();
    if (!s) return false;
    try {
      s.setItem(key, JSON.stringify(value));
      return true;
    } catch (e) {
      return false;
    }
  }

  // A colour as CSS text: "#rrggbb" for a 0xrrggbb number, anything else as it is.
  function css(c) { return typeof c === 'number' ? U.hex(c) : String(c); }

  // A colour as [r, g, b] from "#rgb", "#rrggbb", "rgb(…)" text or a 0xrrggbb number.
  function rgbOf(c) {
    if (typeof c === 'number') return M3.hexRGB(c);
    if (Array.isArray(c)) return [c[0] | 0, c[1] | 0, c[2] | 0];
    const s = String(c).trim();
    let m = /^#([0-9a-f]{3})$/i.exec(s);
    if (m) return [0, 1, 2].map((i) => parseInt(m[1][i] + m[1][i], 16));
    m = /^#([0-9a-f]{6})/i.exec(s);
    if (m) return M3.hexRGB(parseInt(m[1], 16));
    m = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/i.exec(s);
    if (m) return [Math.round(+m[1]), Math.round(+m[2]), Math.round(+m[3])];
    return [0, 0, 0];
  }

  // ---------------------------------------------------------------------------------------------
  // Canvases

  function mk(w, h) {
    const c = window.document.createElement('canvas');
    c.width = Math.max(1, w | 0);
    c.height = Math.max(1, h | 0);
    return c;
  }

  function ctx(c) {
    const g = c && c.getContext ? c.getContext('2d') : null;
    if (!g) return null;
    g.imageSmoothingEnabled = false;
    return g;
  }

  // Straight RGBA bytes laid into a canvas as they are (exact in every browser).
  function putPixels(c, bytes) {
    const g = ctx(c), img = g.createImageData(c.width, c.height);
    img.data.set(bytes);
    g.putImageData(img, 0, 0);
    return c;
  }

  // The canvas's straight RGBA bytes.
  function pixelsOf(c) {
    const g = c.getContext('2d');
    return g.getImageData(0, 0, c.width, c.height).data;
  }

  // ---------------------------------------------------------------------------------------------
  // Looks and tiers: what a 2D game draws for the box (a game reads its tier and decides what
  // each number means for it), and the pace it is drawn at.

  const LOOKS = {
    light: { light: 4, glows: 6, parts: 0.55, cap: 200, layers: 2, extras: 0, depth: 0, fore: 0, reflect: 0 },
    full: { light: 2, glows: 40, parts: 1, cap: 480, layers: 3, extras: 1, depth: 1, fore: 1, reflect: 1 },
    rich: { light: 1, glows: 90, parts: 1.35, cap: 720, layers: 3, extras: 2, depth: 2, fore: 1, reflect: 1 },
  };
  const RANK = { light: 0, full: 1, rich: 2 };
  const LOOK_NAMES = ['light', 'full', 'rich'];

  function tier(name, fps) { return Object.assign({ name: name, fps: fps }, LOOKS[name]); }

  const TIERS = [tier('light', 30), tier('full', 30), tier('light', 60), tier('full', 60), tier('rich', 60)];

  function paceOf(p) { return p === 60 || p === '60' ? 60 : p === 30 || p === '30' ? 30 : 0; }
  function lookOf(l) { return RANK[l] === undefined ? '' : l; }

  // The tiers, low to high, for a look ("auto", "light", "full", "rich") and a pace ("auto", "60", "30").
  function ladder(look, pace) {
    const l = lookOf(look), p = paceOf(pace);
    if (l && p) return [tier(l, p)];
    if (l) return [tier(l, 30), tier(l, 60)];
    if (p) return LOOK_NAMES.map((n) => tier(n, p));
    return TIERS.map((t) => tier(t.name, t.fps));
  }

  // The best rung whose look is no richer than `look`: the richest such look, then the faster pace.
  function rungFor(lad, look) {
    const most = RANK[look] === undefined ? 2 : RANK[look];
    let best = -1, rank = -1, fps = -1;
    for (let i = 0; i < lad.length; i++) {
      const r = RANK[lad[i].name];
      if (r > most) continue;
      if (r > rank || (r === rank && lad[i].fps > fps)) {
        best = i;
        rank = r;
        fps = lad[i].fps;
      }
    }
    return best < 0 ? 0 : best;
  }

  // Each tier's name and fps, joined with blanks: what a kept rung belongs to.
  function signature(lad) { return lad.map((t) => t.name + t.fps).join(' '); }

  // Where to start and how high to go, from the probe, the processor test and the ladder.
  function plan(probe, bench, slow, lad) {
    const p = probe || {};
    const cpu = bench && typeof bench.cpu === 'number' ? Math.round(bench.cpu * Math.max(1, slow || 1) * 10) / 10 : null;
    const has60 = lad.some((t) => t.fps === 60);
    const arm = /^arm/.test(p.arch || '');
    let want = 'full', top = 'rich', why;
    if (p.family === 'pi3' || (arm && p.memory > 0 && p.memory <= 1)) {
      want = 'light';
      top = has60 ? 'light' : 'full';
      why = p.family === 'pi3' ? 'a Pi 3' : 'a small board (1 GB)';
    } else if (cpu !== null && cpu > 60) {
      want = 'light';
      top = 'full';
      why = 'a slow processor (script ' + cpu + ' ms)';
    } else if (cpu !== null && cpu < 12 && p.webgl1 && !p.software) {
      want = 'rich';
      why = 'a fast processor (script ' + cpu + ' ms) and a GPU';
    } else {
      why = cpu === null ? 'no test' : 'room to spare (script ' + cpu + ' ms)';
    }
    const rung = rungFor(lad, want);
    return { rung: rung, top: Math.max(rung, rungFor(lad, top)), why: why };
  }

  // Mur3D's governor, judged by the frame's own work: the 90th percentile of each window's work
  // over 70% of the frame's interval (or more than 6% late frames) steps down before a stutter
  // shows; a rung that failed twice is never climbed to again.
  const MOST_WORKS = 256;

  class Governor extends M3.Governor {
    constructor(lad, rung, top, change) {
      super(lad, rung, top, change);
      this.works = new Float64Array(MOST_WORKS);
      this.nw = 0;
      this.fails = new Uint8Array(lad.length);
      this.p90 = 0;
    }

    work(ms) {
      super.work(ms);
      if (this.prev >= this.wait && this.nw < MOST_WORKS) this.works[this.nw++] = ms;
    }

    clear(now) {
      super.clear(now);
      this.nw = 0;
    }

    // The value at floor(0.9 n) of the window's sorted work (0 with none).
    percentile() {
      const a = this.works, n = this.nw;
      for (let i = 1; i < n; i++) {
        const v = a[i];
        let j = i - 1;
        while (j >= 0 && a[j] > v) { a[j + 1] = a[j]; j--; }
        a[j + 1] = v;
      }
      return n ? a[Math.floor(0.9 * n)] : 0;
    }

    judge(now, iv) {
      const share = this.late / Math.max(1, this.n), p90 = this.percentile();
      this.p90 = p90;
      this.clear(now);
      if (this.lock) return;
      const busy = p90 > 0.7 * iv;
      if ((busy || share > 0.06) && this.rung > 0) {
        const r = this.rung;
        if (this.fails[r] < 255) this.fails[r]++;
        if (this.fails[r] >= 2 || this.quiet > 0) this.top = Math.min(this.top, r - 1);
        const why = busy ? 'busy ' + p90.toFixed(1) + ' ms of ' + Math.round(iv) : 'late ' + Math.round(share * 100) + '%';
        this.calm = 0;
        this.quiet = 0;
        this.set(r - 1, why, now);
      } else if (share === 0 && p90 < 0.35 * iv) {
        this.calm++;
        if (this.quiet > 0) this.quiet--;
        if (this.calm >= 3 && this.rung < this.top && this.fails[this.rung + 1] < 2) {
          this.calm = 0;
          this.set(this.rung + 1, 'room to spare', now);
          this.quiet = 2;
        }
      } else {
        this.calm = 0;
        if (this.quiet > 0) this.quiet--;
      }
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Controls, saves and the camera

  function pad() { return window.TumblePad || null; }

  const STILL = { x: 0, y: 0 };

  // One player's buttons and stick (0: anyone), with presses buffered for `take`.
  class Control {
    constructor(G, n) {
      this.G = G;
      this.n = Math.max(0, n | 0);
      this.took = Object.create(null);
    }

    player() {
      const P = pad();
      return P && P.player && this.n > 0 ? P.player(this.n) : null;
    }

    held(b) {
      const P = pad(), input = this.G.input;
      if (this.n === 0) {
        if (input && input.key(b)) return true;
        if (!P || !P.players) return false;
        const list = P.players();
        for (let i = 0; i < list.length; i++) if (list[i].held(b)) return true;
        return !!(P.held && P.held(b));
      }
      const p = this.player();
      if (p && p.held(b)) return true;
      return this.n === 1 && !!(input && input.key(b));
    }

    stick() {
      const P = pad();
      if (this.n === 0) return P && P.stick ? P.stick() : STILL;
      const p = this.player();
      return p ? p.stick() : STILL;
    }

    x() {
      const s = this.stick(), d = (this.held('right') ? 1 : 0) - (this.held('left') ? 1 : 0);
      return d || (Math.abs(s.x) > 0.25 ? s.x : 0);
    }

    y() {
      const s = this.stick(), d = (this.held('down') ? 1 : 0) - (this.held('up') ? 1 : 0);
      return d || (Math.abs(s.y) > 0.4 ? s.y : 0);
    }

    // True once for a press of b within the last ms (120: a buffered jump) not taken yet here.
    take(b, ms) {
      const at = this.G.pressAt[Math.min(this.n, 4)][b];
      if (!(at > 0) || this.took[b] === at || perfNow() - at > pick(ms, 120)) return false;
      this.took[b] = at;
      return true;
    }

    rumble(s, w, ms) { this.G.rumble(s, w, ms, this.n || undefined); }
  }

  // A game's save: fresh() with what was saved under id laid over it a level deep.
  function hashHas(word) {
    const h = String((window.location && window.location.hash) || '');
    return new RegExp('(?:^|[#&-])' + word + '(?![a-z0-9])').test(h);
  }

  function plainObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }

  class Store {
    constructor(id, fresh) {
      this.id = String(id);
      this.fresh = typeof fresh === 'function' ? fresh : () => ({});
      this.demo = hashHas('demo');
      this.data = this.fresh();
      const saved = this.demo ? null : readKept(this.id);
      if (saved) {
        for (const k of Object.keys(saved)) {
          if (plainObject(this.data[k]) && plainObject(saved[k])) Object.assign(this.data[k], saved[k]);
          else this.data[k] = saved[k];
        }
      }
    }

    save() { return !this.demo && writeKept(this.id, this.data); }

    wipe() {
      this.data = this.fresh();
      return this.save();
    }
  }

  // Moves a camera {x, y, w, h} towards centring (x, y), kept inside maxW and maxH when given.
  function follow(cam, x, y, dt, o) {
    o = o || {};
    const k = pick(o.k, 6), ky = pick(o.ky, k);
    cam.x += (x - cam.w / 2 - cam.x) * (1 - Math.exp(-k * dt));
    cam.y += (y - cam.h / 2 - cam.y) * (1 - Math.exp(-ky * dt));
    if (o.maxW !== undefined) cam.x = U.clamp(cam.x, 0, Math.max(0, o.maxW - cam.w));
    if (o.maxH !== undefined) cam.y = U.clamp(cam.y, 0, Math.max(0, o.maxH - cam.h));
    return cam;
  }

  // ---------------------------------------------------------------------------------------------
  // The game object: the pixel canvas fitted to the screen at a whole-number scale, the look and
  // pace picked for the box and held by the governor, the fixed-step loop, shake, hit-stop, a
  // lean and a tilt of the view, a fade, menus, options and saves.

  const DEFAULTS = { music: 6, sound: 8, rumble: 1, shake: 2, fx: 'auto', pace: 'auto' };
  const BASE_KEYS = {
    Enter: 'a', NumpadEnter: 'a', Escape: 'back', Backspace: 'back', BrowserBack: 'back', GoBack: 'back',
    ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right',
  };
  const KEY_NAMES = { a: 'ENTER', b: 'ESC', start: 'P', back: 'ESC' };
  const SHAKES = [0, 0.5, 1];
  const BOX_KEY = 'tumble:box';
  const TELL_EVERY = 300000;

  function hashNumber(re) {
    const m = re.exec(String((window.location && window.location.hash) || ''));
    return m ? m[1] : null;
  }

  function freshRan() { return { frames: 0, late: 0, worst: 0, secs: 0, work: 0, low: 1e9 }; }

  class Game {
    constructor(o) {
      this.o = o || {};
      const G = this;
      this.w = this.o.w || 480;
      this.h = this.o.h || 270;
      this.DT = 1 / 60;
      this.ready = false;
      this.frame = 0;
      this.time = 0;
      this.steps = 0;
      this.test = hashHas('test');
      this.demo = hashHas('demo');
      this.showFps = hashHas('fps');
      const slow = hashNumber(/slow=(\d+(?:\.\d+)?)/);
      this.slow = slow === null ? 1 : Math.max(1, +slow);
      this.force = hashNumber(/tier=(light|full|rich)/);
      this.forcePace = hashNumber(/pace=(30|60)/);
      this.ox = 0;
      this.oy = 0;
      this.trauma = 0;
      this.stopT = 0;
      this.fadeK = 0;
      this.fadeV = 0;
      this.fadeFn = null;
      this.zoom = 1;
      this.zoomTo = 1;
      this.zoomK = 4;
      this.tilt = 0;
      this.tiltV = 0;
      this.zx = this.w / 2;
      this.zy = this.h / 2;
      this.opts = Object.assign({}, DEFAULTS);
      this.probe = null;
      this.bench = null;
      this.plan = null;
      this.gov = null;
      this.ladder = null;
      this.tier = null;
      this.rung = 0;
      this.canvas = this.o.canvas || mk(this.w, this.h);
      this.canvas.width = this.w;
      this.canvas.height = this.h;
      this.g = this.canvas.getContext('2d', { alpha: false });
      if (this.g) this.g.imageSmoothingEnabled = false;
      this.synth = new M3.Synth();
      this.menu = null;
      this.scale = 1;
      this.at = { x: 0, y: 0, w: this.w, h: this.h };
      this.pressAt = [];
      for (let i = 0; i <= 4; i++) this.pressAt.push(Object.create(null));
      this.acc = 0;
      this.lastDraw = -1;
      this.workNow = 0;
      this.toldAt = -1e9;
      this.world = null;
      this.kept = null;
      this.input = new M3.Input({
        keys: Object.assign({}, BASE_KEYS, this.o.keys || {}),
        on: (b, how, who) => this.pressed(b, how, who),
        top: () => (this.menu && this.menu.top ? this.menu.top() : 0),
        joined: (n) => { if (this.o.joined) this.o.joined(n); },
        left: (n) => { if (this.o.left) this.o.left(n); },
      });
      this.touchPaint = this.paintOver(this.g);
      this.loop = (now) => this.step(now);
      const stats = { demo: false };
      Object.defineProperty(stats, 'ready', { get: () => G.ready, enumerable: true });
      Object.defineProperty(stats, 'tier', { get: () => G.tierText(), enumerable: true });
      Object.defineProperty(stats, 'fps', { get: () => (G.gov ? G.gov.fps : 0), enumerable: true });
      Object.defineProperty(stats, 'workMs', {
        get: () => (G.gov ? Math.round(G.gov.workMs * 100) / 100 : 0), enumerable: true,
      });
      this.stats = stats;
      window.TumbleStats = stats;
    }

    tierText() {
      if (!this.ready || !this.tier) return null;
      return '2D ' + this.tier.name + ', ' + this.tier.fps + ' fps (rung ' + this.rung + ' of ' + (this.ladder.length - 1) + ')';
    }

    // A press, release or repeat from the controllers or the keys.
    pressed(b, how, who) {
      this.synth.start();
      if (this.demo) return;
      if (how === 'press') {
        const now = perfNow(), w = who | 0;
        this.pressAt[0][b] = now;
        if (w >= 1 && w <= 4) this.pressAt[w][b] = now;
        if (w === 0) this.pressAt[1][b] = now;
      }
      const m = this.menu;
      if (m && m.at !== null && m.at !== undefined && m.button && m.button(b, how)) return;
      if (this.o.on) this.o.on(b, how, who);
    }

    start() {
      const o = this.o;
      this.fit();
      window.addEventListener('resize', () => this.fit());
      window.addEventListener('pagehide', () => this.tell(true));
      window.addEventListener('pointerdown', () => this.synth.start());
      const doc = window.document;
      if (doc && doc.addEventListener) {
        doc.addEventListener('visibilitychange', () => {
          if (!doc.hidden) return;
          if (o.hidden) o.hidden(this);
          this.tell(true);
        });
      }
      const P = pad(), t = P && P.touch;
      if (t) {
        try {
          if (t.attach) t.attach(this.canvas);
          if (Array.isArray(t.onTap)) t.onTap.push((e) => this.tapped(e));
        } catch (e) { /* the game plays without touch controls */ }
      }
      this.probe = M3.probe();
      const box = readKept(BOX_KEY);
      const go = () => {
        this.governor();
        this.options({});
        if (o.ready) o.ready(this);
        this.ready = true;
        if (this.gov) this.gov.hold(1500);
      };
      if (box && box.key === this.probe.key && box.bench) {
        this.bench = box.bench;
        go();
      } else {
        M3.bench(null, (r) => {
          this.bench = r;
          if (!this.demo) writeKept(BOX_KEY, { key: this.probe.key, bench: r });
          go();
        });
      }
      requestAnimationFrame(this.loop);
      return this;
    }

    // The canvas at a whole number of screen pixels a picture pixel, centred; as big as fits
    // (still unsmoothed) when a whole number leaves the picture too small.
    fit() {
      const d = +window.devicePixelRatio || 1, iw = window.innerWidth || this.w, ih = window.innerHeight || this.h;
      const sw = iw * d, sh = ih * d, fit = Math.min(sw / this.w, sh / this.h);
      let s = Math.floor(fit);
      if (s < 1 || (s * this.w < 0.8 * sw && s * this.h < 0.8 * sh)) s = fit;
      this.scale = s;
      const cw = this.w * s / d, ch = this.h * s / d, at = this.at;
      at.x = Math.floor((iw - cw) / 2);
      at.y = Math.floor((ih - ch) / 2);
      at.w = cw;
      at.h = ch;
      const st = this.canvas.style;
      if (st) {
        st.width = cw + 'px';
        st.height = ch + 'px';
        st.left = at.x + 'px';
        st.top = at.y + 'px';
      }
      return s;
    }

    forced() { return !!(this.force || this.forcePace); }

    // The ladder, the plan, a kept tuning and a new governor, for the look and pace in force.
    governor() {
      const look = this.force || this.opts.fx || 'auto', pace = this.forcePace || this.opts.pace || 'auto';
      const hz = this.bench && this.bench.hz;
      const L = M3.withForty(ladder(look, pace), hz), last = L.length - 1;
      const pl = plan(this.probe, this.bench, this.slow, L);
      this.plan = pl;
      this.tune = look + '/' + pace;
      let start = pl.rung, top = pl.top;
      const k = readKept((this.o.id || 'game') + ':tune2d');
      if (k && this.probe && k.key === this.probe.key && k.ladder === this.tune && k.sig === signature(L) &&
          typeof k.rung === 'number') {
        start = k.rung;
        if (typeof k.top === 'number') top = k.top;
      }
      start = U.clamp(start | 0, 0, last);
      top = U.clamp(Math.max(top | 0, start), 0, last);
      this.ladder = L;
      const gov = new Governor(L, start, top, (r, why) => this.setTier(r, why));
      if (L.length === 1) gov.lock = true;
      if (hz > 0) gov.ref = 1000 / hz;
      this.gov = gov;
      this.setTier(start);
      gov.hold(1500);
      return gov;
    }

    setTier(r, why) {
      this.rung = r;
      this.tier = this.ladder[r];
      if (this.o.tier) this.o.tier(this, this.tier);
      if (why) this.keepTune();
    }

    keepTune() {
      if (this.demo || this.forced() || !this.gov || !this.probe) return;
      writeKept((this.o.id || 'game') + ':tune2d', {
        key: this.probe.key, ladder: this.tune, sig: signature(this.ladder), rung: this.gov.rung, top: this.gov.top,
      });
    }

    options(o) {
      const before = this.opts.fx + '/' + this.opts.pace;
      Object.assign(this.opts, o || {});
      this.synth.volume((+this.opts.music || 0) / 10, (+this.opts.sound || 0) / 10);
      if (this.gov && this.opts.fx + '/' + this.opts.pace !== before) this.governor();
      return this.opts;
    }

    shake(k) { this.trauma = Math.min(1, this.trauma + (+k || 0) * (SHAKES[this.opts.shake] || 0)); }

    stop(ms) { this.stopT = Math.max(this.stopT, Math.min(0.12, (+ms || 0) / 1000)); }

    fade(fn, speed) {
      if (this.fadeV !== 0) return false;
      this.fadeFn = fn || null;
      this.fadeV = pick(speed, 4);
      return true;
    }

    zoomOn(to, x, y, k) {
      this.zoomTo = pick(to, 1);
      this.zx = pick(x, this.w / 2);
      this.zy = pick(y, this.h / 2);
      this.zoomK = pick(k, 4);
    }

    tiltBy(a) { this.tilt += (+a || 0) * (SHAKES[this.opts.shake] || 0); }

    rumble(s, w, ms, who) {
      if (!+this.opts.rumble || this.demo) return;
      const P = pad();
      if (!P) return;
      if (who && P.player) P.player(who).rumble(s, w, ms);
      else if (P.rumble) P.rumble(s, w, ms);
    }

    control(n) { return new Control(this, n); }

    press(b, who) { this.pressed(b, 'press', who || 0); }

    label(b) { return String(this.input.label(b, Object.assign({}, KEY_NAMES, this.o.keyNames || {}))).toUpperCase(); }

    rows() {
      const p = this.probe || {}, pl = this.plan, g = this.gov, L = this.ladder;
      const cpu = this.bench && typeof this.bench.cpu === 'number' ? this.bench.cpu : null;
      const chose = pl && L ? L[pl.rung].name + ' at ' + L[pl.rung].fps + ': ' + pl.why : '\u2013';
      const now = this.tier ? this.tier.name + ', ' + this.tier.fps + ' a second wanted, ' + (g ? g.fps : 0) + ' drawn' : '\u2013';
      const changes = g ? g.log.slice(-3) : [];
      return [
        ['What it is', (M3.NAMES[p.family] || '\u2013') + (p.caveat ? ' (the browser calls it slow)' : '')],
        ['Test', cpu === null ? 'no test' : 'script ' + cpu + ' ms'],
        ['Chose', chose],
        ['Now', now],
        ['Changes', changes.length ? changes.join(DOT) : 'none yet'],
      ];
    }

    ran() {
      const g = this.gov, r = g.ran, p = this.probe || {};
      const mean = r.secs > 0 ? Math.round(r.frames / r.secs) : 0;
      let t = (this.o.id || 'game') + ' ran: 2D ' + this.tier.name + ' rung ' + this.rung + ' of ' + (this.ladder.length - 1) +
        ' (top ' + g.top + ') ' + this.w + 'x' + this.h + ', ' + mean + ' fps over ' + Math.round(r.secs) + ' s (wanted ' +
        this.tier.fps + ', lowest second ' + (r.low < 1e9 ? r.low : '-') + '), ' + r.late + ' of ' + r.frames +
        ' frames late, worst ' + Math.round(r.worst) + ' ms, work ' + g.workMs.toFixed(1) + ' ms (most ' + Math.round(r.work) + ')';
      const ch = g.log.slice(-5);
      if (ch.length) t += '; ' + ch.join(', ');
      return t + '; ' + (p.renderer || M3.NAMES.none).slice(0, 60);
    }

    tell(last) {
      const g = this.gov, loc = window.location || {};
      if (!this.ready || this.demo || this.stats.demo || !g || g.ran.secs < 20) return false;
      if (!/^\/box\//.test(String(loc.pathname || ''))) return false;
      const now = perfNow();
      if (!last && now - this.toldAt < TELL_EVERY) return false;
      this.toldAt = now;
      console.error(this.ran());
      g.ran = freshRan();
      return true;
    }

    paused() {
      const p = this.o.paused;
      return typeof p === 'function' ? !!p() : !!p;
    }

    covered() {
      const c = this.o.covered;
      return typeof c === 'function' ? !!c() : !!c;
    }

    menuShows() { return !!(this.menu && this.menu.at !== null && this.menu.at !== undefined); }

    // A tap or swipe of the touch controls, in page pixels, as picture pixels.
    tapped(e) {
      const at = this.at;
      if (!e || !(at.w > 0) || !(at.h > 0)) return false;
      const kx = this.w / at.w, ky = this.h / at.h;
      const x = (e.x - at.x) * kx, y = (e.y - at.y) * ky;
      if (this.menuShows()) return e.kind === 'tap' && this.menu.tap ? this.menu.tap(x, y) !== false : false;
      if (e.kind === 'tap' && this.o.tap) return this.o.tap(x, y, this) !== false;
      if (e.kind === 'swipe' && this.o.swipe) return this.o.swipe((e.dx || 0) * kx, (e.dy || 0) * ky, x, y, this) !== false;
      return false;
    }

    // The touch controls' paint over a 2D context: discs, rings, bars and the engine's letters.
    paintOver(g) {
      const at = (x, y, r, col, a) => {
        g.globalAlpha = pick(a, 1);
        g.beginPath();
        g.arc(x, y, r, 0, TAU);
        return css(pick(col, 0xffffff));
      };
      return {
        disc(x, y, r, col, a) {
          g.fillStyle = at(x, y, r, col, a);
          g.fill();
          g.globalAlpha = 1;
        },
        ring(x, y, r, col, a) {
          g.strokeStyle = at(x, y, r, col, a);
          g.lineWidth = Math.max(1, Math.round(0.09 * r));
          g.stroke();
          g.globalAlpha = 1;
        },
        bar(x, y, w, h, col, a) {
          g.globalAlpha = pick(a, 1);
          g.fillStyle = css(pick(col, 0xffffff));
          g.fillRect(x, y, w, h);
          g.globalAlpha = 1;
        },
        text(s, x, y, px, col, a) {
          const sc = Math.max(1, Math.round(px / 7));
          g.globalAlpha = pick(a, 1);
          font.center(g, s, x, y - 3.5 * sc, css(pick(col, 0xffffff)), sc, false);
          g.globalAlpha = 1;
        },
      };
    }

    // One animation frame: input, the governor's beat, the fixed steps, then the picture.
    step(now) {
      requestAnimationFrame(this.loop);
      if (!this.ready) return;
      const o = this.o, gov = this.gov;
      this.input.tick(now);
      if (!gov.tick(now)) return;
      const t0 = perfNow();
      let dt = this.lastDraw >= 0 ? (now - this.lastDraw) / 1000 : this.DT;
      this.lastDraw = now;
      if (!(dt > 0)) dt = 0;
      if (dt > 0.1) dt = 0.1;
      this.frame++;
      if (!this.paused()) {
        if (this.stopT > 0) {
          this.stopT = Math.max(0, this.stopT - dt);
        } else {
          const st = M3.wholeSteps(this.acc, dt, this.DT, 4), n = st[0];
          this.acc = st[1];
          for (let i = 0; i < n; i++) {
            o.update(this.DT);
            this.time += this.DT;
            this.steps++;
          }
        }
      }
      this.move(dt);
      this.draw(dt);
      let work = perfNow() - t0;
      if (this.slow > 1 && work > 0) {
        const until = perfNow() + Math.min(1000, (this.slow - 1) * work);
        for (let i = 0; i < 1e8 && perfNow() < until; i++) { /* a slower box, for checks */ }
        work = perfNow() - t0;
      }
      this.workNow = work;
      gov.work(work);
      this.tell(false);
    }

    // Shake, lean and tilt for this frame.
    move(dt) {
      this.trauma = Math.max(0, this.trauma - 1.8 * dt);
      const t = 6 * this.trauma * this.trauma, f = this.frame;
      this.ox = Math.round(t * Math.sin(1.7 * f + 0.3) * Math.cos(0.61 * f));
      this.oy = Math.round(t * Math.sin(1.31 * f + 1.1) * Math.cos(0.47 * f + 0.5));
      this.zoom += (this.zoomTo - this.zoom) * Math.min(1, dt * this.zoomK);
      if (Math.abs(this.zoomTo - this.zoom) < 0.002) this.zoom = this.zoomTo;
      this.tiltV -= this.tilt * 90 * dt;
      this.tiltV *= Math.max(0, 1 - 9 * dt);
      this.tilt += this.tiltV * dt;
      if (Math.abs(this.tilt) < 0.0005 && Math.abs(this.tiltV) < 0.002) {
        this.tilt = 0;
        this.tiltV = 0;
      }
    }

    draw(dt) {
      const o = this.o, g = this.g;
      if (!g) return;
      if (this.zoom !== 1 || this.tilt !== 0) {
        if (!this.world) this.world = mk(this.w, this.h);
        const wg = ctx(this.world);
        this.drawWorld(wg);
        g.fillStyle = '#000';
        g.fillRect(0, 0, this.w, this.h);
        g.save();
        g.translate(this.zx, this.zy);
        g.rotate(this.tilt);
        g.scale(this.zoom, this.zoom);
        g.translate(-this.zx, -this.zy);
        g.drawImage(this.world, 0, 0);
        g.restore();
      } else {
        this.drawWorld(g);
      }
      if (o.hud) o.hud(g, this);
      const P = pad(), t = P && P.touch;
      if (t && t.frame && t.draw && t.frame(this.menuShows() || this.covered())) t.draw(this.touchPaint, this.w, this.h);
      if (this.menuShows()) this.menu.draw(g);
      this.drawFade(g, dt);
      if (this.showFps && this.gov && this.tier) {
        const s = this.gov.fps + ' ' + this.tier.name.toUpperCase() + ' ' + this.tier.fps + ' ' + this.workNow.toFixed(1) + 'MS';
        font.shadow(g, s, this.w - 2 - font.width(s), 2, 0, 1);
      }
    }

    // The world, moved by the shake's offset.
    drawWorld(g) {
      g.save();
      if (this.ox || this.oy) g.translate(this.ox, this.oy);
      this.o.draw(g, this);
      g.restore();
    }

    drawFade(g, dt) {
      if (this.fadeV !== 0) {
        this.fadeK += this.fadeV * dt;
        if (this.fadeV > 0 && this.fadeK >= 1) {
          this.fadeK = 1;
          this.fadeV = -this.fadeV;
          const fn = this.fadeFn;
          this.fadeFn = null;
          if (this.gov) this.gov.hold(800);
          if (fn) fn(this);
        } else if (this.fadeV < 0 && this.fadeK <= 0) {
          this.fadeK = 0;
          this.fadeV = 0;
        }
      }
      if (this.fadeK > 0) {
        g.globalAlpha = Math.min(1, this.fadeK);
        g.fillStyle = '#000';
        g.fillRect(0, 0, this.w, this.h);
        g.globalAlpha = 1;
      }
    }
  }

  function game(o) { return new Game(o); }

  // ---------------------------------------------------------------------------------------------
  // Tile maps: tiles drawn into chunk canvases once and copied after, and boxes moved through
  // their solid and one-way tiles.

  const SOLID = 1, ONEWAY = 2, HURT = 4;
  const LEFT = 1, RIGHT = 2, UP = 4, DOWN = 8;
  const CHUNK_TILES = 16;
  const MOST_CHUNKS = 48, MOST_SHAPES = 64;
  const EDGE = 1e-6;
  // Canvases given back by free(), kept for the next level.
  const chunkPool = [], shapePool = [];

  function pooled(pool, side) {
    for (let i = pool.length - 1; i >= 0; i--) {
      const c = pool[i];
      if (c.width === side && c.height === side) {
        pool.splice(i, 1);
        ctx(c).clearRect(0, 0, side, side);
        return c;
      }
    }
    return mk(side, side);
  }

  function giveBack(pool, c, most) { if (c && pool.length < most) pool.push(c); }

  class TileMap {
    constructor(w, h, ts, paint) {
      this.w = Math.max(1, w | 0);
      this.h = Math.max(1, h | 0);
      this.ts = ts > 0 ? ts | 0 : 16;
      this.t = new Uint8Array(this.w * this.h);
      this.flags = new Uint8Array(256);
      this.flags[1] = SOLID;
      this.CS = CHUNK_TILES;
      this.cw = Math.ceil(this.w / this.CS);
      this.ch = Math.ceil(this.h / this.CS);
      this.chunks = new Array(this.cw * this.ch).fill(null);
      this.dirty = new Uint8Array(this.cw * this.ch).fill(1);
      this.paint = typeof paint === 'function' ? paint : null;
      this.outside = 1;
      this.hitX = -1;
      this.hitY = -1;
      this.shapes = new Map();
      this.scratch = null;
    }

    at(x, y) {
      if (y >= this.h) return 0;
      if (x < 0 || x >= this.w || y < 0) return this.outside;
      return this.t[y * this.w + x];
    }

    flag(x, y) { return this.flags[this.at(x, y)]; }

    solidAt(px, py) { return (this.flag(Math.floor(px / this.ts), Math.floor(py / this.ts)) & SOLID) !== 0; }

    set(x, y, k) {
      if (x < 0 || y < 0 || x >= this.w || y >= this.h) return;
      const i = y * this.w + x;
      if (this.t[i] === k) return;
      this.t[i] = k;
      const CS = this.CS;
      const cx0 = Math.max(0, Math.floor((x - 1) / CS)), cx1 = Math.min(this.cw - 1, Math.floor((x + 1) / CS));
      const cy0 = Math.max(0, Math.floor((y - 1) / CS)), cy1 = Math.min(this.ch - 1, Math.floor((y + 1) / CS));
      for (let cy = cy0; cy <= cy1; cy++) {
        for (let cx = cx0; cx <= cx1; cx++) {
          const c = cy * this.cw + cx;
          if (this.chunks[c] && !this.dirty[c]) this.redraw(c, cx, cy, x, y);
          else this.dirty[c] = 1;
          for (const s of this.shapes.values()) s.stale[c] = 1;
        }
      }
    }

    // The tiles from (x0, y0) to (x1, y1) painted into g with tile (ox, oy) at its top left.
    paintTiles(g, x0, y0, x1, y1, ox, oy) {
      if (!this.paint) return;
      const ts = this.ts;
      for (let ty = Math.max(0, y0); ty <= Math.min(this.h - 1, y1); ty++) {
        for (let tx = Math.max(0, x0); tx <= Math.min(this.w - 1, x1); tx++) {
          const k = this.t[ty * this.w + tx];
          if (k) this.paint(g, tx, ty, k, this, (tx - ox) * ts, (ty - oy) * ts);
        }
      }
    }

    // A chunk painted whole: its tiles and a tile round it, whose edges may reach in.
    build1(c, cx, cy) {
      const side = this.CS * this.ts;
      if (!this.chunks[c]) this.chunks[c] = pooled(chunkPool, side);
      const cv = this.chunks[c], g = ctx(cv);
      g.clearRect(0, 0, side, side);
      const x0 = cx * this.CS, y0 = cy * this.CS;
      this.paintTiles(g, x0 - 1, y0 - 1, x0 + this.CS, y0 + this.CS, x0, y0);
      this.dirty[c] = 0;
    }

    // The 3 x 3 tiles round (x, y) drawn again in a chunk: the 5 x 5 tiles round it painted into a
    // scratch canvas and the middle 3 x 3 copied over, so the chunk is what a fresh build makes.
    redraw(c, cx, cy, x, y) {
      const ts = this.ts, side = 5 * ts;
      if (!this.scratch) this.scratch = mk(side, side);
      const sg = ctx(this.scratch);
      sg.clearRect(0, 0, side, side);
      this.paintTiles(sg, x - 2, y - 2, x + 2, y + 2, x - 2, y - 2);
      const g = ctx(this.chunks[c]);
      const dx = (x - 1 - cx * this.CS) * ts, dy = (y - 1 - cy * this.CS) * ts;
      g.clearRect(dx, dy, 3 * ts, 3 * ts);
      g.drawImage(this.scratch, ts, ts, 3 * ts, 3 * ts, dx, dy, 3 * ts, 3 * ts);
    }

    build() {
      for (let cy = 0; cy < this.ch; cy++) for (let cx = 0; cx < this.cw; cx++) this.build1(cy * this.cw + cx, cx, cy);
    }

    // Each chunk in view, at a whole pixel; made first when dirty.
    eachChunk(camX, camY, vw, vh, fn) {
      const S = this.CS * this.ts;
      const cx0 = Math.max(0, Math.floor(camX / S)), cx1 = Math.min(this.cw - 1, Math.floor((camX + vw) / S));
      const cy0 = Math.max(0, Math.floor(camY / S)), cy1 = Math.min(this.ch - 1, Math.floor((camY + vh) / S));
      for (let cy = cy0; cy <= cy1; cy++) {
        for (let cx = cx0; cx <= cx1; cx++) {
          const c = cy * this.cw + cx;
          if (!this.chunks[c] || this.dirty[c]) this.build1(c, cx, cy);
          fn(c, Math.round(cx * S - camX), Math.round(cy * S - camY));
        }
      }
    }

    draw(g, camX, camY, vw, vh) {
      this.eachChunk(camX, camY, pick(vw, 480), pick(vh, 270), (c, x, y) => g.drawImage(this.chunks[c], x, y));
    }

    // The blocks' far faces: each chunk's shape in one colour, drawn smaller towards the middle
    // of the view (k 0.03 to 0.08: how far back), before the tiles.
    drawDepth(g, camX, camY, vw, vh, k, col) {
      vw = pick(vw, 480);
      vh = pick(vh, 270);
      const key = css(pick(col, '#000000'));
      let s = this.shapes.get(key);
      if (!s) {
        s = { list: new Array(this.chunks.length).fill(null), stale: new Uint8Array(this.chunks.length).fill(1) };
        this.shapes.set(key, s);
      }
      const side = this.CS * this.ts, f = 1 - pick(k, 0.05), mx = vw / 2, my = vh / 2, size = side * f;
      this.eachChunk(camX, camY, vw, vh, (c, x, y) => {
        if (!s.list[c] || s.stale[c]) {
          if (!s.list[c]) s.list[c] = pooled(shapePool, side);
          const sg = ctx(s.list[c]);
          sg.globalCompositeOperation = 'source-over';
          sg.clearRect(0, 0, side, side);
          sg.drawImage(this.chunks[c], 0, 0);
          sg.globalCompositeOperation = 'source-in';
          sg.fillStyle = key;
          sg.fillRect(0, 0, side, side);
          sg.globalCompositeOperation = 'source-over';
          s.stale[c] = 0;
        }
        g.drawImage(s.list[c], mx + (x - mx) * f, my + (y - my) * f, size, size);
      });
    }

    // The tile columns and rows a box covers.
    cols(b) { return [Math.floor((b.x - b.w / 2) / this.ts), Math.floor((b.x + b.w / 2 - EDGE) / this.ts)]; }

    rows(b) { return [Math.floor((b.y - b.h) / this.ts), Math.floor((b.y - EDGE) / this.ts)]; }

    // The index of the first tile (rows, then columns) under or touching a box grown by `grow`
    // with one of the flags in mask, or -1.
    touch(b, mask, grow) {
      const gr = pick(grow, 0), ts = this.ts;
      const x0 = Math.max(0, Math.floor((b.x - b.w / 2 - gr) / ts)), x1 = Math.min(this.w - 1, Math.floor((b.x + b.w / 2 + gr) / ts));
      const y0 = Math.max(0, Math.floor((b.y - b.h - gr) / ts)), y1 = Math.min(this.h - 1, Math.floor((b.y + gr) / ts));
      for (let y = y0; y <= y1; y++) {
        for (let x = x0; x <= x1; x++) {
          if (this.flags[this.t[y * this.w + x]] & mask) {
            this.hitX = x;
            this.hitY = y;
            return y * this.w + x;
          }
        }
      }
      return -1;
    }

    // Standing on something: the box's bottom within 0.5 px of a tile row, over a solid tile, or
    // a one-way one unless dropping.
    ground(b, drop) {
      const ts = this.ts, row = Math.round(b.y / ts);
      if (Math.abs(b.y - row * ts) > 0.5) return false;
      const [x0, x1] = this.cols(b);
      return this.has(x0, row, x1, row, drop ? SOLID : SOLID | ONEWAY);
    }

    // Whether a tile with one of the flags lies among tiles x0..x1 by y0..y1 (rows first); the
    // first found is the tile hit.
    has(x0, y0, x1, y1, mask) {
      for (let y = y0; y <= y1; y++) {
        for (let x = x0; x <= x1; x++) {
          if (this.flag(x, y) & mask) {
            this.hitX = x;
            this.hitY = y;
            return true;
          }
        }
      }
      return false;
    }

    // Moves a box by dx, dy: across first, then up or down, in steps of at most half a tile so
    // nothing passes through a wall. Gives the directions it was stopped in.
    move(b, dx, dy, drop) {
      const ts = this.ts, half = ts / 2;
      let hit = 0;
      dx = +dx || 0;
      dy = +dy || 0;
      const nx = Math.ceil(Math.abs(dx) / half);
      for (let i = 0; i < nx; i++) {
        const sx = dx / nx, [r0, r1] = this.rows(b);
        if (sx > 0) {
          const from = Math.floor((b.x + b.w / 2 - EDGE) / ts), to = Math.floor((b.x + sx + b.w / 2 - EDGE) / ts);
          if (to > from && this.has(to, r0, to, r1, SOLID)) {
            b.x = to * ts - b.w / 2;
            hit |= RIGHT;
            break;
          }
        } else {
          const from = Math.floor((b.x - b.w / 2) / ts), to = Math.floor((b.x + sx - b.w / 2) / ts);
          if (to < from && this.has(to, r0, to, r1, SOLID)) {
            b.x = (to + 1) * ts + b.w / 2;
            hit |= LEFT;
            break;
          }
        }
        b.x += sx;
      }
      const ny = Math.ceil(Math.abs(dy) / half);
      for (let i = 0; i < ny; i++) {
        const sy = dy / ny, [c0, c1] = this.cols(b);
        if (sy > 0) {
          const from = Math.floor((b.y - EDGE) / ts), to = Math.floor((b.y + sy - EDGE) / ts);
          // A row entered, or the top of the row it is in by less than 0.01 (a box resting on it).
          const onTop = b.y <= to * ts + 0.01;
          if ((to > from || onTop) &&
              (this.has(c0, to, c1, to, SOLID) || (onTop && !drop && this.has(c0, to, c1, to, ONEWAY)))) {
            b.y = to * ts;
            hit |= DOWN;
            break;
          }
        } else {
          const top = b.y - b.h, from = Math.floor(top / ts), to = Math.floor((top + sy) / ts);
          if (to < from && this.has(c0, to, c1, to, SOLID)) {
            b.y = (to + 1) * ts + b.h;
            hit |= UP;
            break;
          }
        }
        b.y += sy;
      }
      return hit;
    }

    // Gives the chunk canvases and shapes back for the next level.
    free() {
      for (let i = 0; i < this.chunks.length; i++) {
        giveBack(chunkPool, this.chunks[i], MOST_CHUNKS);
        this.chunks[i] = null;
        this.dirty[i] = 1;
      }
      for (const s of this.shapes.values()) for (const c of s.list) giveBack(shapePool, c, MOST_SHAPES);
      this.shapes.clear();
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Sprites from rows of characters, flipped, in silhouette and outlined, in sheets.

  // A canvas from rows of characters, each a colour from pal ("." and blanks are clear, as is any
  // character pal lacks), as wide as the longest row.
  function art(rows, pal) {
    rows = rows || [];
    const h = rows.length;
    let w = 0;
    for (const r of rows) w = Math.max(w, String(r).length);
    const c = mk(w, h), bytes = new Uint8Array(c.width * c.height * 4), cols = Object.create(null);
    for (let y = 0; y < h; y++) {
      const r = String(rows[y]);
      for (let x = 0; x < r.length; x++) {
        const ch = r[x];
        if (ch === '.' || ch === ' ' || !pal || pal[ch] === undefined || pal[ch] === null) continue;
        const rgb = cols[ch] || (cols[ch] = rgbOf(pal[ch])), i = (y * c.width + x) * 4;
        bytes[i] = rgb[0];
        bytes[i + 1] = rgb[1];
        bytes[i + 2] = rgb[2];
        bytes[i + 3] = 255;
      }
    }
    return putPixels(c, bytes);
  }

  function flip(src) {
    const w = src.width, h = src.height, from = pixelsOf(src), bytes = new Uint8Array(w * h * 4);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4, j = (y * w + (w - 1 - x)) * 4;
        bytes[j] = from[i];
        bytes[j + 1] = from[i + 1];
        bytes[j + 2] = from[i + 2];
        bytes[j + 3] = from[i + 3];
      }
    }
    return putPixels(mk(w, h), bytes);
  }

  // The sprite's shape in one colour (white by default).
  function silhouette(src, col) {
    const rgb = rgbOf(pick(col, '#ffffff')), from = pixelsOf(src), bytes = new Uint8Array(from.length);
    for (let i = 0; i < from.length; i += 4) {
      if (!from[i + 3]) continue;
      bytes[i] = rgb[0];
      bytes[i + 1] = rgb[1];
      bytes[i + 2] = rgb[2];
      bytes[i + 3] = from[i + 3];
    }
    return putPixels(mk(src.width, src.height), bytes);
  }

  // Two pixels bigger: a one-pixel edge (black by default) round the sprite.
  function outline(src, col) {
    const s = silhouette(src, pick(col, '#000000')), c = mk(src.width + 2, src.height + 2), g = ctx(c);
    g.drawImage(s, 1, 0);
    g.drawImage(s, 1, 2);
    g.drawImage(s, 0, 1);
    g.drawImage(s, 2, 1);
    g.drawImage(src, 1, 1);
    return c;
  }

  function sheet(frames, pal, o) {
    o = o || {};
    const r = (frames || []).map((f) => (Array.isArray(f) ? art(f, pal) : f));
    const fr = r.map((f) => silhouette(f, pick(o.flash, '#ffffff')));
    const w = r.length ? r[0].width : 0, h = r.length ? r[0].height : 0;
    return { r: r, l: r.map(flip), fr: fr, fl: fr.map(flip), w: w, h: h, ax: pick(o.ax, w >> 1), ay: pick(o.ay, h) };
  }

  // Frame f of a sheet at whole pixels with its anchor at (x, y); facing left, the mirrored frame
  // with the anchor mirrored, so the sprite turns in place.
  function put(g, s, f, x, y, face, flash) {
    const n = s.r.length;
    if (!n) return;
    const i = (((Math.floor(f) || 0) % n) + n) % n, left = face < 0;
    const c = left ? (flash ? s.fl : s.l)[i] : (flash ? s.fr : s.r)[i];
    g.drawImage(c, Math.round(x - (left ? s.w - s.ax : s.ax)), Math.round(y - s.ay));
  }

  // ---------------------------------------------------------------------------------------------
  // Backgrounds: strips that scroll at their own pace, a sky, still water.

  class Layer {
    constructor(w, h, paint, o) {
      o = o || {};
      this.w = Math.max(1, w | 0);
      this.h = Math.max(1, h | 0);
      this.k = pick(o.k, 0.5);
      this.ky = pick(o.ky, 0);
      this.y = pick(o.y, 0);
      this.c = mk(this.w, this.h);
      if (paint) paint(ctx(this.c), this.w, this.h);
    }

    draw(g, camX, camY, vw) {
      vw = pick(vw, 480);
      let x = -((camX * this.k) % this.w);
      if (x > 0) x -= this.w;
      x = Math.round(x);
      const y = Math.round(this.y - (camY || 0) * this.ky);
      for (; x < vw; x += this.w) g.drawImage(this.c, x, y);
    }
  }

  // A canvas filled top to bottom through the colours, evenly spaced: a colour a row.
  function gradient(w, h, stops) {
    const c = mk(w, h), g = ctx(c), cols = (stops || []).map(rgbOf), n = cols.length;
    for (let y = 0; y < c.height && n; y++) {
      const t = n === 1 ? 0 : (y + 0.5) / c.height * (n - 1), i = Math.min(n - 2, Math.floor(t)), f = t - Math.max(0, i);
      const a = cols[Math.max(0, i)], b = cols[Math.min(n - 1, i + 1)];
      g.fillStyle = 'rgb(' + Math.round(a[0] + (b[0] - a[0]) * f) + ',' + Math.round(a[1] + (b[1] - a[1]) * f) + ',' +
        Math.round(a[2] + (b[2] - a[2]) * f) + ')';
      g.fillRect(0, y, c.width, 1);
    }
    return c;
  }

  let water = null;

  // Still water: the strip of the picture above y (h high, clipped to the canvas) mirrored under
  // it in slices of 4 rows at alpha, each flipped whole and, with a time t, swaying across.
  function reflect(g, x, y, w, h, alpha, t) {
    const cv = g.canvas;
    x = Math.round(x);
    y = Math.round(y);
    w = Math.round(w);
    h = Math.min(Math.round(h), y, cv.height - y);
    if (!(w > 0) || !(h > 0)) return;
    if (!water || water.width < w || water.height < h) water = mk(Math.max(w, water ? water.width : 0), Math.max(h, water ? water.height : 0));
    const wg = ctx(water);
    wg.clearRect(0, 0, water.width, water.height);
    wg.drawImage(cv, x, y - h, w, h, 0, 0, w, h);
    g.save();
    g.imageSmoothingEnabled = false;
    g.globalAlpha = pick(alpha, 0.5);
    for (let r = 0; r < h; r += 4) {
      const rows = Math.min(4, h - r);
      const sway = t === undefined || t === null ? 0 : Math.round(Math.sin(2.2 * t + 0.45 * (y + r)) * (1 + r / 12));
      // Source rows h - r - rows .. h - r of the strip, upside down at y + r.
      g.setTransform(1, 0, 0, -1, 0, 2 * (y + r) + rows);
      g.drawImage(water, 0, h - r - rows, w, rows, x + sway, y + r, w, rows);
    }
    g.restore();
  }

  // ---------------------------------------------------------------------------------------------
  // Particles drawn from a sheet of dots.

  const STRENGTHS = [1, 0.72, 0.46, 0.22];

  // For each colour, 4 rows: four strengths at x 0, 12, 24, 36, each in sizes 1, 2, 3 at +0, +4, +8.
  function dots(cols) {
    cols = cols || ['#ffffff'];
    const c = mk(48, 4 * cols.length), bytes = new Uint8Array(c.width * c.height * 4);
    cols.forEach((col, k) => {
      const rgb = rgbOf(col);
      STRENGTHS.forEach((a, j) => {
        const alpha = Math.round(a * 255);
        for (let s = 1; s <= 3; s++) {
          for (let y = 0; y < s; y++) {
            for (let x = 0; x < s; x++) {
              const i = ((4 * k + y) * 48 + 12 * j + 4 * (s - 1) + x) * 4;
              bytes[i] = rgb[0];
              bytes[i + 1] = rgb[1];
              bytes[i + 2] = rgb[2];
              bytes[i + 3] = alpha;
            }
          }
        }
      });
    });
    return { c: putPixels(c, bytes), n: cols.length, cols: cols };
  }

  class Particles {
    constructor(max, sheetOfDots) {
      this.max = Math.max(1, max | 0);
      this.cap = this.max;
      this.k = 1;
      this.d = sheetOfDots || dots();
      const n = this.max;
      this.x = new Float32Array(n);
      this.y = new Float32Array(n);
      this.vx = new Float32Array(n);
      this.vy = new Float32Array(n);
      this.life = new Float32Array(n);
      this.full = new Float32Array(n);
      this.gr = new Float32Array(n);
      this.drag = new Float32Array(n);
      this.c = new Uint8Array(n);
      this.s = new Uint8Array(n);
      this.br = new Uint8Array(n);
      this.next = 0;
      this.alive = 0;
    }

    // n × k particles (the fraction made by chance), each into the next slot under the cap.
    emit(x, y, n, o) {
      o = o || {};
      const m = (+n || 0) * this.k, whole = Math.floor(m), count = whole + (Math.random() < m - whole ? 1 : 0);
      const cap = U.clamp(this.cap | 0, 1, this.max), R = pick(o.r, 0);
      for (let q = 0; q < count; q++) {
        if (this.next >= cap) this.next = 0;
        const i = this.next++;
        const v = pick(o.v, 60) * (0.45 + 0.55 * Math.random());
        const a = pick(o.a, -Math.PI / 2) + (Math.random() - 0.5) * pick(o.sp, TAU);
        this.x[i] = x + (Math.random() * 2 - 1) * R;
        this.y[i] = y + (Math.random() - 0.5) * R;
        this.vx[i] = Math.cos(a) * v;
        this.vy[i] = Math.sin(a) * v - pick(o.up, 0);
        const life = pick(o.life, 0.6) * (0.7 + 0.6 * Math.random());
        this.life[i] = life;
        this.full[i] = life;
        this.gr[i] = pick(o.g, 0);
        this.drag[i] = pick(o.drag, 0);
        const c = o.c;
        this.c[i] = Array.isArray(c) ? c[Math.floor(Math.random() * c.length)] | 0 : pick(c, 0) | 0;
        this.s[i] = o.s ? U.clamp(o.s | 0, 1, 3) : Math.random() < 0.5 ? 1 : 2;
        this.br[i] = o.bright ? 1 : 0;
      }
      return count;
    }

    step(dt) {
      let alive = 0;
      for (let i = 0; i < this.max; i++) {
        if (!(this.life[i] > 0)) continue;
        this.life[i] -= dt;
        if (!(this.life[i] > 0)) continue;
        this.vy[i] += this.gr[i] * dt;
        const f = Math.max(0, 1 - this.drag[i] * dt);
        this.vx[i] *= f;
        this.vy[i] *= f;
        this.x[i] += this.vx[i] * dt;
        this.y[i] += this.vy[i] * dt;
        alive++;
      }
      this.alive = alive;
    }

    clear() {
      this.life.fill(0);
      this.alive = 0;
      this.next = 0;
    }

    // Those of the given brightness, at whole pixels, fading by strength as their life runs out.
    draw(g, camX, camY, bright, vw, vh) {
      vw = pick(vw, 480);
      vh = pick(vh, 270);
      const want = bright ? 1 : 0, c = this.d.c;
      for (let i = 0; i < this.max; i++) {
        if (!(this.life[i] > 0) || this.br[i] !== want) continue;
        const s = this.s[i], x = Math.round(this.x[i] - (camX || 0)), y = Math.round(this.y[i] - (camY || 0));
        if (x + s <= 0 || y + s <= 0 || x >= vw || y >= vh) continue;
        const q = this.life[i] / this.full[i], j = q > 0.6 ? 0 : q > 0.35 ? 1 : q > 0.15 ? 2 : 3;
        g.drawImage(c, 12 * j + 4 * (s - 1), 4 * this.c[i], s, s, x, y, s, s);
      }
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Light: the dark over the world with a soft hole cut for each light, glows laid on, bursts.

  const BAYER = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5];

  // A level of `steps` (0..steps) for an amount 0..1 at pixel (x, y), by the ordered dither.
  function dithered(a, steps, x, y) {
    const q = a * steps, lo = Math.floor(q);
    return Math.min(steps, lo + (q - lo > (BAYER[(y & 3) * 4 + (x & 3)] + 0.5) / 16 ? 1 : 0));
  }

  // A 2r x 2r white disc: solid within 0.4 r, clear beyond r, smoothstepped between; with dither
  // its alpha is cut to 7 steps (0..6 sixths).
  function holeOf(r, dither) {
    const side = 2 * r, c = mk(side, side), bytes = new Uint8Array(side * side * 4), inner = 0.4 * r;
    for (let y = 0; y < side; y++) {
      for (let x = 0; x < side; x++) {
        const d = Math.hypot(x + 0.5 - r, y + 0.5 - r);
        let a = d <= inner ? 1 : d >= r ? 0 : 1 - ((d - inner) / (r - inner)) * ((d - inner) / (r - inner)) * (3 - 2 * (d - inner) / (r - inner));
        if (dither) a = dithered(a, 6, x, y) / 6;
        const i = (y * side + x) * 4;
        bytes[i] = bytes[i + 1] = bytes[i + 2] = 255;
        bytes[i + 3] = Math.round(a * 255);
      }
    }
    return putPixels(c, bytes);
  }

  // A 2r x 2r glow of a colour, alpha (1 - d)² in 6 dithered steps (0..5 fifths) × maxA.
  function glowOf(r, rgb, maxA) {
    const side = 2 * r, c = mk(side, side), bytes = new Uint8Array(side * side * 4), col = rgbOf(rgb), top = pick(maxA, 1);
    for (let y = 0; y < side; y++) {
      for (let x = 0; x < side; x++) {
        const d = Math.min(1, Math.hypot(x + 0.5 - r, y + 0.5 - r) / r), a = (1 - d) * (1 - d);
        const i = (y * side + x) * 4;
        bytes[i] = col[0];
        bytes[i + 1] = col[1];
        bytes[i + 2] = col[2];
        bytes[i + 3] = Math.round(dithered(a, 5, x, y) / 5 * top * 255);
      }
    }
    return putPixels(c, bytes);
  }

  const MOST_HOLE = 76, PULSES = 12;

  class Light {
    constructor(G) {
      this.G = G;
      this.scale = 0;
      this.w = 0;
      this.h = 0;
      this.c = null;
      this.g = null;
      this.dither = false;
      this.holes = [];
      this.most = 2;
      this.fill = '';
      this.used = 0;
      this.pulseList = [];
      for (let i = 0; i < PULSES; i++) this.pulseList.push({ on: false, x: 0, y: 0, r: 0, t: 0, life: 0.4, glow: null });
      this.size(G && G.tier ? G.tier.light : 2);
    }

    // The map at 1/scale of the screen, and its holes (made here, never mid-game).
    size(scale) {
      scale = Math.max(1, scale | 0);
      if (scale === this.scale && this.c) return;
      const G = this.G || {};
      this.scale = scale;
      this.w = Math.ceil((G.w || 480) / scale);
      this.h = Math.ceil((G.h || 270) / scale);
      this.c = mk(this.w, this.h);
      this.g = ctx(this.c);
      this.dither = scale <= 2;
      this.holes = [];
      this.most = Math.min(MOST_HOLE, 2 * Math.ceil(150 / scale / 2));
      for (let r = 2; r <= this.most; r += 2) this.holes[r] = holeOf(r, this.dither);
    }

    // The dark laid over the map (a see-through dark builds up over the last frame's; fresh
    // clears it first); then the holes are cut.
    begin(fill, fresh) {
      const g = this.g;
      this.fill = fill;
      g.globalCompositeOperation = 'source-over';
      g.globalAlpha = 1;
      if (fresh) g.clearRect(0, 0, this.w, this.h);
      g.fillStyle = fill;
      g.fillRect(0, 0, this.w, this.h);
    }

    // A hole of radius r / scale (an even size, 2..76, at most the largest made) at a screen point.
    cut(sx, sy, r, k) {
      let rr = 2 * Math.round(r / this.scale / 2);
      rr = U.clamp(rr, 2, this.most);
      const x = Math.round(sx / this.scale) - rr, y = Math.round(sy / this.scale) - rr;
      if (x >= this.w || y >= this.h || x + 2 * rr <= 0 || y + 2 * rr <= 0) return false;
      const g = this.g;
      g.globalCompositeOperation = 'destination-out';
      g.globalAlpha = U.clamp(pick(k, 1), 0, 1);
      g.drawImage(this.holes[rr], x, y);
      g.globalCompositeOperation = 'source-over';
      g.globalAlpha = 1;
      return true;
    }

    // The map over the world, scaled up (smoothed when not dithered).
    end(g) {
      const smooth = g.imageSmoothingEnabled;
      g.imageSmoothingEnabled = !this.dither;
      g.drawImage(this.c, 0, 0, this.w * this.scale, this.h * this.scale);
      g.imageSmoothingEnabled = smooth;
    }

    glowBegin(g) {
      this.used = 0;
      g.globalCompositeOperation = 'lighter';
    }

    // At most the tier's glows a frame; off-screen ones are skipped.
    glow(g, sx, sy, sprite, a) {
      const most = this.G && this.G.tier ? this.G.tier.glows : LOOKS.full.glows;
      if (this.used >= most || !sprite) return false;
      const x = Math.round(sx - sprite.width / 2), y = Math.round(sy - sprite.height / 2);
      const G = this.G || {};
      if (x >= (G.w || 480) || y >= (G.h || 270) || x + sprite.width <= 0 || y + sprite.height <= 0) return false;
      this.used++;
      g.globalAlpha = U.clamp(pick(a, 1), 0, 1);
      g.drawImage(sprite, x, y);
      g.globalAlpha = 1;
      return true;
    }

    glowEnd(g) {
      g.globalCompositeOperation = 'source-over';
      g.globalAlpha = 1;
    }

    // A burst of light in the world: the first free of 12, else the first.
    pulse(x, y, r, life, glow) {
      let p = this.pulseList[0];
      for (const q of this.pulseList) if (!q.on) { p = q; break; }
      p.on = true;
      p.x = x;
      p.y = y;
      p.r = r;
      p.t = 0;
      p.life = pick(life, 0.4);
      p.glow = glow || null;
      return p;
    }

    step(dt) {
      for (const p of this.pulseList) {
        if (!p.on) continue;
        p.t += dt;
        if (p.t >= p.life) p.on = false;
      }
    }

    pulses(camX, camY) {
      for (const p of this.pulseList) {
        if (p.on) this.cut(p.x - (camX || 0), p.y - (camY || 0), p.r * (0.4 + 0.6 * (1 - p.t / p.life)), 1);
      }
    }

    pulseGlows(g, camX, camY) {
      for (const p of this.pulseList) {
        if (p.on && p.glow) this.glow(g, p.x - (camX || 0), p.y - (camY || 0), p.glow, 1 - p.t / p.life);
      }
    }

    clear() { for (const p of this.pulseList) p.on = false; }
  }

  // ---------------------------------------------------------------------------------------------
  // The pixel font: Mur3D's glyphs, one atlas a colour (a strip of 6-pixel cells, 7 high). The
  // first eight colours are made at once, so their places are fixed.

  const COLOURS = ['#ece8f4', '#8c879c', '#ffd27a', '#e8463c', '#7ad8f0', '#8ed66a', '#ff9a3c', '#08060e'];
  const INK = 7;

  class Font {
    constructor() {
      this.L = new M3.Letters();
      this.atlases = [];
      this.places = Object.create(null);
      for (const c of COLOURS) this.colour(c);
    }

    // The place of a colour's atlas, made once.
    colour(col) {
      if (typeof col === 'number' && col >= 0 && col < this.atlases.length && Number.isInteger(col)) return col;
      const key = css(col);
      const known = this.places[key];
      if (known !== undefined) return known;
      const L = this.L, n = L.rows.length, c = mk(6 * n, 7), bytes = new Uint8Array(c.width * 7 * 4), rgb = rgbOf(key);
      L.rows.forEach((rows, g) => {
        rows.forEach((bits, y) => {
          for (let x = 0; x < 5; x++) {
            if (!(bits & (16 >> x))) continue;
            const i = (y * c.width + 6 * g + x) * 4;
            bytes[i] = rgb[0];
            bytes[i + 1] = rgb[1];
            bytes[i + 2] = rgb[2];
            bytes[i + 3] = 255;
          }
        });
      });
      this.atlases.push(putPixels(c, bytes));
      this.places[key] = this.atlases.length - 1;
      return this.atlases.length - 1;
    }

    code(s, i) { return this.L.code(String(s), i); }

    // Draws s with its top left at (x, y), sc pixels a font pixel; gives the x after it.
    text(g, s, x, y, col, sc) {
      s = String(s);
      sc = Math.max(1, Math.round(pick(sc, 1)));
      x = Math.round(x);
      y = Math.round(y);
      const L = this.L, atlas = this.atlases[this.colour(pick(col, 0))], smooth = g.imageSmoothingEnabled;
      g.imageSmoothingEnabled = false;
      for (let i = 0; i < s.length; i++) {
        const cell = L.cell(s, i);
        if (cell < 0 || s.charCodeAt(i) === 32) {
          x += 4 * sc;
          continue;
        }
        const w = L.GW[cell];
        g.drawImage(atlas, 6 * cell + L.GX[cell], 0, w, 7, x, y, w * sc, 7 * sc);
        x += (w + 1) * sc;
      }
      g.imageSmoothingEnabled = smooth;
      return x;
    }

    width(s, sc) { return this.L.width(String(s), Math.max(1, Math.round(pick(sc, 1)))); }

    // The text in ink offset by sc, then in its colour.
    shadow(g, s, x, y, col, sc) {
      const k = Math.max(1, Math.round(pick(sc, 1)));
      this.text(g, s, x + k, y + k, INK, k);
      return this.text(g, s, x, y, col, k);
    }

    center(g, s, cx, y, col, sc, shadow) {
      const x = Math.round(cx - this.width(s, sc) / 2);
      return shadow === false ? this.text(g, s, x, y, col, sc) : this.shadow(g, s, x, y, col, sc);
    }

    // Lines of whole words no wider than maxW (a longer word stands alone).
    wrap(s, maxW, sc) {
      const words = String(s).split(/\s+/).filter((w) => w.length), lines = [];
      let line = '';
      for (const w of words) {
        const next = line ? line + ' ' + w : w;
        if (line && this.width(next, sc) > maxW) {
          lines.push(line);
          line = w;
        } else {
          line = next;
        }
      }
      if (line) lines.push(line);
      return lines;
    }
  }

  const font = new Font();

  // A line of text kept in its own canvas, drawn again only when it changes (a game's numbers).
  class Label {
    constructor(w, h, sc) {
      this.sc = Math.max(1, Math.round(pick(sc, 1)));
      this.c = mk(w, pick(h, 9 * this.sc));
      this.g = ctx(this.c);
      this.key = null;
      this.w = 0;
    }

    set(s, col, shadow) {
      const key = String(s) + '\u0000' + css(pick(col, 0)) + '\u0000' + (shadow !== false);
      if (key === this.key) return this;
      this.key = key;
      this.g.clearRect(0, 0, this.c.width, this.c.height);
      if (shadow === false) font.text(this.g, s, 0, 0, pick(col, 0), this.sc);
      else font.shadow(this.g, s, 0, 0, pick(col, 0), this.sc);
      this.w = font.width(s, this.sc);
      return this;
    }

    draw(g, x, y) { g.drawImage(this.c, Math.round(x), Math.round(y)); }
  }

  // Draws a rectangle with its corners cut by one pixel.
  function cutRect(g, x, y, w, h) {
    g.fillRect(x + 1, y, w - 2, 1);
    g.fillRect(x, y + 1, w, h - 2);
    g.fillRect(x + 1, y + h - 1, w - 2, 1);
  }

  // A button's label in a dark badge; gives the x after it.
  function badge(g, G, b, x, y, col) {
    const t = G.label(b), w = font.width(t) + 5;
    g.fillStyle = '#2a2236';
    cutRect(g, Math.round(x), Math.round(y), w, 9);
    font.text(g, t, Math.round(x) + 3, Math.round(y) + 1, pick(col, 0), 1);
    return Math.round(x) + w + 2;
  }

  // ---------------------------------------------------------------------------------------------
  // Menus: screens of items worked with the controller, the keys and taps, drawn in one look.

  const WHITE = 0, GREY = 1, GOLD = 2;
  const PANEL = 'rgba(12,8,18,0.93)', BORDER = '#3a2c44', BAND = 'rgba(255,154,60,0.16)';
  const EMBERS = ['#ff9a3c', '#ffd27a'];
  const PIP_FULL = String.fromCharCode(27), PIP_EMPTY = String.fromCharCode(28);

  function tiltItem() { return { t: 'TILT', k: 'tilt', vals: [0, 1], names: { 0: 'OFF', 1: 'ON' } }; }
  function canTilt() { return !!M3.tiltOption(); }
  function isOption(it) { return !!it && it.k !== undefined && Array.isArray(it.vals) && it.vals.length > 0; }
  function textOf(v, sc) { return typeof v === 'function' ? v(sc) : v; }

  class Menu {
    constructor(G, o) {
      this.G = G;
      this.o = o || {};
      this.o.screens = this.o.screens || {};
      this.at = null;
      this.i = 0;
      this.topAt = 0;
      this.list = [];
      this.dirty = true;
      this.panel = mk(G.w, G.h);
      this.pg = ctx(this.panel);
      this.box = { x: 0, y: 0, w: 0, h: 0 };
      this.lh = 12;
      this.itemsY = 0;
      this.backAt = null;
      this.values = this.o.values || G.opts;
      this.accent = this.o.accent || '#ff9a3c';
      this.touch = false;
      this.pad = false;
      this.spans = [];
    }

    screen() { return this.at === null ? null : this.o.screens[this.at] || null; }

    sound(name) {
      if (this.o.sound) this.o.sound(name);
      else if (this.G.synth) this.G.synth.play(name);
    }

    build(sc) {
      const items = sc.items;
      if (typeof items === 'function') return items(sc) || [];
      const list = Array.isArray(items) ? items.slice() : [];
      if (canTilt() && !list.some((it) => it.k === 'tilt')) {
        const at = list.findIndex((it) => it.k === 'pace');
        if (at >= 0) list.splice(at + 1, 0, tiltItem());
      }
      return list;
    }

    // The first item from i on (by d, wrapping) that isn't a gap.
    focusable(i, d) {
      const n = this.list.length;
      for (let k = 0; k < n; k++) {
        const j = (((i + d * k) % n) + n) % n;
        if (!this.list[j].gap) return j;
      }
      return 0;
    }

    show(name, i) {
      const sc = this.o.screens[name];
      if (!sc) return;
      if (name === this.o.top && this.at !== name) this.topAt = Math.max(1e-3, perfNow());
      this.at = name;
      this.list = this.build(sc);
      const n = this.list.length;
      this.i = n ? this.focusable(U.clamp(pick(i, pick(sc.start, 0)) | 0, 0, n - 1), 1) : 0;
      this.dirty = true;
    }

    refresh() {
      const sc = this.screen();
      if (!sc) return;
      this.list = this.build(sc);
      const n = this.list.length;
      this.i = n ? this.focusable(U.clamp(this.i, 0, n - 1), 1) : 0;
      this.dirty = true;
    }

    hide() {
      this.at = null;
      this.dirty = true;
    }

    top() { return this.at !== null && this.at === this.o.top ? this.topAt : 0; }

    move(d) {
      if (!this.list.length) return;
      const j = this.focusable(this.i + d, d < 0 ? -1 : 1);
      if (j === this.i) return;
      this.i = j;
      this.dirty = true;
      this.sound('move');
    }

    value(it) {
      const v = this.values[it.k];
      return v === undefined ? it.vals[0] : v;
    }

    valueText(it) {
      const v = this.value(it), vals = it.vals;
      if (it.names) return String(it.names[v] === undefined ? v : it.names[v]);
      if (typeof v === 'number' && vals.length > 5) {
        const last = Math.round(vals[vals.length - 1]), on = U.clamp(Math.round(v), 0, last);
        return PIP_FULL.repeat(on) + PIP_EMPTY.repeat(last - on);
      }
      return String(v);
    }

    // Steps an option by d: clamped, or wrapping.
    change(it, d, wrap) {
      const vals = it.vals, n = vals.length;
      let at = vals.indexOf(this.value(it));
      if (at < 0) at = 0;
      const to = wrap ? (((at + d) % n) + n) % n : U.clamp(at + d, 0, n - 1);
      if (to === at) return;
      const v = vals[to];
      if (this.values === this.G.opts) this.G.options({ [it.k]: v });
      else this.values[it.k] = v;
      if (it.k === 'tilt') this.tiltTo(v);
      this.dirty = true;
      this.sound('move');
      if (this.o.changed) this.o.changed(it.k, v, it);
    }

    // Tilt asked of the controller library; refused, the option falls back to off.
    tiltTo(v) {
      const P = pad(), t = P && P.touch;
      if (!t || !t.tilt) return;
      Promise.resolve(t.tilt(!!v)).then((on) => {
        if (v && !on) {
          this.values.tilt = 0;
          this.dirty = true;
        }
      }, () => {});
    }

    choose() {
      const it = this.list[this.i];
      if (!it || it.gap) return;
      if (isOption(it) && !it.act) {
        this.change(it, 1, true);
        return;
      }
      if (it.off) {
        this.sound('no');
        return;
      }
      this.sound('ok');
      if (this.o.choose) this.o.choose(it, this.at);
    }

    back() {
      const sc = this.screen();
      if (!sc || !sc.back) return false;
      this.sound('move');
      if (typeof sc.back === 'function') sc.back();
      else this.show(sc.back);
      return true;
    }

    // A controller or key button while a screen shows (then always taken; releases silently).
    button(b, how) {
      const sc = this.screen();
      if (!sc) return false;
      if (how === 'release') return true;
      const it = this.list[this.i];
      if (b === 'up' || b === 'down') {
        this.move(b === 'up' ? -1 : 1);
        return true;
      }
      if (b === 'left' || b === 'right') {
        const d = b === 'left' ? -1 : 1;
        if (isOption(it)) this.change(it, d, false);
        else if (sc.row) this.move(d);
        return true;
      }
      if (how !== 'press') return true;
      if (b === 'a' || b === 'start') this.choose();
      else if (b === 'b' || b === 'back') this.back();
      else if (sc.on) sc.on(b, it);
      return true;
    }

    // The panel into its own canvas, when something on it changed.
    render() {
      const G = this.G, sc = this.screen(), g = this.pg, W = G.w, H = G.h;
      g.clearRect(0, 0, W, H);
      this.dirty = false;
      this.backAt = null;
      if (!sc) return;
      const w = pick(sc.w, 236), title = textOf(sc.title, sc), subText = textOf(sc.sub, sc);
      const sub = subText ? font.wrap(subText, w - 24, 1) : [], lines = textOf(sc.lines, sc) || [], n = this.list.length;
      const head = 14 + (title ? 20 : 0) + (sub.length ? 10 * sub.length + 4 : 0) + (lines.length ? 10 * lines.length + 6 : 0) + 22;
      const lh = this.touch && head + 17 * n <= H - 8 ? 17 : 12, h = head + lh * n;
      const x = Math.round((W - w) / 2), y = Math.max(6, Math.round(sc.y !== undefined ? sc.y : (H - h) / 2));
      this.box.x = x;
      this.box.y = y;
      this.box.w = w;
      this.box.h = h;
      this.lh = lh;
      // The panel with cut corners, its border and accent ticks at two corners.
      g.fillStyle = PANEL;
      g.fillRect(x + 2, y, w - 4, 1);
      g.fillRect(x + 1, y + 1, w - 2, 1);
      g.fillRect(x, y + 2, w, h - 4);
      g.fillRect(x + 1, y + h - 2, w - 2, 1);
      g.fillRect(x + 2, y + h - 1, w - 4, 1);
      g.fillStyle = BORDER;
      g.fillRect(x + 2, y, w - 4, 1);
      g.fillRect(x + 2, y + h - 1, w - 4, 1);
      g.fillRect(x, y + 2, 1, h - 4);
      g.fillRect(x + w - 1, y + 2, 1, h - 4);
      for (const [cx, cy] of [[x + 1, y + 1], [x + w - 2, y + 1], [x + 1, y + h - 2], [x + w - 2, y + h - 2]]) g.fillRect(cx, cy, 1, 1);
      g.fillStyle = this.accent;
      g.fillRect(x + 3, y + 3, 6, 1);
      g.fillRect(x + 3, y + 4, 1, 5);
      g.fillRect(x + w - 9, y + h - 4, 6, 1);
      g.fillRect(x + w - 4, y + h - 9, 1, 5);
      let cur = y + 8;
      if (title) {
        font.center(g, title, x + w / 2, cur, font.colour(this.accent), 2);
        cur += 20;
      }
      if (sub.length) {
        for (const s of sub) {
          font.center(g, s, x + w / 2, cur, GREY, 1, false);
          cur += 10;
        }
        cur += 4;
      }
      if (lines.length) {
        for (const [label, val, col] of lines) {
          font.shadow(g, label, x + 14, cur, GREY, 1);
          const v = String(pick(val, ''));
          font.shadow(g, v, x + w - 14 - font.width(v), cur, pick(col, WHITE), 1);
          cur += 10;
        }
        cur += 6;
      }
      this.itemsY = cur;
      this.spans.length = 0;
      for (let k = 0; k < n; k++) {
        const it = this.list[k], ry = cur + k * lh, ty = ry + ((lh - 7) >> 1), on = k === this.i;
        this.spans.push(null);
        if (it.gap) {
          if (it.t) font.shadow(g, it.t, x + 14, ty, GREY, 1);
          continue;
        }
        if (on) {
          g.fillStyle = BAND;
          g.fillRect(x + 4, ry, w - 8, lh);
          g.fillStyle = this.accent;
          g.fillRect(x + 4, ry, 2, lh);
        }
        font.shadow(g, it.t, x + 14, ty, on ? GOLD : it.off ? GREY : WHITE, 1);
        if (isOption(it)) {
          const v = '\u25c0 ' + this.valueText(it) + ' \u25b6', vw = font.width(v), vx = x + w - 14 - vw;
          font.shadow(g, v, vx, ty, on ? GOLD : WHITE, 1);
          this.spans[k] = [vx, vx + vw];
        } else if (it.sub !== undefined && it.sub !== null) {
          const s = String(it.sub);
          font.shadow(g, s, x + w - 14 - font.width(s), ty, pick(it.subCol, GREY), 1);
        }
      }
      this.foot(g, sc, x, y + h - 14, w);
    }

    foot(g, sc, x, fy, w) {
      const it = this.list[this.i], option = isOption(it) && !it.act, back = !!sc.back;
      if (this.touch) {
        font.shadow(g, option ? 'TAP \u25c0 \u25b6 TO CHANGE' : 'TAP TO CHOOSE', x + 14, fy, GREY, 1);
        if (back) {
          const t = '\u25c0 BACK', tw = font.width(t), bx = x + w - 14 - tw;
          g.fillStyle = '#2a2236';
          cutRect(g, bx - 3, fy - 2, tw + 6, 11);
          font.text(g, t, bx, fy, WHITE, 1);
          this.backAt = { x: bx - 7, y: fy - 10, w: tw + 14, h: 27 };
        }
        return;
      }
      let cx = x + 14;
      if (option) {
        cx = font.shadow(g, '\u25c0 \u25b6', cx, fy, WHITE, 1) + 3;
        cx = font.shadow(g, 'CHANGE', cx, fy, GREY, 1) + 8;
      } else {
        cx = badge(g, this.G, 'a', cx, fy - 1);
        cx = font.shadow(g, 'CHOOSE', cx, fy, GREY, 1) + 8;
      }
      if (back) {
        cx = badge(g, this.G, 'b', cx, fy - 1);
        cx = font.shadow(g, 'BACK', cx, fy, GREY, 1) + 8;
      }
      const hint = textOf(sc.hint, sc);
      if (hint) font.shadow(g, hint, cx, fy, GREY, 1);
    }

    draw(g) {
      if (this.at === null) return;
      const P = pad(), touch = !!(P && P.touch && P.touch.shown), connected = !!(this.G.input && this.G.input.pad());
      if (touch !== this.touch || connected !== this.pad) {
        this.touch = touch;
        this.pad = connected;
        this.dirty = true;
      }
      if (this.dirty) this.render();
      g.drawImage(this.panel, 0, 0);
      if (!this.list.length) return;
      g.fillStyle = EMBERS[(Math.floor(this.G.frame / 8) & 1)];
      g.fillRect(this.box.x + 8, this.itemsY + this.i * this.lh + ((this.lh - 3) >> 1), 2, 3);
    }

    // A tap at picture pixels: Back, or outside the panel, goes back; a row is focused and chosen,
    // or an option's value is changed (back one from 6 px left of the value to its middle).
    tap(x, y) {
      const sc = this.screen();
      if (!sc) return false;
      const b = this.box, a = this.backAt;
      if (sc.back && a && x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h) {
        this.back();
        return true;
      }
      if (x < b.x || x >= b.x + b.w || y < b.y || y >= b.y + b.h) {
        if (sc.back) this.back();
        return true;
      }
      const k = Math.floor((y - this.itemsY) / this.lh);
      if (k < 0 || k >= this.list.length || this.list[k].gap) return true;
      const it = this.list[k];
      if (k !== this.i) {
        this.i = k;
        this.dirty = true;
      }
      if (isOption(it) && !it.act) {
        const v = this.spans[k];
        this.change(it, v && x >= v[0] - 6 && x <= (v[0] + v[1]) / 2 ? -1 : 1, true);
      } else {
        this.choose();
      }
      return true;
    }
  }

  // The options every game on the engine has, then tilt where the device can tilt, then extra.
  function optionItems(extra) {
    const upTo = (n) => Array.from({ length: n + 1 }, (v, i) => i);
    const items = [
      { t: 'MUSIC', k: 'music', vals: upTo(10) },
      { t: 'SOUNDS', k: 'sound', vals: upTo(10) },
      { t: 'RUMBLE', k: 'rumble', vals: [0, 1], names: { 0: 'OFF', 1: 'ON' } },
      { t: 'SCREEN SHAKE', k: 'shake', vals: [0, 1, 2], names: { 0: 'OFF', 1: 'GENTLE', 2: 'FULL' } },
      { t: 'LOOK', k: 'fx', vals: ['auto', 'rich', 'full', 'light'], names: { auto: 'FOR THIS BOX', rich: 'RICH', full: 'FULL', light: 'LIGHT' } },
      { t: 'FRAMES', k: 'pace', vals: ['auto', '60', '30'], names: { auto: 'FOR THIS BOX', 60: 'SMOOTHEST, 60', 30: 'STEADY 30' } },
    ];
    if (canTilt()) items.push(tiltItem());
    return items.concat(extra || []);
  }

  // ---------------------------------------------------------------------------------------------
  // What the engine offers: every name a game may use

  window.Mur2D = {
    game: game,
    plan: plan,
    ladder: ladder,
    rungFor: rungFor,
    LOOKS: LOOKS,
    TIERS: TIERS,
    Governor: Governor,
    Control: Control,
    TileMap: TileMap,
    SOLID: SOLID,
    ONEWAY: ONEWAY,
    HURT: HURT,
    LEFT: LEFT,
    RIGHT: RIGHT,
    UP: UP,
    DOWN: DOWN,
    art: art,
    flip: flip,
    silhouette: silhouette,
    outline: outline,
    sheet: sheet,
    put: put,
    Layer: Layer,
    gradient: gradient,
    reflect: reflect,
    dots: dots,
    Particles: Particles,
    Light: Light,
    holeOf: holeOf,
    glowOf: glowOf,
    font: font,
    Font: Font,
    Label: Label,
    badge: badge,
    Menu: Menu,
    optionItems: optionItems,
    Store: Store,
    follow: follow,
    mk: mk,
    ctx: ctx,
    U: U,
    version: 1,
  };
})();
