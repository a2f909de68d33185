//= Car physics
  // Takes from the files before: U (01_start.js); NO_OPTIONS (04_shaders.js).
  // ---------------------------------------------------------------------------------------------
  // Car physics

  // How a car moves: two axles whose tyres grip up to a peak slip and hold less once sliding, an
  // engine through gears, weight moving between the axles, a handbrake and nitro.
  const CAR = Object.freeze({
    mass: 1300, len: 2.6, front: 0.52, grip: 1.1, slide: 0.82, peak: 0.14, power: 180, top: 62, gears: 5,
    launch: 0.95, drive: -1, loose: 0.6, brake: 1.15, hand: 0.42, turn: 0.6, turnAt: 22, quick: 7, assist: 0.45,
    calm: 1.6, nitro: 0.45, roll: 0.012, wide: 1.6,
  });
  const G = 9.81;
  const FLAT_WORLD = Object.freeze({ ground: () => 0, grip: () => 1 });

  class Car {
    constructor(spec) {
      const s = Object.assign({}, CAR, spec || {});
      this.spec = s;
      this.ends = [0];
      for (let g = 1; g <= s.gears; g++) this.ends.push(s.top * 1.04 * Math.pow(g / s.gears, 0.82));
      this.dragK = (s.power * 1000 * Car.pull(s.top / this.ends[s.gears]) / s.top - s.roll * s.mass * G) / (s.top * s.top);
      this.reset(0, 0, 0, 0);
    }

    reset(x, y, z, yaw) {
      this.x = x || 0; this.y = y || 0; this.z = z || 0; this.yaw = yaw || 0;
      this.vx = 0; this.vz = 0; this.vy = 0; this.yr = 0;
      this.speed = 0; this.slip = 0; this.slipR = 0; this.skid = 0;
      this.gear = 1; this.rev = 0.12; this.air = 0; this.pitch = 0; this.lean = 0; this.wheel = 0;
      this.nos = 1; this.hit = 0;
      this.shiftT = 0; this.groundY = NaN; this.accel = 0; this.gripUnder = 1; this.burning = false; this.latA = 0;
      return this;
    }

    step(dt, c, w) {
      const s = this.spec, m = s.mass, mg = m * G, len = s.len, a = len * (1 - s.front), b = len * s.front;
      c = c || NO_OPTIONS;
      w = w || FLAT_WORLD;
      const gas = c.gas || 0, brake = c.brake || 0, hand = !!c.hand;
      if (!(dt > 0)) return this;
      let sy = Math.sin(this.yaw), cy = Math.cos(this.yaw);
      // 1. The ground under the axles and sides.
      const ground = w.ground || FLAT_WORLD.ground, gripAt = w.grip || FLAT_WORLD.grip;
      const gF = ground(this.x + sy * a, this.z + cy * a), gB = ground(this.x - sy * b, this.z - cy * b);
      const hw = s.wide / 2, gL = ground(this.x + cy * hw, this.z - sy * hw), gR = ground(this.x - cy * hw, this.z + sy * hw);
      const gy = (gF + gB + gL + gR) / 4, slope = (gF - gB) / len, gg = gripAt(this.x, this.z);
      this.gripUnder = gg;
      const gv = Number.isNaN(this.groundY) ? 0 : U.clamp((gy - this.groundY) / dt, -30, 30);
      this.groundY = gy;
      let flying = this.y - gy > 0.07 || gv < this.vy - G * dt;
      if (flying) {
        this.vy -= G * dt;
        this.y += this.vy * dt;
        if (this.y > gy) this.air += dt;
        else flying = false;
      }
      if (!flying) {
        if (this.air > 0.12) this.hit = Math.max(0, gv - this.vy);
        else this.hit = Math.max(0, this.hit - 20 * dt);
        this.air = 0;
        this.vy = gv;
        this.y = gy;
      }
      const grounded = !flying;
      // 2. The front wheels follow the stick, quicker back to straight.
      const reach = s.turn / (1 + (this.speed / s.turnAt) ** 2), want = -U.clamp(c.steer || 0, -1, 1) * reach;
      const back = Math.abs(want) < Math.abs(this.wheel) || want * this.wheel < 0;
      this.wheel += (want - this.wheel) * (1 - Math.exp(-s.quick * (back ? 1.6 : 1) * dt));
      // 3. Two substeps. u along the car, v to its left; yaw rate and wheel angle to the left.
      const h = dt / 2, driveF = s.drive > 0 ? 1 : s.drive === 0 ? 0.4 : 0, driveR = 1 - driveF;
      let skidTo = 0, fLat = 0;
      for (let k = 0; k < 2; k++) {
        sy = Math.sin(this.yaw); cy = Math.cos(this.yaw);
        let u = this.vx * sy + this.vz * cy, v = this.vx * cy - this.vz * sy;
        const au = Math.abs(u), lowK = U.clamp(au / 5, 0, 1);
        let pull = 0, brakeF = 0;
        if (this.gear === 0) {
          if (gas > 0.05 && u > -0.5) this.gear = 1;
          else {
            pull = u > -9 ? -brake * 0.55 * s.launch * mg : 0;
            brakeF = gas * mg;
            this.rev += (Math.max(0.12, Math.min(1, au / this.ends[1])) - this.rev) * (1 - Math.exp(-14 * h));
          }
        } else if (brake > 0.05 && au < 0.6 && gas <= 0.05) {
          this.gear = 0;
        }
        if (this.gear > 0) {
          let end = this.ends[this.gear];
          const f = Math.min(1.05, au / end);
          if (this.shiftT > 0) this.shiftT -= h;
          else if (f > 0.965 && this.gear < s.gears) { this.gear++; this.shiftT = 0.14; }
          else if (this.gear > 1 && au < 0.74 * this.ends[this.gear - 1]) { this.gear--; this.shiftT = 0.08; }
          end = this.ends[this.gear];
          this.burning = !!c.nitro && gas > 0.2 && this.nos > 0;
          if (this.burning) this.nos = Math.max(0, this.nos - h / 5.5);
          const shifting = this.shiftT > 0, fg = Math.min(1.05, au / end);
          if (!shifting && au <= 1.02 * end) {
            const most = s.launch * mg * (s.drive === 0 ? 1.25 : 1);
            pull = gas * Math.min(most, s.power * 1000 * Car.pull(fg) / Math.max(0.55 * end, au)) *
              (1 + (this.burning ? s.nitro : 0));
          }
          brakeF = brake * mg;
          const rv = shifting ? 0.45 : Math.max(0.12, Math.min(1, fg) * (0.35 + 0.65 * Math.max(gas, 0.3)));
          this.rev += (rv - this.rev) * (1 - Math.exp(-14 * h));
        }
        if (!grounded) { pull = 0; brakeF = 0; }
        // Along the car.
        const mu = s.grip * gg * (1 + 0.0016 * au);
        const stop = au * m / h;
        const resist = Math.min(brakeF + (hand && grounded ? 0.5 * mg * gg : 0) + s.roll * mg * (1 + 25 * (1 - gg)), stop);
        const along = pull - Math.sign(u) * resist - u * au * this.dragK - (grounded ? mg * slope : 0);
        this.accel += (along / m - this.accel) * 0.2;
        // Loads and how much of each axle's grip the pull and brakes use.
        const shift = U.clamp(this.accel / G * 0.16, -0.14, 0.14);
        const loadF = mg * (b / len - shift), loadR = mg * (a / len + shift);
        const useF = (Math.abs(pull) * driveF + brakeF * 0.3) / (mu * loadF + 1);
        const useR = (Math.abs(pull) * driveR + brakeF * 0.25) / (mu * loadR + 1);
        const keepF = 1 - Math.min(1, useF * useF) * s.loose * 0.5;
        const keepR = (1 - Math.min(1, useR * useR) * s.loose * 0.5) * (hand ? s.hand : 1);
        // Slip at each axle; backwards, the wheels' angle acts the other way.
        const ru = Math.max(au, 4), beta = Math.atan2(v, ru);
        const angle = this.wheel + U.clamp(beta * s.assist * lowK, -0.3, 0.3);
        const slipF = Math.atan2(v + a * this.yr, ru) - (u < -0.5 ? -angle : angle);
        const slipR = Math.atan2(v - b * this.yr, ru);
        let fF = 0, fR = 0;
        if (grounded) {
          fF = -Math.sign(slipF) * Car.tyre(Math.abs(slipF) / s.peak, s.slide) * mu * loadF * keepF;
          fR = -Math.sign(slipR) * Car.tyre(Math.abs(slipR) / s.peak, s.slide) * mu * loadR * keepR;
          skidTo = Math.max(skidTo, Math.abs(slipR) / s.peak - 1, 0.6 * (Math.abs(slipF) / s.peak - 1),
            hand && au > 6 ? 0.5 : 0);
        }
        this.slipR = slipR;
        const ca = Math.cos(angle), sa = Math.sin(angle);
        const fu = along - fF * sa, fv = fF * ca + fR;
        fLat = fv / m;
        u += fu / m * h;
        v += fv / m * h;
        this.yr += ((a * fF * ca - b * fR) / (m * len * len * 0.32) - this.yr * s.calm * (grounded ? 1 : 0.2)) * h;
        if (grounded && au < 5) {
          v *= Math.exp(-12 * (1 - lowK) * h);
          this.yr += (u * Math.tan(this.wheel) / len - this.yr) * Math.min(1, 14 * h) * (1 - lowK);
        }
        this.vx = u * sy + v * cy;
        this.vz = u * cy - v * sy;
        this.yaw = U.wrap(this.yaw + this.yr * h);
        this.x += this.vx * h;
        this.z += this.vz * h;
      }
      // 4. What the game reads.
      sy = Math.sin(this.yaw); cy = Math.cos(this.yaw);
      const u = this.vx * sy + this.vz * cy, v = this.vx * cy - this.vz * sy;
      this.speed = u;
      this.slip = Math.abs(u) > 3 ? Math.atan2(v, Math.abs(u)) : 0;
      this.latA = fLat;
      const skidAim = U.clamp(skidTo, 0, 1) * U.clamp(Math.abs(u) / 8 + Math.abs(v) / 4, 0, 1);
      this.skid += (skidAim - this.skid) * (1 - Math.exp(-12 * dt));
      if (!this.burning && this.nos < 1) {
        this.nos = Math.min(1, this.nos + (0.035 + 0.14 * this.skid + (this.air > 0.3 ? 0.2 : 0)) * dt);
      }
      const pitchTo = -Math.atan(slope) - U.clamp(0.006 * this.accel, -0.05, 0.05) -
        (grounded ? 0 : U.clamp(0.012 * this.vy, -0.2, 0.2));
      this.pitch += (pitchTo - this.pitch) * (1 - Math.exp(-9 * dt));
      const leanTo = -Math.atan((gR - gL) / s.wide) + U.clamp(0.0052 * this.latA, -0.085, 0.085);
      this.lean += (leanTo - this.lean) * (1 - Math.exp(-8 * dt));
      return this;
    }

    static pull(f) {
      if (f < 0.25) return 0.72 + 0.8 * f;
      if (f < 0.8) return 0.92 + 0.145 * (f - 0.25);
      return Math.max(0.2, 1 - 9 * (f - 0.8) * (f - 0.8));
    }

    static tyre(s, slide) {
      return s < 1 ? s * (2 - s) : 1 - (1 - slide) * Math.min(1, 0.5 * (s - 1));
    }
  }

