//= The game object: the pixel canvas fitted to the screen, its loop, shake, fades
  // Takes from the files before: css, ctx, DOT, M3, mk, perfNow, pick, readKept, TAU, U, writeKept
  // (01_start.js); Governor, ladder, plan, signature (02_looks.js); Control, hashHas, pad
  // (03_controls.js); and, as it draws, font (08_font.js), made once every file has run.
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

