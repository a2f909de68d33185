//= Menus, slots and the game's sound
  // Takes from the files before: U (01_start.js); perfNow (07_probe.js); covering, tiltOption,
  // touchOf (11_game.js).
  // ---------------------------------------------------------------------------------------------
  // Menus of HTML items worked with the controller (and taps), the carried-and-worn slots, and
  // the game's sound.

  const FILLED = '\u25ae', EMPTY = '\u25af';

  function classOn(el, name, on) {
    if (el && el.classList) el.classList[on ? 'add' : 'remove'](name);
  }

  function within(node, root) {
    for (let n = node; n; n = n.parentNode) if (n === root) return true;
    return false;
  }

  function closestClass(node, name, root) {
    for (let n = node; n && n !== root; n = n.parentNode) {
      if (n.classList && n.classList.contains(name)) return n;
    }
    return null;
  }

  class Menu {
    constructor(o) {
      this.o = o || {};
      this.o.screens = this.o.screens || {};
      this.at = null;
      this.i = 0;
      this.topAt = 0;
      const t = touchOf();
      if (t) {
        const tap = (e) => this.tap(e);
        if (Array.isArray(t.onTap)) t.onTap.push(tap);
        else if (typeof t.onTap === 'function') t.onTap(tap);
      }
    }

    sound(name) { if (this.o.sound) this.o.sound(name); }

    screenEl(name) {
      const s = this.o.screens[name];
      if (!s) return null;
      return s.el || window.document.getElementById(name);
    }

    show(name, keep) {
      const s = this.o.screens[name];
      if (!s) return;
      for (const n of Object.keys(this.o.screens)) classOn(this.screenEl(n), 'hidden', n !== name);
      const fresh = this.at !== name;
      if (name === this.o.top && fresh) this.topAt = Math.max(1e-3, perfNow());
      this.at = name;
      covering = this;
      if (s.tilt && !(s.options && s.options.some((op) => op.k === 'tilt'))) {
        const op = tiltOption(s.tilt);
        if (op) {
          s.options = s.options || [];
          s.options.push(op);
          s.values = s.values || {};
          if (s.values.tilt === undefined) s.values.tilt = 0;
        }
      }
      if (s.options) this.writeOptions(s);
      this.touchBar(s);
      let i = keep ? this.i : 0;
      if (s.enter) {
        const r = s.enter(this.screenEl(name));
        if (typeof r === 'number') i = r;
        else if (r) { const k = this.items().indexOf(r); if (k >= 0) i = k; }
      }
      this.focus(i);
    }

    hide() {
      for (const n of Object.keys(this.o.screens)) classOn(this.screenEl(n), 'hidden', true);
      this.at = null;
      if (covering === this) covering = null;
    }

    top() { return this.at !== null && this.at === this.o.top ? this.topAt : 0; }

    items() {
      const el = this.at === null ? null : this.screenEl(this.at);
      return el ? Array.from(el.querySelectorAll('.item')) : [];
    }

    focus(i) {
      const items = this.items();
      if (!items.length) { this.i = 0; return; }
      this.i = U.clamp(i | 0, 0, items.length - 1);
      items.forEach((el, k) => classOn(el, 'on', k === this.i));
    }

    move(d) {
      const before = this.i;
      this.focus(this.i + d);
      if (this.i !== before) this.sound('move');
    }

    back() {
      const s = this.o.screens[this.at];
      if (!s || !s.back) return false;
      this.sound('move');
      if (typeof s.back === 'function') s.back();
      else this.show(s.back);
      return true;
    }

    optionOf(el) {
      const s = this.o.screens[this.at];
      if (!s || !s.options || !el || !el.dataset || el.dataset.k === undefined) return null;
      for (const op of s.options) if (String(op.k) === el.dataset.k) return op;
      return null;
    }

    valueText(op, v) {
      if (op.names) return String(op.names[v] === undefined ? v : op.names[v]);
      const vals = op.vals || [];
      if (typeof v === 'number' && vals.length > 5) {
        const lastV = vals[vals.length - 1], on = Math.max(0, Math.round(v));
        return FILLED.repeat(on) + EMPTY.repeat(Math.max(0, Math.round(lastV) - on));
      }
      return String(v);
    }

    writeOptions(s) {
      const el = this.screenEl(this.at);
      const list = s.list || (el && el.querySelector('.menu'));
      if (!list) return;
      const values = s.values || (s.values = {});
      let h = '';
      for (const op of s.options) {
        const v = values[op.k] === undefined ? (op.vals || [])[0] : values[op.k];
        h += '<div class="item opt" data-k="' + U.esc(op.k) + '">' + U.esc(op.name) + ' <b>\u25c0 ' +
          U.esc(this.valueText(op, v)) + ' \u25b6</b></div>';
      }
      list.innerHTML = h + (s.extra || '');
    }

    change(op, d, wrap) {
      const s = this.o.screens[this.at], vals = op.vals || [];
      if (!vals.length) return;
      const values = s.values || (s.values = {});
      const was = Math.max(0, vals.indexOf(values[op.k]));
      let k = was + d;
      k = wrap ? ((k % vals.length) + vals.length) % vals.length : U.clamp(k, 0, vals.length - 1);
      if (k === was && values[op.k] === vals[k]) return;
      values[op.k] = vals[k];
      this.sound('move');
      if (s.changed) s.changed(op.k, vals[k]);
      if (op.k === 'tilt') this.askTilt(s, !!vals[k]);
      const i = this.i;
      this.writeOptions(s);
      this.focus(i);
    }

    askTilt(s, on) {
      const t = touchOf();
      const off = () => {
        if (!s.values.tilt) return;
        s.values.tilt = 0;
        if (s.changed) s.changed('tilt', 0);
        if (this.o.screens[this.at] === s) { const i = this.i; this.writeOptions(s); this.focus(i); }
      };
      if (!t || typeof t.tilt !== 'function') { if (on) off(); return; }
      try {
        Promise.resolve(t.tilt(on)).then((ok) => { if (on && !ok) off(); }, () => { if (on) off(); });
      } catch (e) {
        if (on) off();
      }
    }

    choose() {
      const el = this.items()[this.i];
      if (!el) return;
      const op = this.optionOf(el), act = el.dataset ? el.dataset.do : undefined;
      if (op && !act) {
        this.change(op, 1, false);
        return;
      }
      this.sound('ok');
      if (this.o.choose) this.o.choose(el, act, this.at);
    }

    button(b, how) {
      if (this.at === null) return false;
      const s = this.o.screens[this.at] || {};
      if (b === 'up' || b === 'down') {
        if (!s.row) this.move((b === 'up' ? -1 : 1) * (s.grid || 1));
        return true;
      }
      if (b === 'left' || b === 'right') {
        const d = b === 'left' ? -1 : 1, op = s.options ? this.optionOf(this.items()[this.i]) : null;
        if (op) this.change(op, d, false);
        else if (s.grid || s.row) this.move(d);
        return true;
      }
      if (how !== 'press') return true;
      if (b === 'a' || b === 'start') this.choose();
      else if (b === 'b' || b === 'back') this.back();
      return true;
    }

    touchBar(s) {
      const el = this.screenEl(this.at);
      if (!el || !touchOf()) return;
      const old = el.querySelector('.tumble-tbar');
      if (old && old.remove) old.remove();
      if (!s.back && !(s.touch && s.touch.length)) return;
      let h = '<div class="tumble-tbar">';
      if (s.back) h += '<div class="tumble-tbtn" data-b="back">\u25c0 Back</div>';
      for (const [b, label] of s.touch || []) {
        h += '<div class="tumble-tbtn" data-b="' + U.esc(b) + '">' + U.esc(label) + '</div>';
      }
      h += '</div>';
      if (el.insertAdjacentHTML) el.insertAdjacentHTML('beforeend', h);
      else el.innerHTML += h;
    }

    tap(e) {
      if (covering !== this || this.at === null || !e) return false;
      const el = this.screenEl(this.at), target = e.target;
      if (!el || !target || !within(target, el)) return false;
      const btn = closestClass(target, 'tumble-tbtn', el);
      if (btn) {
        const b = btn.dataset ? btn.dataset.b : '';
        const t = touchOf();
        if (b === 'back') this.back();
        else if (t && t.press) t.press(b);
        return true;
      }
      const item = closestClass(target, 'item', el);
      if (item) {
        const k = this.items().indexOf(item);
        if (k >= 0) this.focus(k);
        const op = this.optionOf(item);
        if (op && !(item.dataset && item.dataset.do)) {
          const v = item.querySelector ? item.querySelector('b') : null;
          const box = v && v.getBoundingClientRect ? v.getBoundingClientRect() : null;
          const left = box && box.width > 0 ? e.x < box.left + box.width / 2 : false;
          this.change(op, left ? -1 : 1, true);
        } else {
          this.choose();
        }
      }
      return true;
    }
  }

  class Slots {
    constructor(o) { this.o = o || {}; }

    slot(item, cls, attrs) {
      const o = this.o;
      if (!item) return '<div class="' + cls + ' empty"' + attrs + '></div>';
      const s = o.show ? o.show(item, cls.indexOf('worn') >= 0) || {} : {};
      const colour = s.col !== undefined && s.col !== null ? ' style="background:' + U.hex(s.col) + '"' : '';
      return '<div class="' + cls + '"' + attrs + colour + '><span class="k">' + U.esc(s.kind || '') + '</span>' +
        U.esc(s.title || '') + '<span class="up">' + U.esc(s.mark || '') + '</span>' +
        (s.emblem ? '<span class="em" style="color:' + U.hex(s.ecol === undefined ? 0xefe6d2 : s.ecol) + '">' +
          s.emblem + '</span>' : '') + '</div>';
    }

    render() {
      const o = this.o, act = U.esc(o.act || 'slot'), items = o.items || [];
      if (o.grid) {
        let h = '';
        for (let i = 0; i < (o.size || 0); i++) {
          h += this.slot(items[i], 'slot item', ' data-do="' + act + '" data-i="' + i + '"');
        }
        o.grid.innerHTML = h;
      }
      if (o.worn) {
        let h = '';
        for (const [key, label] of o.places || []) {
          const it = o.wearing ? o.wearing(key) : null, cls = 'slot worn-' + U.esc(key);
          h += it ? this.slot(it, cls, ' data-w="' + U.esc(key) + '"')
            : '<div class="' + cls + ' empty" data-w="' + U.esc(key) + '">' + U.esc(label) + '</div>';
        }
        o.worn.innerHTML = h;
      }
    }
  }

  // The effects: t is when; note arguments are frequency, duration, wave, volume, attack, cutoff.
  const EFFECTS = {
    move(s, t) { s.note(t, 880, 0.05, 'sine', 0.06); },
    ok(s, t) { s.note(t, 660, 0.1, 'sine', 0.1); s.note(t + 0.05, 990, 0.14, 'sine', 0.1); },
    no(s, t) {
      s.note(t, 330, 0.3, 'square', 0.08, null, 0.01, 1200);
      s.note(t + 0.12, 262, 0.4, 'square', 0.08, null, 0.01, 1200);
    },
    beep(s, t) { s.note(t, 660, 0.18, 'square', 0.08, null, 0.005, 2000); },
    go(s, t) { s.note(t, 1320, 0.45, 'square', 0.09, null, 0.005, 2600); },
    chime(s, t) { s.note(t, 988, 0.25, 'sine', 0.18); s.note(t + 0.07, 1319, 0.35, 'sine', 0.16); },
    pickup(s, t) { s.note(t, 1760 + Math.random() * 200, 0.18, 'sine', 0.12); },
    fanfare(s, t) { [784, 988, 1175, 1568].forEach((f, i) => s.note(t + i * 0.08, f, 0.4, 'triangle', 0.16)); },
    win(s, t) { [523, 659, 784, 1047, 1319].forEach((f, i) => s.note(t + i * 0.11, f, 0.6, 'triangle', 0.15)); },
    whoosh(s, t) { s.noise(t, 0.6, 0.3, 700, 0.7); },
    bump(s, t) { s.noise(t, 0.25, 0.5, 220, 1.2); s.note(t, 70, 0.25, 'sine', 0.4); },
    splash(s, t) { s.noise(t, 0.35, 0.25, 900, 0.6); },
    hit(s, t) { s.noise(t, 0.12, 0.4, 1800, 1); s.note(t, 180, 0.12, 'square', 0.12, null, 0.002, 900); },
    jump(s, t) { s.note(t, 300, 0.2, 'square', 0.08, null, 0.005, 2400); },
  };

  const PROGRESSIONS = [[0, 9, 5, 7], [0, 5, 9, 7], [9, 5, 0, 7], [0, 7, 9, 5], [2, 7, 0, 5]];
  const SCALE = [0, 2, 4, 7, 9];
  const SILENT_DRONE = Object.freeze({ set() {}, stop() {} });

  function midiHz(m) { return 440 * Math.pow(2, (m - 69) / 12); }

  class Synth {
    constructor() {
      this.ac = null;
      this.fx = Object.assign({}, EFFECTS);
      this.seq = null;
      this.vol = { music: 0.6, sound: 0.8 };
      this.cur = null;
      this.routes = [];
      this.master = null;
      this.musicBus = null;
      this.sfxBus = null;
      this.echo = null;
      this.noiseBuf = null;
      this.tune = null;
    }

    start() {
      if (this.ac) {
        if (this.ac.state === 'suspended' && this.ac.resume) {
          try { Promise.resolve(this.ac.resume()).catch(() => {}); } catch (e) { /* stays silent */ }
        }
        return;
      }
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      let ac;
      try { ac = new AC(); } catch (e) { return; }
      this.ac = ac;
      this.master = ac.createGain();
      this.master.gain.value = 0.8;
      this.master.connect(ac.destination);
      this.musicBus = ac.createGain();
      this.musicBus.connect(this.master);
      this.sfxBus = ac.createGain();
      this.sfxBus.connect(this.master);
      const delay = ac.createDelay(1), feedback = ac.createGain(), wet = ac.createGain();
      delay.delayTime.value = 0.33;
      feedback.gain.value = 0.28;
      wet.gain.value = 0.3;
      delay.connect(feedback);
      feedback.connect(delay);
      delay.connect(wet);
      wet.connect(this.musicBus);
      this.echo = delay;
      const rate = ac.sampleRate || 44100;
      this.noiseBuf = ac.createBuffer(1, rate, rate);
      const d = this.noiseBuf.getChannelData(0);
      for (let i = 0; i < d.length; i++) d[i] = Math.random() * 2 - 1;
      this.volume(this.vol.music, this.vol.sound);
    }

    volume(music, sound) {
      this.vol.music = U.clamp(+music || 0, 0, 1);
      this.vol.sound = U.clamp(+sound || 0, 0, 1);
      if (!this.ac) return;
      this.musicBus.gain.value = Math.pow(this.vol.music, 1.5) * 0.55;
      this.sfxBus.gain.value = Math.pow(this.vol.sound, 1.5) * 0.9;
    }

    note(t, freq, dur, type, vol, dest, attack, cutoff) {
      const ac = this.ac;
      if (!ac) return null;
      const osc = ac.createOscillator(), g = ac.createGain();
      osc.type = type || 'sine';
      osc.frequency.setValueAtTime(freq, t);
      const a = attack || 0.008;
      g.gain.setValueAtTime(0, t);
      g.gain.linearRampToValueAtTime(vol, t + a);
      g.gain.exponentialRampToValueAtTime(0.0008, t + Math.max(dur, a + 0.001));
      let src = osc;
      if (cutoff) {
        const f = ac.createBiquadFilter();
        f.type = 'lowpass';
        f.frequency.value = cutoff;
        osc.connect(f);
        src = f;
      }
      src.connect(g);
      g.connect(dest || this.cur || this.sfxBus);
      osc.start(t);
      osc.stop(t + dur + 0.05);
      return g;
    }

    noise(t, dur, vol, freq, q, dest) {
      const ac = this.ac;
      if (!ac) return null;
      const src = ac.createBufferSource(), bp = ac.createBiquadFilter(), g = ac.createGain();
      src.buffer = this.noiseBuf;
      bp.type = 'bandpass';
      bp.frequency.value = freq;
      bp.Q.value = q || 1;
      g.gain.setValueAtTime(vol, t);
      g.gain.exponentialRampToValueAtTime(0.0008, t + dur);
      src.connect(bp);
      bp.connect(g);
      g.connect(dest || this.cur || this.sfxBus);
      src.start(t, Math.random() * 0.5);
      src.stop(t + dur + 0.05);
      return g;
    }

    define(name, fn) { this.fx[name] = fn; }

    // The gain and panner for one of 9 pans and 5 loudnesses, made when first wanted.
    route(pan, loud) {
      const k = pan * 6 + loud;
      let r = this.routes[k];
      if (!r) {
        const ac = this.ac, g = ac.createGain();
        g.gain.value = Math.pow(loud / 5, 1.4);
        let out = g;
        if (ac.createStereoPanner) {
          const p = ac.createStereoPanner();
          p.pan.value = pan / 4 - 1;
          g.connect(p);
          out = p;
        }
        out.connect(this.sfxBus);
        r = { gain: g, pan: out, index: pan, loud: loud };
        this.routes[k] = r;
      }
      return r;
    }

    play(name, pan, gain) {
      const fn = this.fx[name];
      if (!this.ac || !fn) return false;
      const t = this.ac.currentTime + 0.01;
      this.cur = null;
      if ((pan !== undefined && pan !== null) || (gain !== undefined && gain !== null)) {
        const pi = Math.round((U.clamp(+pan || 0, -1, 1) + 1) * 4);
        const li = Math.round(U.clamp(gain === undefined || gain === null ? 1 : +gain || 0, 0, 1) * 5);
        if (!li) return false;
        this.cur = this.route(pi, li).gain;
      }
      try {
        fn.call(this, this, t);
      } finally {
        this.cur = null;
      }
      return true;
    }

    kick(t, dest) {
      const ac = this.ac, osc = ac.createOscillator(), g = ac.createGain();
      osc.type = 'sine';
      osc.frequency.setValueAtTime(110, t);
      osc.frequency.exponentialRampToValueAtTime(40, t + 0.18);
      g.gain.setValueAtTime(0.5, t);
      g.gain.exponentialRampToValueAtTime(0.001, t + 0.22);
      osc.connect(g);
      g.connect(dest);
      osc.start(t);
      osc.stop(t + 0.25);
    }

    song(o) {
      this.stopSong();
      if (!this.ac) return null;
      o = o || {};
      const seed = o.seed === undefined ? 1 : o.seed, calm = !!o.calm;
      let tempo = o.tempo || 100;
      if (calm) tempo = Math.min(84, tempo);
      const rnd = U.rand(seed * 101 + (calm ? 7 : 0));
      const prog = o.prog && o.prog.length ? o.prog : PROGRESSIONS[((seed % 5) + 5) % 5];
      const lead = [];
      for (let i = 0, p = 2; i < 16; i++) {
        p = U.clamp(p + Math.floor(rnd() * 5) - 2, 0, 9);
        lead.push(rnd() < 0.28 ? -1 : p);
      }
      const tune = {
        root: o.root === undefined ? 50 : o.root, beat: 60 / tempo, calm: calm, prog: prog, lead: lead,
        leadOn: !calm && o.lead !== false, drums: !calm && o.drums !== false, step: 0, t0: this.ac.currentTime + 0.1,
      };
      this.tune = tune;
      const run = () => {
        const ahead = this.ac.currentTime + 0.25;
        while (tune.t0 + tune.step * tune.beat / 2 < ahead) {
          this.songStep(tune, tune.step, tune.t0 + tune.step * tune.beat / 2);
          tune.step++;
        }
      };
      run();
      this.seq = setInterval(run, 60);
      return tune;
    }

    songStep(tu, step, t) {
      const bar = (step >> 3) % 4, s8 = step % 8, ch = tu.prog[bar % tu.prog.length];
      const c12 = ((ch % 12) + 12) % 12, third = c12 === 9 || c12 === 2 || c12 === 4 ? 3 : 4;
      const root = tu.root, beat = tu.beat, bus = this.musicBus;
      if (s8 === 0 || s8 === 4 || (s8 === 6 && !tu.calm)) {
        this.note(t, midiHz(root - 12 + ch), (s8 === 6 ? 0.9 : 1.8) * beat, 'triangle', 0.32, bus, 0.01);
      }
      if (!tu.calm || step % 2 === 0) {
        const tone = [ch, ch + third, ch + 7, ch + 12][(step + bar) % 4];
        const g = this.note(t, midiHz(root + 12 + tone), 0.9 * beat, 'square', 0.05, bus, 0.004, 1600);
        if (g && this.echo) g.connect(this.echo);
      }
      if (s8 === 0) {
        for (const d of [0, third, 7]) this.note(t, midiHz(root + ch + d), 7.5 * beat, 'sawtooth', 0.022, bus, 1.5 * beat, 900);
      }
      if (tu.leadOn && step >= 32 && s8 % 2 === 0) {
        const p = tu.lead[step % 16];
        if (p >= 0) this.note(t, midiHz(root + 24 + SCALE[p % 5] + 12 * Math.floor(p / 5)), 0.85 * beat, 'triangle', 0.09, bus, 0.01);
      }
      if (tu.drums) {
        if (s8 === 0 || s8 === 4) this.kick(t, bus);
        if (s8 % 2 === 1) this.noise(t, 0.05, 0.08, 8000, 0.8, bus);
      }
    }

    stopSong() {
      if (this.seq !== null) clearInterval(this.seq);
      this.seq = null;
      this.tune = null;
    }

    drone(kind) {
      const ac = this.ac;
      if (!ac) return SILENT_DRONE;
      const g = ac.createGain(), sources = [];
      g.gain.value = 0;
      let tone;
      if (kind === 'noise') {
        const src = ac.createBufferSource();
        src.buffer = this.noiseBuf;
        src.loop = true;
        tone = ac.createBiquadFilter();
        tone.type = 'bandpass';
        tone.Q.value = 0.6;
        src.connect(tone);
        sources.push(src);
      } else {
        tone = ac.createBiquadFilter();
        tone.type = 'lowpass';
        for (const cents of [0, 9]) {
          const osc = ac.createOscillator();
          osc.type = 'sawtooth';
          osc.detune.value = cents;
          osc.connect(tone);
          sources.push(osc);
        }
      }
      tone.connect(g);
      g.connect(this.sfxBus);
      for (const s of sources) s.start();
      return {
        set(pitch, bright, vol) {
          const now = ac.currentTime;
          for (const s of sources) if (s.frequency) s.frequency.setTargetAtTime(pitch, now, 0.06);
          if (kind === 'noise') tone.frequency.setTargetAtTime(pitch, now, 0.06);
          else tone.frequency.setTargetAtTime(bright, now, 0.08);
          g.gain.setTargetAtTime(vol, now, 0.08);
        },
        stop() {
          g.gain.setTargetAtTime(0, ac.currentTime, 0.05);
          setTimeout(() => { for (const s of sources) { try { s.stop(); } catch (e) { /* already stopped */ } } }, 300);
        },
      };
    }
  }

