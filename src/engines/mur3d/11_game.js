//= The game object: the box, its renderer and rung, the fixed-step loop, writing and touch controls
  // Takes from the files before: U (01_start.js); GL (05_webgl.js); UI (06_letters.js); bench,
  // DASH, DOT, freshRan, Governor, heldRay, LADDER, ladderSig, line, MODE_WORD, NAMES, perfNow,
  // plan, planRay, probe, rows, TIMES, withForty (07_probe.js); Flat (08_flat.js); viewOf
  // (09_cameras.js); pad (10_input.js).
  // ---------------------------------------------------------------------------------------------
  // The game object: the box fitted to the screen, the probe and test once per box, the renderer
  // and rung, the governor, the fixed-step loop, and the writing and touch controls on top.

  const WEBGL_FAILED = 'WebGL failed; drawing in 2D';
  const STEPS = [0, 0];

  function wholeSteps(acc, dt, DT, most) {
    const f = dt / DT, w = Math.round(f);
    if (w >= 1 && w < most && Math.abs(f - w) < 0.015 * w) {
      const d = 0.05 * DT;
      STEPS[0] = w;
      STEPS[1] = acc > d ? acc - d : acc < -d ? acc + d : 0;
      return STEPS;
    }
    acc += dt;
    const s = acc / DT, r = Math.round(s);
    let n = Math.abs(s - r) <= 0.25 ? r : Math.floor(s);
    if (n < 0) n = 0;
    if (n >= most) {
      STEPS[0] = most;
      STEPS[1] = 0;
      return STEPS;
    }
    STEPS[0] = n;
    STEPS[1] = acc - n * DT;
    return STEPS;
  }

  function wholeSize(dev, want) {
    const div = Math.max(1, Math.round(dev / Math.max(1, want)));
    return [Math.round(dev / div), div];
  }

  // The touch controls drawn through a writing list: discs and rings from the letter sheet.
  function touchPaint(ui) {
    const piece = (x, y, r, u0, col, a) =>
      ui.quad(x - r, y - r, x + r, y - r, x + r, y + r, x - r, y + r, u0, 64, u0 + 64, 128, col, a);
    return {
      disc(x, y, r, col, a) { piece(x, y, r, 0, col, a); },
      ring(x, y, r, col, a) { piece(x, y, r, 64, col, a); },
      bar(x, y, w, h, col, a) { ui.rect(x, y, w, h, col, a); },
      text(s, x, y, size, col, a) {
        const k = Math.max(1, Math.round(size / 7));
        ui.text(s, x, y - 3.5 * k, k, col, a, 0.5);
      },
    };
  }

  function touchOf() {
    const P = pad();
    return P && P.touch ? P.touch : null;
  }

  function tiltOption(name) {
    const t = touchOf();
    if (!t) return null;
    const can = typeof t.can === 'function' ? t.can() : t.can;
    if (!can) return null;
    return { k: 'tilt', name: name || 'Tilt', vals: [0, 1], names: { 0: 'Off', 1: 'On' } };
  }

  // The options in the page address's hash.
  function hashOptions() {
    const loc = window.location || {};
    const h = String(loc.hash || '').replace(/^#/, '');
    const num = (re) => { const m = re.exec(h); return m ? +m[1] : null; };
    const rung = num(/rung=(\d+)/), slow = num(/slow=(\d+(?:\.\d+)?)/), threads = num(/threads=(\d+)/);
    return {
      test: /test/.test(h),
      fps: /fps/.test(h),
      force: /flat|2d/.test(h) ? 'flat' : /\bgl\b|3d/.test(h) ? 'gl' : null,
      rung: rung,
      slow: slow === null ? 1 : Math.max(1, slow),
      threads: threads,
      demo: /demo/.test(h),
    };
  }

  function storage() {
    try { return window.localStorage || null; } catch (e) { return null; }
  }

  // The software renderer's pieces, once that renderer is part of the engine.
  function softwareRenderer(name) {
    const M = window.Mur3D;
    return M && typeof M[name] === 'function' ? M[name] : null;
  }

  let covering = null;

  class Game {
    constructor(o) {
      this.o = o || {};
      this.mode = 'flat';
      this.g3 = null;
      this.flat = null;
      this.screen = null;
      this.gov = null;
      this.lad = null;
      this.rung = null;
      this.probe = null;
      this.bench = null;
      this.plan = null;
      this.ready = false;
      this.broken = false;
      const h = hashOptions();
      this.test = h.test;
      this.showFps = h.fps;
      this.force = h.force;
      this.forceRung = h.rung;
      this.slow = h.slow;
      this.threads = h.threads;
      this.demo = h.demo;
      this.aspect = this.o.aspect || 16 / 9;
      this.vw = 960;
      this.vh = 540;
      this.DT = 1 / 60;
      this.ui = new UI();
      this.alpha = 0;
      this.div = 1;
      this.held = false;
      this.workNow = 0;
      this.vig = 0;
      this.acc = 0;
      this.lastDraw = -1;
      this.fpsShown = -1e9;
      this.kept = null;
      this.toldAt = -1e9;
      this.glowOn = null;
      this.shown = [0, 0];
      this.sizeOut = [0, 0];
      this.paint = touchPaint(this.ui);
      this.noGL = false;
      this.loop = (now) => this.frame(now);
      const E = this;
      const stats = { demo: false };
      Object.defineProperty(stats, 'ready', { get: () => E.ready, enumerable: true });
      Object.defineProperty(stats, 'tier', { get: () => E.tier(), enumerable: true });
      Object.defineProperty(stats, 'fps', { get: () => (E.gov ? E.gov.fps : 0), enumerable: true });
      Object.defineProperty(stats, 'workMs', {
        get: () => (E.gov ? Math.round(E.gov.workMs * 100) / 100 : 0), enumerable: true,
      });
      this.stats = stats;
      window.TumbleStats = stats;
    }

    tier() {
      if (!this.ready || !this.gov) return null;
      return MODE_WORD[this.mode] + ' rung ' + this.gov.rung + ' of ' + (this.lad.length - 1);
    }

    loading(text, bar) {
      const L = this.o.loading;
      if (!L) return;
      if (text !== undefined && L.text) L.text.textContent = text;
      if (bar !== undefined && L.bar) L.bar.style.width = bar + '%';
    }

    readKept() {
      const s = storage();
      if (!s) return null;
      try {
        const v = JSON.parse(s.getItem((this.o.id || 'game') + ':tune'));
        return v && typeof v === 'object' ? v : null;
      } catch (e) {
        return null;
      }
    }

    keep(tuning) {
      this.kept = tuning;
      const s = storage();
      if (!s) return;
      try { s.setItem((this.o.id || 'game') + ':tune', JSON.stringify(tuning)); } catch (e) { /* kept for this run only */ }
    }

    start() {
      const o = this.o;
      this.fit();
      window.addEventListener('resize', () => this.fit());
      window.addEventListener('pagehide', () => this.tell(true));
      const t = touchOf();
      if (t && t.attach && o.view) {
        try { t.attach(o.view); } catch (e) { /* the game plays without touch controls */ }
      }
      this.probe = probe();
      const kept = this.readKept();
      this.kept = kept && kept.key === this.probe.key ? kept : null;
      const go = () => {
        this.plan = this.makePlan();
        this.renderer(true);
        this.loading('Getting ready\u2026');
        setTimeout(() => this.begun(), 30);
      };
      if (this.kept && this.kept.bench) {
        this.bench = this.kept.bench;
        go();
      } else {
        this.loading('Tuning to this box\u2026');
        setTimeout(() => this.test3d(go, (phase, load) => {
          this.loading(undefined, Math.min(95, 20 + (phase + 1) * 30 + Math.log2(load + 1) * 3));
        }), 50);
      }
      requestAnimationFrame(this.loop);
      return this;
    }

    begun() {
      const o = this.o;
      if (o.ready) o.ready(this);
      if (o.prepare) o.prepare(this);
      if (!this.kept) {
        if (this.remembers()) this.remember();
        else this.keep({ key: this.probe.key, bench: this.bench });
      }
      const L = o.loading;
      if (L && L.el) L.el.classList.add('hidden');
      if (this.showFps && o.fps) o.fps.classList.remove('hidden');
      this.ready = true;
      if (this.gov) this.gov.hold(1500);
    }

    fit() {
      const o = this.o, iw = window.innerWidth || 960, ih = window.innerHeight || 540;
      const s = Math.min(iw / this.aspect, ih), w = Math.round(s * this.aspect), h = Math.round(s);
      this.vw = w;
      this.vh = h;
      if (o.view && o.view.style) {
        const st = o.view.style;
        st.width = w + 'px';
        st.height = h + 'px';
        st.left = Math.floor((iw - w) / 2) + 'px';
        st.top = Math.floor((ih - h) / 2) + 'px';
        if (st.setProperty) st.setProperty('--u', h / 100 + 'px');
      }
      if (this.lad) this.resize();
    }

    dev() { return Math.max(1, Math.round(this.vh * (+window.devicePixelRatio || 1))); }

    size() {
      const out = this.sizeOut, r = this.rung || (this.lad && this.lad[0]) || LADDER.flat[0];
      const dev = this.dev();
      let h;
      if (this.mode === 'ray') {
        h = r.h;
      } else {
        h = Math.min(r.h, dev);
        if (this.o.crisp !== false) {
          const ws = wholeSize(dev, h);
          h = ws[0];
          this.div = ws[1];
        } else {
          this.div = 1;
        }
      }
      out[0] = Math.round(h * this.aspect);
      out[1] = h;
      return out;
    }

    look(c) {
      if (!c || !c.style || this.o.crisp === false) return;
      c.style.imageRendering = this.div > 1 && this.o.smooth !== true ? 'pixelated' : 'auto';
    }

    resize() {
      const o = this.o, s = this.size(), w = s[0], h = s[1];
      let changed = true;
      if (this.mode === 'gl') {
        const c = this.g3.canvas;
        if (c.width !== w) c.width = w;
        if (c.height !== h) c.height = h;
        this.look(c);
      } else if (this.mode === 'flat') {
        this.flat.size(w, h);
        this.look(this.flat.canvas);
      } else {
        const dev = this.dev(), show = (this.plan && this.plan.show) || 360;
        let div = Math.max(1, Math.round(dev / Math.max(h, show)));
        while (div > 1 && Math.round(dev / div) < h) div--;
        const ch = Math.max(h, Math.round(dev / div)), cw = Math.round(ch * this.aspect);
        this.div = div;
        if (this.screen && this.screen.size) {
          changed = !!this.screen.size(w, h, cw, ch);
        } else {
          changed = this.shown[0] !== w || this.shown[1] !== h;
        }
        this.shown[0] = w;
        this.shown[1] = h;
      }
      if (o.resized && changed) o.resized(this);
    }

    picture() {
      const p = this.o.picture;
      const v = typeof p === 'function' ? p() : p;
      return v || 'auto';
    }

    realGL() { return !!(this.probe && this.probe.webgl1 && !this.probe.software); }

    choice() {
      if (this.broken) return 'flat';
      if (this.force) return this.force;
      const pic = this.picture();
      if (pic === 'flat') return 'flat';
      if ((pic === 'light' || pic === 'rich') && this.realGL()) return 'gl';
      return this.plan ? this.plan.mode : 'flat';
    }

    makeGL() {
      if (this.g3) return this.g3;
      if (this.noGL || !this.o.gl) return null;
      const fam = this.probe ? this.probe.family : '';
      try {
        this.g3 = new GL(this.o.gl, { antialias: fam === 'desktop' || fam === 'pi5' });
      } catch (e) {
        this.noGL = true;
        this.g3 = null;
        return null;
      }
      this.listenLost();
      return this.g3;
    }

    // WebGL draws the world, or a ray game's screen.
    drawsGL() { return this.mode === 'gl' || (this.mode === 'ray' && !!(this.screen && this.screen.gl)); }

    listenLost() {
      if (this.listensLost || !this.o.gl || !this.o.gl.addEventListener) return;
      this.listensLost = true;
      this.o.gl.addEventListener('webglcontextlost', (e) => {
        if (e && e.preventDefault) e.preventDefault();
        if (this.drawsGL()) this.lost(e);
      });
    }

    makePlan() {
      let t = this.bench;
      if (t && this.slow > 1) t = Object.assign({}, t, { cpu: Math.round(t.cpu * this.slow * 10) / 10 });
      if (this.o.kind === 'ray') return planRay(this.probe, t, this.threads);
      return plan(this.probe, t);
    }

    glows() { return !(this.o.tune && this.o.tune.glow === 0); }

    hideUnused() {
      const o = this.o, gl = this.drawsGL();
      if (o.gl && o.gl.classList) o.gl.classList[gl ? 'remove' : 'add']('hidden');
      if (o.flat && o.flat.classList) o.flat.classList[gl ? 'add' : 'remove']('hidden');
    }

    renderer(first) {
      const o = this.o, pl = this.plan;
      let base;
      if (o.kind === 'ray') {
        const glow = !!(pl.fx && this.picture() !== 'plain' && !this.broken);
        if (!this.screen || this.glowOn !== glow) {
          this.glowOn = glow;
          const Screen = softwareRenderer('Screen');
          this.screen = Screen ? new Screen(o.flat, o.gl, glow) : null;
          if (this.screen && this.screen.gl) this.listenLost();
        }
        this.mode = 'ray';
        base = LADDER.ray;
      } else {
        const made = this.choice() === 'gl' && !!this.makeGL();
        this.mode = made ? 'gl' : 'flat';
        if (!made && !this.flat) this.flat = new Flat(o.flat);
        base = LADDER[this.mode];
      }
      this.hideUnused();
      this.held = false;
      if (o.kind === 'ray' && o.tune && this.forceRung === null) {
        const held = heldRay(o.tune.lines, o.tune.fps);
        if (held) {
          base = held;
          this.held = true;
        }
      }
      const L = withForty(base, this.bench && this.bench.hz), last = L.length - 1, ray = this.mode === 'ray';
      let start, top;
      if (pl && pl.mode === this.mode) {
        start = pl.rung;
        top = pl.top;
      } else {
        start = this.mode === 'gl' ? 1 : 2;
        top = last;
      }
      if (this.held) {
        const lines = o.tune.lines, byRung = (i) => LADDER.ray[U.clamp(i, 0, LADDER.ray.length - 1)].h;
        const upTo = (h) => { let k = 0; for (let i = 0; i < L.length; i++) if (L[i].h <= h) k = i; return k; };
        start = upTo(lines || byRung(start));
        top = upTo(lines || byRung(top));
      } else {
        const pic = this.picture();
        if (pic === 'light') {
          start = Math.min(start, ray ? 2 : 1);
          top = Math.min(top, ray ? 4 : 2);
        } else if (pic === 'rich') {
          start = Math.max(start, ray ? 6 : 4);
          top = last;
        }
        if (L.forty !== undefined) {
          if (L.forty <= start) start++;
          if (L.forty <= top) top++;
        }
        const k = this.kept;
        if (pic === 'auto' && k && k.key === this.probe.key && k.mode === this.mode &&
            k.lad === ladderSig(L) && typeof k.rung === 'number') {
          start = k.rung;
          if (typeof k.top === 'number') top = Math.min(top, k.top);
        }
      }
      if (this.forceRung !== null) {
        start = this.forceRung;
        top = this.forceRung;
      }
      start = U.clamp(start, 0, last);
      top = U.clamp(Math.max(top, start), 0, last);
      const gov = new Governor(L, start, top, (rung) => {
        this.rung = L[rung];
        this.resize();
        if (o.rung) o.rung(this, rung);
        this.remember();
      });
      if (this.bench && this.bench.hz > 0) gov.ref = 1000 / this.bench.hz;
      if (this.forceRung !== null) gov.lock = true;
      if (this.ready) gov.hold(1500);
      this.gov = gov;
      this.lad = L;
      this.rung = L[start];
      this.resize();
      if (!first && o.prepare) o.prepare(this);
      if (o.rung) o.rung(this, start);
    }

    ladder() { return this.lad; }

    remembers() { return this.picture() === 'auto' && this.forceRung === null && !this.held; }

    remember() {
      if (!this.remembers() || !this.gov || !this.probe) return;
      this.keep({
        key: this.probe.key, bench: this.bench, mode: this.mode, rung: this.gov.rung, top: this.gov.top,
        lad: ladderSig(this.lad),
      });
    }

    setPicture() {
      this.keep({ key: this.probe.key, bench: this.bench });
      this.renderer(false);
    }

    test3d(done, step) {
      const o = this.o;
      const withGL = this.realGL() && this.force !== 'flat' && o.kind !== 'ray';
      const g3 = withGL ? this.makeGL() : null;
      const L = o.loading;
      const glHidden = g3 && o.gl.classList ? o.gl.classList.contains('hidden') : false;
      if (g3) {
        if (o.gl.classList) o.gl.classList.remove('hidden');
        if (L && L.el) L.el.classList.add('see');
      }
      bench(g3, (r) => {
        if (g3) {
          if (glHidden) o.gl.classList.add('hidden');
          if (L && L.el) L.el.classList.remove('see');
        }
        this.bench = r;
        if (done) done(r);
      }, step);
    }

    retest(done) {
      this.test3d((r) => {
        this.plan = this.makePlan();
        this.keep({ key: this.probe.key, bench: this.bench });
        this.renderer(false);
        if (done) done(r);
      });
    }

    lost(err) {
      if (typeof console !== 'undefined') console.warn(WEBGL_FAILED, err);
      this.broken = true;
      if (this.o.kind === 'ray') {
        if (this.plan) this.plan.fx = false;
      } else {
        this.g3 = null;
        this.noGL = true;
        this.plan = { mode: 'flat', rung: 2, top: 5, why: 'WebGL stopped' };
      }
      this.renderer(false);
    }

    paused() {
      const p = this.o.paused;
      return typeof p === 'function' ? !!p() : !!p;
    }

    // The writing list shown over the picture, with the touch controls on it for this frame.
    showList() {
      const ui = this.ui, t = touchOf(), mark = ui.n;
      let added = false;
      if (t && t.frame && t.draw && t.frame(!!covering)) {
        t.draw(this.paint, ui.w, ui.h);
        added = true;
      }
      if (this.mode === 'gl') {
        ui.show(this.g3, null);
      } else if (this.mode === 'flat') {
        ui.show(null, this.flat.ctx);
      } else if (this.screen) {
        this.screen.present(this.glows() && this.rung.glow ? this.rung.glow : 0, this.vig);
        this.screen.show(ui);
      }
      if (added) {
        ui.n = mark;
        ui.dirty = true;
      }
    }

    frame(now) {
      requestAnimationFrame(this.loop);
      if (!this.ready) return;
      const o = this.o, gov = this.gov;
      if (o.input && o.input.tick) o.input.tick(now);
      if (!gov.tick(now)) return;
      const t0 = perfNow();
      let dt = this.lastDraw >= 0 ? (now - this.lastDraw) / 1000 : this.DT;
      this.lastDraw = now;
      if (dt > 0.25) dt = 0.25;
      if (dt < 0) dt = 0;
      if (!this.paused()) {
        const st = wholeSteps(this.acc, dt, this.DT, 6), n = st[0];
        this.acc = st[1];
        for (let i = 0; i < n; i++) o.update(this.DT);
      }
      this.alpha = this.acc > 0 ? this.acc / this.DT : 0;
      try {
        if (o.draw(now, dt) !== false) {
          this.showList();
        } else {
          const t = touchOf();
          if (t && t.frame) t.frame(true);
          gov.hold(400);
        }
      } catch (e) {
        if (!this.drawsGL()) throw e;
        this.lost(e);
        return;
      }
      let work = perfNow() - t0;
      if (this.slow > 1 && work > 0) {
        const until = perfNow() + Math.min(1000, (this.slow - 1) * work);
        for (let i = 0; i < 1e8 && perfNow() < until; i++) { /* a slower box, for checks */ }
        work = perfNow() - t0;
      }
      this.workNow = work;
      const missed = typeof o.missed === 'function' ? o.missed() : 0;
      if (missed) gov.miss(missed);
      const helper = typeof o.helperWork === 'function' ? o.helperWork() : +o.helperWork || 0;
      gov.work(Math.max(work, helper));
      if (this.showFps && o.fps && now - this.fpsShown >= 500) {
        this.fpsShown = now;
        const s = this.size();
        o.fps.textContent = gov.fps + ' fps' + DOT + MODE_WORD[this.mode] + ' rung ' + gov.rung + DOT +
          s[0] + TIMES + s[1] + (this.mode === 'gl' ? DOT + this.g3.calls + ' draws ' + Math.round(this.g3.tris) + ' tris' : '') +
          '\nwork ' + work.toFixed(1) + ' ms';
      }
    }

    now() {
      const g = this.gov, r = this.rung, s = this.size();
      if (this.mode === 'ray') {
        const c = this.screen || {}, cw = c.cw || this.shown[0], ch = c.ch || this.shown[1];
        return 'drawn by the processor, rung ' + g.rung + ' (top ' + g.top + (this.held ? ', held in the options' : '') +
          '): ' + s[0] + TIMES + s[1] + ', ' + r.fps + ' fps wanted, ' + g.fps + ' drawn, shown on ' + cw + TIMES + ch +
          (c.gl ? ' through WebGL' + (r.glow && this.glows() ? ' with glow' : '') : ' in 2D');
      }
      let t = MODE_WORD[this.mode] + ', rung ' + g.rung + ' (top ' + g.top + '): ' + s[0] + TIMES + s[1] + ', ' +
        r.fps + ' fps wanted, ' + g.fps + ' drawn';
      if (this.mode === 'gl') t += ', draw distance ' + r.far + ' m' + (r.waves && this.g3.can('waves') ? ', waves' : '');
      return t;
    }

    rows() {
      const out = rows(this.probe, this.bench, this.plan);
      if (!this.gov) return out;
      const ch = this.gov.log.slice(-4);
      out.push(['Now', this.now()]);
      out.push(['Changes', ch.length ? ch.join(DOT) : 'none yet']);
      out.push(['Screen', (this.probe ? this.probe.screen : DASH) + DOT + 'page ' + (window.innerWidth || 0) + TIMES +
        (window.innerHeight || 0) + ' at ' + (+window.devicePixelRatio || 1) + TIMES]);
      out.push(['In one line', line(this.probe, this.bench, this.plan)]);
      return out;
    }

    ran() {
      const g = this.gov, r = g.ran, s = this.size(), p = this.probe || {};
      const mean = r.secs > 0 ? Math.round(r.frames / r.secs) : 0;
      let t = (this.o.id || 'game') + ' ran: ' + MODE_WORD[this.mode] + ' rung ' + g.rung + ' (top ' + g.top + ') ' +
        s[0] + 'x' + s[1] + ', ' + mean + ' fps over ' + Math.round(r.secs) + ' s (wanted ' + this.rung.fps +
        ', lowest second ' + (r.low < 1e9 ? r.low : '-') + '), ' + r.late + ' of ' + r.frames + ' frames late, worst ' +
        Math.round(r.worst) + ' ms, work ' + g.workMs.toFixed(1) + ' ms (most ' + Math.round(r.work) + ')';
      if (this.mode === 'gl') t += ', ' + this.g3.calls + ' draws ' + Math.round(this.g3.tris) + ' tris';
      const ch = g.log.slice(-5);
      if (ch.length) t += '; ' + ch.join(', ');
      return t + '; ' + (p.renderer || NAMES.none).slice(0, 60);
    }

    tell(last) {
      const g = this.gov, loc = window.location || {};
      if (!this.ready || this.demo || this.stats.demo || !g || g.ran.secs < 20) return false;
      if (!/^\/box\//.test(String(loc.pathname || ''))) return false;
      const now = perfNow();
      if (!last && now - this.toldAt < 300000) return false;
      this.toldAt = now;
      console.error(this.ran());
      g.ran = freshRan();
      return true;
    }
  }

  function game(o) { return new Game(o); }

  const VIEW = { yaw: 0, pitch: 0 };

  function begin(E, cam, near, far, rect) {
    if (E.mode === 'gl' && E.g3) {
      E.g3.begin(cam.x, cam.y, cam.z, cam.tx, cam.ty, cam.tz, cam.fov,
        near || cam.near || 0.6, far || 2600, cam.roll || 0, rect);
    } else if (E.flat) {
      viewOf(cam, VIEW);
      E.flat.view(rect || null);
      E.flat.draw(cam.x, cam.y, cam.z, VIEW.yaw, VIEW.pitch, cam.fov);
    }
  }

