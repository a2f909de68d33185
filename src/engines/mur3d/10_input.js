//= The game's input: the controller, the keys, the box's echo keys
  // Takes from the files before: U (01_start.js); perfNow (07_probe.js).
  // ---------------------------------------------------------------------------------------------
  // The game's input: the controller first, the keys too, the box's echo keys judged so nothing
  // happens twice.

  const BACK_KEY = /^(Escape|Backspace|BrowserBack|GoBack)$/;
  const ECHO_KEY = /^(ArrowUp|ArrowDown|ArrowLeft|ArrowRight|Enter|NumpadEnter|Escape|Backspace|BrowserBack|GoBack|Media\w*|\/)$/;
  const STILL = Object.freeze({ x: 0, y: 0 });
  const NOBODY = Object.freeze({
    n: 0, on() {}, held: () => false, button: () => false, stick: () => STILL, stick2: () => STILL,
    trigger: () => 0, rumble() {}, active: false, connected: false, kind: null, label: (b) => b,
  });

  function pad() { return window.TumblePad || null; }

  // A member of the controller library that may be a value or a function giving it.
  function padValue(name) {
    const P = pad();
    if (!P) return null;
    const v = P[name];
    return typeof v === 'function' ? v.call(P) : v;
  }

  class Input {
    constructor(o) {
      this.o = o || {};
      this.k = {};
      this.q = [];
      this.lastPad = -1e9;
      const P = pad();
      if (P && P.on) {
        P.on((b, how, who) => {
          if (b === 'connected') {
            if (this.o.connected) this.o.connected();
            return;
          }
          this.lastPad = perfNow();
          if (this.o.on) this.o.on(b, how, (who && who.n) || 1);
        });
        P.on('joined', (p) => { if (this.o.joined) this.o.joined(p && p.n); });
        P.on('left', (p) => { if (this.o.left) this.o.left(p && p.n); });
      }
      window.addEventListener('keydown', (e) => this.keyEvent(e, true));
      window.addEventListener('keyup', (e) => this.keyEvent(e, false));
      window.addEventListener('blur', () => { this.k = {}; this.q.length = 0; });
    }

    action(e) {
      const keys = this.o.keys || {};
      if (Object.prototype.hasOwnProperty.call(keys, e.key)) return keys[e.key];
      if (Object.prototype.hasOwnProperty.call(keys, e.code)) return keys[e.code];
      return undefined;
    }

    // When the top screen showed (0 when another shows).
    topShown() {
      const t = this.o.top;
      const v = typeof t === 'function' ? t() : t;
      return v > 0 ? v : 0;
    }

    keyEvent(e, down) {
      const back = BACK_KEY.test(e.key) || e.code === 'BrowserBack';
      if (down && back) {
        const shown = this.topShown();
        if (shown && perfNow() - shown > 500) return;
      }
      const a = this.action(e);
      if (a !== undefined || back) {
        if (e.preventDefault) e.preventDefault();
      }
      if (a === undefined) return;
      if (padValue('real') && (ECHO_KEY.test(e.key) || ECHO_KEY.test(e.code || ''))) {
        if (!e.repeat) this.q.push({ a: a, down: down, at: perfNow() });
        return;
      }
      this.apply(a, down, !!e.repeat);
    }

    apply(a, down, repeat) {
      if (down) {
        this.k[a] = true;
        if (this.o.on) this.o.on(a, repeat ? 'repeat' : 'press', 0);
      } else {
        if (!this.k[a]) return;
        this.k[a] = false;
        if (this.o.on) this.o.on(a, 'release', 0);
      }
    }

    tick(now) {
      const q = this.q;
      if (!q.length) return;
      let kept = 0;
      for (let i = 0; i < q.length; i++) {
        const e = q[i];
        if (now - e.at < 60) { q[kept++] = e; continue; }
        const echo = this.lastPad > e.at - 300 || !!padValue('active');
        if (!echo) this.apply(e.a, e.down, false);
      }
      q.length = kept;
    }

    player(n) {
      const P = pad();
      return P && P.player ? P.player(n) : NOBODY;
    }

    players() {
      const list = padValue('players') || [];
      const out = [];
      for (const p of list) if (p) out.push(p.n);
      return out;
    }

    held(a) {
      const P = pad();
      return !!((P && P.held && P.held(a)) || this.k[a]);
    }

    key(a) { return !!this.k[a]; }

    stick() {
      const P = pad();
      return P && P.stick ? P.stick() : STILL;
    }

    pad() { return !!padValue('connected'); }

    label(a, keyNames) {
      const P = pad();
      if (P && this.pad() && P.label) return P.label(a);
      return keyNames && keyNames[a] !== undefined ? keyNames[a] : a;
    }

    kbd(a, keyNames) { return '<kbd>' + U.esc(this.label(a, keyNames)) + '</kbd>'; }
  }

