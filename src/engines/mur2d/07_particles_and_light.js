//= Particles, and light: the dark with holes cut for lights, glows, bursts
  // Takes from the files before: ctx, mk, pick, putPixels, rgbOf, TAU, U (01_start.js); LOOKS
  // (02_looks.js).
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

