//= Cameras and the ways to move them
  // Takes from the files before: U (01_start.js).
  // ---------------------------------------------------------------------------------------------
  // Cameras: plain records both renderers draw from, and the ways to move them.

  function camera() {
    return { x: 0, y: 8, z: -20, tx: 0, ty: 0, tz: 0, yaw: 0, fov: 0.78, roll: 0 };
  }

  function chase(cam, t, dt, dist, height, ahead, snap) {
    const want = t.yaw + U.clamp(0.18 * (t.yr || 0), -0.3, 0.3);
    const ty = t.y || 0;
    cam.yaw += U.wrap(want - cam.yaw) * (snap ? 1 : 1 - Math.exp(-5.5 * dt));
    const s = Math.sin(cam.yaw), c = Math.cos(cam.yaw), k = snap ? 1 : 1 - Math.exp(-14 * dt);
    cam.x += (t.x - s * dist - cam.x) * k;
    cam.y += (height + 0.5 * ty - cam.y) * k;
    cam.z += (t.z - c * dist - cam.z) * k;
    cam.tx = t.x + s * ahead;
    cam.ty = 1.2 + 0.5 * ty;
    cam.tz = t.z + c * ahead;
    cam.roll = 0;
    return cam;
  }

  function orbit(cam, cx, cz, radius, height, angle, tx, tz) {
    if (tx === undefined) tx = cx;
    if (tz === undefined) tz = cz;
    cam.x = cx + Math.sin(angle) * radius;
    cam.y = height;
    cam.z = cz + Math.cos(angle) * radius;
    cam.tx = tx;
    cam.ty = 0;
    cam.tz = tz;
    cam.roll = 0;
    cam.yaw = Math.atan2(tx - cam.x, tz - cam.z);
    return cam;
  }

  function viewOf(cam, out) {
    out = out || { yaw: 0, pitch: 0 };
    const dx = cam.tx - cam.x, dz = cam.tz - cam.z;
    out.yaw = Math.atan2(dx, dz);
    out.pitch = Math.atan2(cam.y - cam.ty, Math.sqrt(dx * dx + dz * dz));
    return out;
  }

  function groundAt(ground, x, z) {
    return typeof ground === 'function' ? ground(x, z) : ground;
  }

  // A camera that follows a thing: rows of eye places, turned round it, eased and kept out of walls.
  class Follow {
    constructor(o) {
      o = o || {};
      const d = (k, v) => (o[k] === undefined ? v : o[k]);
      this.eyes = d('eyes', [[13, 10, 1, 1, 0.66, 0.5]]);
      this.h = d('h', 0);
      this.turn = d('turn', 0);
      this.goal = d('goal', null);
      this.ease = d('ease', 8);
      this.snap = d('snap', 12);
      this.turnRate = d('turnRate', 2.4);
      this.liftRate = d('liftRate', 0.9);
      this.glide = d('glide', 2.5);
      this.mode = d('mode', 'fixed');
      this.dead = d('dead', 0.1);
      this.curve = d('curve', 1.4);
      this.accel = d('accel', 14);
      this.rest = d('rest', 0.8);
      this.back = d('back', 0.6);
      this.zooms = d('zooms', [0.6, 1.5]);
      this.blocked = d('blocked', null);
      this.eye = [0, 0, 0, 0, 0, 0];
      this.row = [0, 0, 0, 0, 0, 0];
      this.k = 1;
      this.fx = 0; this.fy = 0; this.fz = 0;
      this.px = 0; this.py = 0;
      this.vt = 0; this.vl = 0;
      this.idle = 0;
      this.free = false;
      this.drag = false;
      this.hd = 0;
      this.speed = 0;
      this.zoomGoal = 1;
      this.zoomK = 1;
      this.pull = 1;
      this.first = true;
      this.listening = false;
    }

    at(h) {
      const E = this.eyes, out = this.row, n = E.length;
      const pos = U.clamp(h, 0, 1) * (n - 1), i = Math.min(n - 1, Math.floor(pos)), j = Math.min(n - 1, i + 1), t = pos - i;
      for (let k = 0; k < 6; k++) out[k] = E[i][k] + (E[j][k] - E[i][k]) * t;
      return out;
    }

    set(mode) {
      this.mode = mode;
      this.vt = 0; this.vl = 0; this.px = 0; this.py = 0;
      if (mode === 'fixed') { this.zoomGoal = 1; this.zoomK = 1; this.pull = 1; }
    }

    steer(dt, x, y) {
      if (this.mode === 'fixed') {
        this.turn -= x * this.turnRate * dt;
        this.h = U.clamp(this.h - y * this.liftRate * dt, 0, 1);
      } else {
        this.px = x;
        this.py = y;
      }
    }

    look(dx, dy) {
      this.turn += dx;
      this.h = U.clamp(this.h + dy, 0, 1);
      this.drag = true;
    }

    zoom(d) {
      const z = d > 0 ? this.zoomGoal * 1.125 : d < 0 ? this.zoomGoal / 1.125 : this.zoomGoal;
      this.zoomGoal = U.clamp(z, this.zooms[0], this.zooms[1]);
    }

    hold(on) { this.free = !!on; }

    heading(yaw, speed) {
      this.hd = yaw;
      this.speed = U.clamp(speed || 0, 0, 1);
    }

    behind(yaw) { this.turn = yaw + Math.PI; }

    to(h) { this.goal = h; }

    // The share of the line from the chest out to the eye that is clear of ground and walls.
    clearShare(cx, cy, cz, ex, ey, ez, ground) {
      const bad = (t) => {
        const x = cx + (ex - cx) * t, y = cy + (ey - cy) * t, z = cz + (ez - cz) * t;
        if (ground !== undefined && ground !== null && y < groundAt(ground, x, z) + 0.35) return true;
        return !!(this.blocked && this.blocked(x, y, z));
      };
      for (let i = 1; i <= 6; i++) {
        if (!bad(i / 6)) continue;
        let lo = (i - 1) / 6, hi = i / 6;
        for (let k = 0; k < 3; k++) {
          const mid = (lo + hi) / 2;
          if (bad(mid)) hi = mid; else lo = mid;
        }
        return Math.max(0.2, lo);
      }
      return 1;
    }

    follow(cam, x, y, z, dt, ground) {
      dt = dt || 0.016;
      const moving = this.mode !== 'fixed';
      if (moving) {
        const ax = Math.abs(this.px), ay = Math.abs(this.py), dead = this.dead;
        const shape = (q, v) => (q > 0 ? Math.min(1, Math.pow(q / (1 - dead), this.curve)) * Math.sign(v) : 0);
        const qx = shape(Math.max(0, ax - dead - 0.35 * ay), this.px);
        const qy = shape(Math.max(0, ay - dead - 0.35 * ax), this.py);
        const wt = -qx * this.turnRate, wl = -qy * this.liftRate;
        const f = Math.exp(-this.accel * dt), g = (1 - f) / this.accel;
        this.turn += wt * dt + (this.vt - wt) * g;
        this.vt = wt + (this.vt - wt) * f;
        this.h += wl * dt + (this.vl - wl) * g;
        this.vl = wl + (this.vl - wl) * f;
        if (!qx && Math.abs(this.vt) < 1e-3) this.vt = 0;
        if (!qy && Math.abs(this.vl) < 1e-3) this.vl = 0;
        if (this.h <= 0) { this.h = 0; this.vl = 0; }
        if (this.h >= 1) { this.h = 1; this.vl = 0; }
        const busy = qx || qy || this.free || this.drag;
        this.px = 0; this.py = 0;
        this.idle = busy ? 0 : this.idle + dt;
        if (this.mode === 'action' && this.idle > this.rest && this.speed > 0.05) {
          const k = 1 - Math.exp(-this.back * this.speed * Math.min(1, 2 * (this.idle - this.rest)) * dt);
          this.turn += Math.sin(this.hd + Math.PI - this.turn) * k;
        }
        this.zoomK += (this.zoomGoal - this.zoomK) * (1 - Math.exp(-10 * dt));
        if (Math.abs(this.zoomGoal - this.zoomK) < 0.002) this.zoomK = this.zoomGoal;
      }
      this.drag = false;
      if (this.goal !== null && this.goal !== undefined) {
        const d = this.goal - this.h;
        if (Math.abs(d) < 0.002) { this.h = this.goal; this.goal = null; }
        else this.h += U.clamp(d, -this.glide * dt, this.glide * dt);
      }
      if (this.first || Math.abs(x - this.fx) > this.snap || Math.abs(z - this.fz) > this.snap) {
        this.fx = x; this.fy = y; this.fz = z;
        this.first = false;
      } else {
        const k = 1 - Math.exp(-this.ease * dt);
        this.fx += (x - this.fx) * k; this.fy += (y - this.fy) * k; this.fz += (z - this.fz) * k;
      }
      const r = this.at(this.h), s = Math.sin(this.turn), c = Math.cos(this.turn);
      let k = 1;
      if (moving) {
        const zk = this.zoomK, up = 1.2 + (r[0] - 1.2) * zk, back = r[1] * zk;
        const clear = this.clearShare(this.fx, this.fy + 1.2, this.fz, this.fx + s * back, this.fy + up, this.fz + c * back, ground);
        this.pull += (clear - this.pull) * (1 - Math.exp((clear < this.pull ? -22 : -2.5) * dt));
        if (clear === 1 && this.pull > 0.998) this.pull = 1;
        k = zk * this.pull;
      }
      this.k = k;
      const e = this.eye;
      e[0] = 1.2 + (r[0] - 1.2) * k; e[1] = r[1] * k; e[2] = r[2]; e[3] = r[3]; e[4] = r[4];
      e[5] = Math.max(0.5, r[5] * Math.min(1, k));
      cam.tx = this.fx - s * e[3]; cam.tz = this.fz - c * e[3]; cam.ty = this.fy + e[2];
      cam.x = this.fx + s * e[1]; cam.z = this.fz + c * e[1]; cam.y = this.fy + e[0];
      if (ground !== undefined && ground !== null && (this.h > 0 || moving)) {
        cam.y = Math.max(cam.y, groundAt(ground, cam.x, cam.z) + (moving ? 0.6 : 1.4));
      }
      cam.fov = e[4];
      cam.near = e[5];
      cam.roll = 0;
      cam.yaw = Math.PI + this.turn;
      return cam;
    }

    move(x, z, out) {
      out = out || [0, 0];
      const s = Math.sin(this.turn), c = Math.cos(this.turn);
      out[0] = x * c + z * s;
      out[1] = -x * s + z * c;
      return out;
    }

    mouse(ok) {
      if (this.listening) return;
      this.listening = true;
      const may = () => !ok || ok();
      let held = false;
      window.addEventListener('pointerdown', (e) => { if (e.pointerType !== 'touch') held = true; });
      window.addEventListener('pointerup', () => { held = false; });
      window.addEventListener('pointermove', (e) => {
        if (e.pointerType === 'touch' || !held || !e.buttons || !may()) return;
        const span = Math.max(320, window.innerHeight || 0);
        this.look((e.movementX || 0) / span * 3.5, (e.movementY || 0) / span * 1.6);
      });
      window.addEventListener('wheel', (e) => { if (may()) this.zoom(Math.sign(e.deltaY || 0)); });
      window.addEventListener('contextmenu', (e) => { if (may()) e.preventDefault(); });
    }
  }

