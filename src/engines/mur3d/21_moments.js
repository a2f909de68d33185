//= Trails, particles and moments (confetti, banners)
  // Takes from the files before: byte, colourNumber, TAU, U (01_start.js); NO_OPTIONS, pick
  // (04_shaders.js); BLOCK (06_letters.js).
  // ---------------------------------------------------------------------------------------------
  // Trails, particles and moments: fixed pools, so nothing is made while a game plays.

  // One vertex of a mesh built every frame, facing up, made with whole numbers only.
  function flatVertex(m, x, y, z, r, g, b, a, e) {
    m.s[0] = x; m.s[1] = y; m.s[2] = z;
    m.v(r, g, b, a, e);
  }

  // A flat quad along a trail's piece q [ax, az, bx, bz, dx, dz], as wide as wa either side of
  // the line at its start and wb at its end, with alpha aa and ab there.
  function bandQuad(m, q, y, wa, wb, r, g, b, aa, ab, e) {
    const ax = q[0], az = q[1], bx = q[2], bz = q[3], dx = q[4], dz = q[5];
    flatVertex(m, ax - dz * wa, y, az + dx * wa, r, g, b, aa, e);
    flatVertex(m, bx - dz * wb, y, bz + dx * wb, r, g, b, ab, e);
    flatVertex(m, bx + dz * wb, y, bz - dx * wb, r, g, b, ab, e);
    flatVertex(m, ax - dz * wa, y, az + dx * wa, r, g, b, aa, e);
    flatVertex(m, bx + dz * wb, y, bz - dx * wb, r, g, b, ab, e);
    flatVertex(m, ax + dz * wa, y, az - dx * wa, r, g, b, aa, e);
  }

  // A point every so often behind a moving thing: newest first, the oldest falling off.
  class Trail {
    constructor(n, every) {
      this.max = n || 22;
      this.every = pick(every, 0.06);
      this.p = new Float32Array(this.max * 3);
      this.n = 0;
      this.t = 0;
      this.seg = new Float64Array(6);
    }

    step(dt, x, z, strength) {
      this.t -= dt;
      if (this.t > 0) return this;
      // The time to the next point starts again at every (a frame's overshoot is not carried).
      this.t = this.every;
      const p = this.p;
      p.copyWithin(3, 0, (this.max - 1) * 3);
      p[0] = x; p[1] = z; p[2] = pick(strength, 1);
      if (this.n < this.max) this.n++;
      return this;
    }

    clear() { this.n = 0; this.t = 0; return this; }

    // The piece from point i to the next: its ends and unit direction into this.seg
    // [ax, az, bx, bz, dx, dz]; false where the two points coincide.
    segment(i) {
      const p = this.p, q = this.seg;
      q[0] = p[i * 3]; q[1] = p[i * 3 + 1]; q[2] = p[i * 3 + 3]; q[3] = p[i * 3 + 4];
      const dx = q[2] - q[0], dz = q[3] - q[1], l = Math.hypot(dx, dz);
      if (!(l > 1e-6)) return false;
      q[4] = dx / l;
      q[5] = dz / l;
      return true;
    }

    // A flat ribbon at height y: a quad across the line for each pair of neighbouring points.
    ribbon(m, y, col, w0, dw, alpha, add) {
      const p = this.p, q = this.seg, c = colourNumber(col), r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      const e = add ? 127 : 0;
      for (let i = 0; i + 1 < this.n; i++) {
        if (m.n + 6 > m.cap) break;
        if (!this.segment(i)) continue;
        const wa = w0 + i * dw, wb = w0 + (i + 1) * dw;
        const aa = byte((1 - i / this.max) * p[i * 3 + 2] * alpha), ab = byte((1 - (i + 1) / this.max) * p[i * 3 + 5] * alpha);
        bandQuad(m, q, y, wa, wb, r, g, b, aa, ab, e);
      }
      return m;
    }

    // A wake on water: two arms that spread, bright at their outer edge, and over the first seven
    // points the churned water between them. 18 vertices a pair.
    wake(m, y, col, w0, dw, alpha, add) {
      const p = this.p, q = this.seg, c = colourNumber(col), r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      const e = add ? 127 : 0;
      for (let i = 0; i + 1 < this.n; i++) {
        if (m.n + 18 > m.cap) break;
        if (!this.segment(i)) continue;
        const ax = q[0], az = q[1], bx = q[2], bz = q[3], dx = q[4], dz = q[5];
        const ka = 1 - i / this.max, kb = 1 - (i + 1) / this.max;
        const aa = byte(ka * ka * p[i * 3 + 2] * alpha), ab = byte(kb * kb * p[i * 3 + 5] * alpha);
        const oa = w0 + i * dw, ob = w0 + (i + 1) * dw;
        for (let side = 1; side >= -1; side -= 2) {
          // From 0.45 of the way out (nothing) to the outer edge (bright).
          const ia = oa * 0.45 * side, ib = ob * 0.45 * side, xa = oa * side, xb = ob * side;
          flatVertex(m, ax - dz * ia, y, az + dx * ia, r, g, b, 0, e);
          flatVertex(m, bx - dz * ib, y, bz + dx * ib, r, g, b, 0, e);
          flatVertex(m, bx - dz * xb, y, bz + dx * xb, r, g, b, ab, e);
          flatVertex(m, ax - dz * ia, y, az + dx * ia, r, g, b, 0, e);
          flatVertex(m, bx - dz * xb, y, bz + dx * xb, r, g, b, ab, e);
          flatVertex(m, ax - dz * xa, y, az + dx * xa, r, g, b, aa, e);
        }
        // The churned water over the first seven points; past them, six vertices that cover nothing.
        const near = i < 7, ha = near ? 0.35 + 0.04 * i : 0, hb = near ? 0.35 + 0.04 * (i + 1) : 0;
        const ca = near ? byte(0.55 * aa * (1 - i / 7)) : 0, cb = near ? byte(0.55 * ab * (1 - (i + 1) / 7)) : 0;
        bandQuad(m, q, y, ha, hb, r, g, b, ca, cb, e);
      }
      return m;
    }

    // In 2D: every stride-th point from the second as a sprite.
    spots(flat, sprite, y, s0, ds, alpha, stride) {
      stride = stride || 2;
      const p = this.p;
      for (let i = 1, k = 0; i < this.n; i += stride, k++) {
        const a = Math.min(1, (1 - k / this.max) * p[i * 3 + 2] * alpha);
        if (a < 0.05) continue;
        flat.sprite(sprite, p[i * 3], y, p[i * 3 + 1], s0 + k * ds, a);
      }
      return flat;
    }
  }

  // Spray, sparks, dust and smoke in a fixed ring of slots: the oldest is reused.
  class Particles {
    constructor(n) {
      this.max = n || 64;
      this.x = new Float32Array(this.max);
      this.y = new Float32Array(this.max);
      this.z = new Float32Array(this.max);
      this.vx = new Float32Array(this.max);
      this.vy = new Float32Array(this.max);
      this.vz = new Float32Array(this.max);
      this.life = new Float32Array(this.max);
      this.next = 0;
    }

    emit(x, y, z, count, power, up) {
      up = pick(up, 2);
      for (let k = 0; k < count; k++) {
        const i = this.next, a = Math.random() * TAU, sp = (0.4 + Math.random()) * power;
        this.x[i] = x; this.y[i] = y; this.z[i] = z;
        this.vx[i] = Math.cos(a) * sp;
        this.vz[i] = Math.sin(a) * sp;
        this.vy[i] = up + (Math.random() * 3 * power) / 6;
        this.life[i] = 0.5 + Math.random() * 0.4;
        this.next = (i + 1) % this.max;
      }
      return this;
    }

    step(dt, gravity, floor) {
      gravity = pick(gravity, 14);
      floor = pick(floor, 0);
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        this.life[i] -= dt;
        this.vy[i] -= gravity * dt;
        this.x[i] += this.vx[i] * dt;
        this.y[i] += this.vy[i] * dt;
        this.z[i] += this.vz[i] * dt;
        if (this.y[i] < floor) this.life[i] = 0;
      }
      return this;
    }

    clear() { this.life.fill(0); this.next = 0; return this; }

    // Each live one as a vertex, to draw as points with glow or fx.
    points(m, col) {
      const c = colourNumber(col), r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      m.reset();
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        if (m.n >= m.cap) break;
        m.s[0] = this.x[i]; m.s[1] = this.y[i]; m.s[2] = this.z[i];
        m.v(r, g, b, byte(this.life[i] * 320), 127);
      }
      return m;
    }

    sprites(flat, sprite, scale) {
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        flat.sprite(sprite, this.x[i], this.y[i], this.z[i], scale, Math.min(1, this.life[i] * 1.6));
      }
      return flat;
    }
  }

  // Paper thrown in the air, in the picture's own pixels.
  class Confetti {
    constructor(n) {
      this.max = n || 160;
      const f = () => new Float32Array(this.max);
      this.x = f(); this.y = f(); this.vx = f(); this.vy = f(); this.a = f(); this.va = f(); this.f = f(); this.vf = f();
      this.life = f(); this.sz = f();
      this.col = new Int32Array(this.max);
      this.back = new Int32Array(this.max);
      this.next = 0;
      this.live = 0;
    }

    piece(col, size, life) {
      const i = this.next;
      this.next = (i + 1) % this.max;
      const c = colourNumber(col);
      this.col[i] = c;
      this.back[i] = U.shade(c, 0.62);
      this.sz[i] = size;
      this.life[i] = life;
      this.a[i] = Math.random() * TAU;
      this.va[i] = (Math.random() * 2 - 1) * 7;
      this.f[i] = Math.random() * TAU;
      this.vf[i] = 5 + Math.random() * 9;
      return i;
    }

    burst(x, y, count, power, cols, size, spread) {
      size = pick(size, 6);
      spread = pick(spread, 0.9);
      for (let k = 0; k < count; k++) {
        const dir = (Math.random() * 2 - 1) * spread, sp = power * (0.35 + 0.75 * Math.random());
        const col = cols[Math.floor(Math.random() * cols.length) % cols.length];
        const i = this.piece(col, size * (0.7 + 0.6 * Math.random()), 2.2 + 1.6 * Math.random());
        this.x[i] = x; this.y[i] = y;
        this.vx[i] = Math.sin(dir) * sp;
        this.vy[i] = -Math.cos(dir) * sp;
      }
      return this;
    }

    rain(w, count, cols, size) {
      size = pick(size, 6);
      for (let k = 0; k < count; k++) {
        const x = Math.random() * w, y = -size * (1 + 30 * Math.random());
        const col = cols[Math.floor(Math.random() * cols.length) % cols.length];
        const i = this.piece(col, size, 3.5 + 2.5 * Math.random());
        this.x[i] = x; this.y[i] = y;
        this.vx[i] = (Math.random() * 2 - 1) * 0.04 * w;
        this.vy[i] = w * (0.05 + 0.1 * Math.random());
      }
      return this;
    }

    step(dt, gravity) {
      const g = pick(gravity, 600), drag = Math.exp(-1.6 * dt);
      let live = 0;
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        this.life[i] -= dt;
        if (this.life[i] <= 0) continue;
        this.vy[i] = (this.vy[i] + g * dt) * drag;
        this.vx[i] = this.vx[i] * drag + Math.sin(this.f[i]) * g * 0.02 * dt;
        this.x[i] += this.vx[i] * dt;
        this.y[i] += this.vy[i] * dt;
        this.a[i] += this.va[i] * dt;
        this.f[i] += this.vf[i] * dt;
        live++;
      }
      this.live = live;
      return live;
    }

    clear() { this.life.fill(0); this.live = 0; this.next = 0; return this; }

    draw(ui) {
      for (let i = 0; i < this.max; i++) {
        if (this.life[i] <= 0) continue;
        const cf = Math.cos(this.f[i]), l = this.sz[i] / 2, w = (this.sz[i] * (0.08 + 0.3 * Math.abs(cf))) / 2;
        const c = Math.cos(this.a[i]), s = Math.sin(this.a[i]), x = this.x[i], y = this.y[i];
        const a = Math.min(1, this.life[i] * 2);
        const b = BLOCK;
        ui.quad(x - c * l + s * w, y - s * l - c * w, x + c * l + s * w, y + s * l - c * w,
          x + c * l - s * w, y + s * l + c * w, x - c * l - s * w, y - s * l + c * w, b[0], b[1], b[2], b[3],
          cf < 0 ? this.back[i] : this.col[i], a);
      }
      return ui;
    }
  }

  const BANNER_TEXT = 0xefe6d2;

  // Lines that stack up on the picture, one after another.
  class Banners {
    constructor(o) {
      o = o || NO_OPTIONS;
      this.list = [];
      this.gap = pick(o.gap, 0.34);
      this.on = o.on || null;
      this.wait = 0;
      this.count = 0;
    }

    push(o) {
      o = o || NO_OPTIONS;
      // After those already on their way, gap seconds apart.
      let start = 0;
      for (const b of this.list) start = Math.max(start, -b.t + this.gap);
      this.list.push({ title: String(pick(o.title, '')).toUpperCase(), text: String(pick(o.text, '')).toUpperCase(),
        col: pick(o.col, BANNER_TEXT), hold: pick(o.hold, 7), t: -start, said: false, n: ++this.count, em: o.emblem || null });
      return this;
    }

    busy() { return this.list.length > 0; }

    clear() { this.list.length = 0; return this; }

    step(dt) {
      for (let i = 0; i < this.list.length; i++) {
        const b = this.list[i];
        b.t += dt;
        if (b.t >= 0 && !b.said) {
          b.said = true;
          if (this.on) this.on(b.n, b);
        }
      }
      for (let i = this.list.length - 1; i >= 0; i--) if (this.list[i].t > this.list[i].hold + 0.4) this.list.splice(i, 1);
      return this;
    }

    draw(ui, w, h, k, top) {
      k = Math.max(1, Math.round(k || 1));
      let y = h * pick(top, 0.1);
      for (const b of this.list) {
        if (b.t < 0) continue;
        const tin = Math.min(1, b.t / 0.22), tout = Math.max(0, Math.min(1, (b.hold + 0.4 - b.t) / 0.4));
        const slideIn = (1 - tin) * (1 - tin) * 0.3 * w, slideOut = (1 - tout) * 0.12 * w;
        const alpha = tout * (0.25 + 0.75 * tin);
        const ph = (b.title ? 7 * 2 * k + 3 * k : 0) + (b.text ? 10 * k : 0) + 3 * k;
        const pad = 5 * k, er = b.em ? Math.max(0, (ph - 6 * k) / 2) : 0;
        const tw = Math.max(b.title ? ui.width(b.title, 2 * k) : 0, b.text ? ui.width(b.text, k) : 0);
        const pw = 3 * k + pad + (b.em ? 2 * er + pad : 0) + tw + pad;
        const x = Math.round((w - pw) / 2 + slideIn - slideOut);
        ui.rect(x, y, pw, ph, 0x0b0d10, 0.9 * alpha);
        ui.rect(x, y, 3 * k, ph, b.col, alpha);
        ui.rect(x, y + ph, pw, k, b.col, 0.5 * alpha);
        let tx = x + 3 * k + pad;
        if (b.em) {
          b.em.draw(ui, tx + er, y + ph / 2, er, b.col, alpha);
          tx += 2 * er + pad;
        }
        let ty = y + 3 * k;
        if (b.title) { ui.text(b.title, tx, ty, 2 * k, b.col, alpha); ty += 7 * 2 * k + 3 * k; }
        if (b.text) ui.text(b.text, tx, ty, k, BANNER_TEXT, alpha);
        const flash = b.t < 0.3 ? 0.55 * (1 - b.t / 0.3) : 0;
        if (flash > 0) ui.rect(x, y, pw, ph, 0xffffff, flash * alpha);
        y += (ph + 2 * k) * Math.min(1, 1.4 * tin);
      }
      return ui;
    }
  }

