//= Bodies: rigs, poses and skins
  // Takes from the files before: Mesh, STRIDE (03_meshes.js).
  // ---------------------------------------------------------------------------------------------
  // Bodies: parts on a skeleton. A pose's joints are worked out once, each part is built where its
  // joint puts it, and a whole pose goes into one mesh (one draw call). A body that moves between
  // poses is bound once and moved in place by its skin.
  //
  // A transform is 12 numbers, as a mesh keeps its placement: three axes (columns, sized), then where.

  // o = the turn of M4.model (yaw, pitch, roll) sized s, at x y z.
  function placeOf(o, x, y, z, yaw, pitch, roll, s) {
    const cy = Math.cos(yaw || 0), sy = Math.sin(yaw || 0), cp = Math.cos(pitch || 0),
      sp = Math.sin(pitch || 0), cr = Math.cos(roll || 0), sr = Math.sin(roll || 0);
    o[0] = (cy * cr + sy * sp * sr) * s; o[1] = cp * sr * s; o[2] = (-sy * cr + cy * sp * sr) * s;
    o[3] = (-cy * sr + sy * sp * cr) * s; o[4] = cp * cr * s; o[5] = (sy * sr + cy * sp * cr) * s;
    o[6] = sy * cp * s; o[7] = -sp * s; o[8] = cy * cp * s;
    o[9] = x; o[10] = y; o[11] = z;
    return o;
  }

  // o (12 numbers, at offset oi) = a (at ai) after b: what b places, a places again.
  function placeMul(o, oi, a, ai, b, bi) {
    const a0 = a[ai], a1 = a[ai + 1], a2 = a[ai + 2], a3 = a[ai + 3], a4 = a[ai + 4], a5 = a[ai + 5],
      a6 = a[ai + 6], a7 = a[ai + 7], a8 = a[ai + 8];
    for (let c = 0; c < 4; c++) {
      const x = b[bi + c * 3], y = b[bi + c * 3 + 1], z = b[bi + c * 3 + 2];
      o[oi + c * 3] = a0 * x + a3 * y + a6 * z;
      o[oi + c * 3 + 1] = a1 * x + a4 * y + a7 * z;
      o[oi + c * 3 + 2] = a2 * x + a5 * y + a8 * z;
    }
    o[oi + 9] += a[ai + 9];
    o[oi + 10] += a[ai + 10];
    o[oi + 11] += a[ai + 11];
    return o;
  }

  const NO_POSE = Object.freeze({});
  const IDENTITY12 = Object.freeze([1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0]);

  function sideOf(name) { return /R$/.test(name) ? -1 : 1; }

  class Rig {
    constructor(table) {
      this.joints = table || Rig.HUMAN;
      this.n = this.joints.length;
      this.index = {};
      for (let i = 0; i < this.n; i++) this.index[this.joints[i][0]] = i;
      this.W = new Float64Array(this.n * 12);
      for (let i = 0; i < this.n; i++) this.W.set(IDENTITY12, i * 12);
      this.A = new Float64Array(12);
      this.B = new Float64Array(12);
      this.binding = null;
      this.pose(NO_POSE);
    }

    pose(P, s, bulk) {
      P = P || NO_POSE;
      if (s === undefined || s === null) s = 1;
      if (bulk === undefined || bulk === null) bulk = 1;
      const W = this.W, L = this.A, J = this.joints;
      for (let j = 0; j < this.n; j++) {
        const row = J[j], name = row[0], kind = row[5], v = P[name];
        const swing = v ? +v[0] || 0 : 0, roll = v ? +v[1] || 0 : 0, turn = v ? +v[2] || 0 : 0;
        if (row[1] < 0) {
          const lean = +P.lean || 0;
          const drop = lean ? Math.abs(Math.sin(lean)) * 0.1 * s : 0;
          placeOf(L, row[2] * s, (row[3] + (+P.y || 0)) * s - drop, row[4] * s, 0, lean, 0, s);
          for (let k = 0; k < 12; k++) W[j * 12 + k] = L[k];
          continue;
        }
        const side = sideOf(name), spine = kind === 'spine';
        const breadth = kind === 'arm' ? bulk : kind === 'leg' ? Math.sqrt(bulk) : 1;
        placeOf(L, row[2] * breadth, row[3], row[4], turn * (spine ? 1 : side), spine ? swing : -swing,
          roll * side, 1);
        placeMul(W, j * 12, W, row[1] * 12, L, 0);
      }
      return this;
    }

    joint(j) {
      if (typeof j === 'number' && j >= 0 && j < this.n && j === Math.floor(j)) return j;
      const i = this.index[j];
      if (i === undefined) throw new Error('the rig has no joint ' + JSON.stringify(String(j)));
      return i;
    }

    at(m, j) {
      j = this.joint(j);
      const t = m.t;
      if (this.binding && this.binding.mesh === m) {
        placeOf(t, 0, 0, 0, 0, 0, 0, 1);
        this.binding.marks.push(m.n, j);
        return m;
      }
      for (let k = 0; k < 12; k++) t[k] = this.W[j * 12 + k];
      return m;
    }

    attach(m, j, x, y, z, yaw, pitch, roll, s) {
      j = this.joint(j);
      if (s === undefined || s === null) s = 1;
      const L = placeOf(this.B, x || 0, y || 0, z || 0, yaw, pitch, roll, s);
      if (this.binding && this.binding.mesh === m) {
        for (let k = 0; k < 12; k++) m.t[k] = L[k];
        this.binding.marks.push(m.n, j);
        return m;
      }
      placeMul(m.t, 0, this.W, j * 12, L, 0);
      return m;
    }

    where(j, out) {
      j = this.joint(j);
      out = out || [0, 0, 0];
      out[0] = this.W[j * 12 + 9];
      out[1] = this.W[j * 12 + 10];
      out[2] = this.W[j * 12 + 11];
      return out;
    }

    bind(fn, cap) {
      const mesh = new Mesh(cap || 2048);
      const marks = [];
      const rig = this;
      this.binding = { mesh: mesh, marks: marks };
      // The mesh's own at places what follows with no joint: it stays where it is built.
      mesh.at = function () {
        marks.push(this.n, -1);
        return Mesh.prototype.at.apply(this, arguments);
      };
      try {
        fn(mesh);
      } finally {
        delete mesh.at;
        rig.binding = null;
      }
      return new Skin(this, mesh, marks);
    }

    mirror(P) {
      const out = {};
      for (const k of Object.keys(P)) {
        const v = P[k];
        if (!Array.isArray(v)) { out[k] = v; continue; }
        const last = k.charAt(k.length - 1);
        if (last === 'R') out[k.slice(0, -1) + 'L'] = v.slice();
        else if (last === 'L') out[k.slice(0, -1) + 'R'] = v.slice();
        else out[k] = [v[0], 0 - v[1], 0 - v[2]];
      }
      return out;
    }

    static mix(A, B, t, out) {
      out = out || {};
      A = A || NO_POSE;
      B = B || NO_POSE;
      for (const k of Object.keys(out)) {
        if (k in A || k in B) continue;
        const v = out[k];
        if (Array.isArray(v)) v[0] = v[1] = v[2] = 0;
        else out[k] = 0;
      }
      const one = (k) => {
        const a = A[k], b = B[k];
        if (Array.isArray(a) || Array.isArray(b)) {
          let v = out[k];
          if (!Array.isArray(v)) v = out[k] = [0, 0, 0];
          for (let i = 0; i < 3; i++) {
            const x = a ? +a[i] || 0 : 0, y = b ? +b[i] || 0 : 0;
            v[i] = x + (y - x) * t;
          }
        } else {
          const x = +a || 0, y = +b || 0;
          out[k] = x + (y - x) * t;
        }
      };
      for (const k in A) one(k);
      for (const k in B) if (!(k in A)) one(k);
      return out;
    }

    // Poses named with a trailing number form the clip of the name before it, in number order; a
    // bare name beside them comes first in its clip.
    static clips(poses) {
      const clips = {}, order = {};
      let at = 0;
      for (const name of Object.keys(poses || NO_POSE)) {
        const found = /^(.*\D)(\d+)$/.exec(name);
        const clip = found ? found[1] : name;
        const rank = found ? Number(found[2]) : -1;
        if (!clips[clip]) { clips[clip] = []; order[clip] = []; }
        clips[clip].push(name);
        order[clip].push([rank, at++, name]);
      }
      for (const clip of Object.keys(clips)) {
        clips[clip] = order[clip].sort((a, b) => a[0] - b[0] || a[1] - b[1]).map((e) => e[2]);
      }
      return clips;
    }
  }

  Rig.HUMAN = [
    ['hips', -1, 0, 0.95, 0, ''],
    ['chest', 0, 0, 0.1, 0, 'spine'],
    ['head', 1, 0, 0.52, 0, 'spine'],
    ['armR', 1, -0.21, 0.44, 0, 'arm'],
    ['foreR', 3, 0, -0.3, 0, ''],
    ['handR', 4, 0, -0.27, 0, ''],
    ['armL', 1, 0.21, 0.44, 0, 'arm'],
    ['foreL', 6, 0, -0.3, 0, ''],
    ['handL', 7, 0, -0.27, 0, ''],
    ['legR', 0, -0.1, -0.03, 0, 'leg'],
    ['shinR', 9, 0, -0.44, 0, ''],
    ['footR', 10, 0, -0.43, 0, ''],
    ['legL', 0, 0.1, -0.03, 0, 'leg'],
    ['shinL', 12, 0, -0.44, 0, ''],
    ['footL', 13, 0, -0.43, 0, ''],
  ];

  // A body bound to its rig: each vertex keeps its joint and its place and normal in that joint's
  // frame, so a new pose moves it in place without building it again.
  class Skin {
    constructor(rig, mesh, marks) {
      this.rig = rig;
      this.mesh = mesh;
      this.cap = mesh.cap;
      this.n = mesh.n;
      this.joint = new Int8Array(this.n);
      this.place = new Float32Array(this.n * 3);
      this.normal = new Int8Array(this.n * 3);
      let mark = 0, joint = -1;
      for (let v = 0; v < this.n; v++) {
        while (mark < marks.length && marks[mark] <= v) { joint = marks[mark + 1]; mark += 2; }
        this.joint[v] = joint;
        this.place[v * 3] = mesh.f[v * 5];
        this.place[v * 3 + 1] = mesh.f[v * 5 + 1];
        this.place[v * 3 + 2] = mesh.f[v * 5 + 2];
        this.normal[v * 3] = mesh.i8[v * STRIDE + 12];
        this.normal[v * 3 + 1] = mesh.i8[v * STRIDE + 13];
        this.normal[v * 3 + 2] = mesh.i8[v * STRIDE + 14];
      }
      this.pose();
    }

    pose() {
      const W = this.rig.W, f = this.mesh.f, i8 = this.mesh.i8, P = this.place, N = this.normal;
      const clampByte = (v) => (v > 127 ? 127 : v < -127 ? -127 : v);
      for (let v = 0; v < this.n; v++) {
        const j = this.joint[v];
        if (j < 0) continue;
        const w = j * 12, x = P[v * 3], y = P[v * 3 + 1], z = P[v * 3 + 2];
        f[v * 5] = W[w] * x + W[w + 3] * y + W[w + 6] * z + W[w + 9];
        f[v * 5 + 1] = W[w + 1] * x + W[w + 4] * y + W[w + 7] * z + W[w + 10];
        f[v * 5 + 2] = W[w + 2] * x + W[w + 5] * y + W[w + 8] * z + W[w + 11];
        const k = 1 / (Math.hypot(W[w], W[w + 1], W[w + 2]) || 1);
        const nx = N[v * 3], ny = N[v * 3 + 1], nz = N[v * 3 + 2], b = v * STRIDE;
        i8[b + 12] = clampByte(Math.round((W[w] * nx + W[w + 3] * ny + W[w + 6] * nz) * k));
        i8[b + 13] = clampByte(Math.round((W[w + 1] * nx + W[w + 4] * ny + W[w + 7] * nz) * k));
        i8[b + 14] = clampByte(Math.round((W[w + 2] * nx + W[w + 5] * ny + W[w + 8] * nz) * k));
      }
      return this.mesh;
    }
  }

