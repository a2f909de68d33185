//= Controls, saves and the camera
  // Takes from the files before: perfNow, pick, readKept, U, writeKept (01_start.js).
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

