//= Roads: a network of smooth roads through junctions
  // Takes from the files before: mod, TAU, U (01_start.js); NO_OPTIONS, pick (04_shaders.js);
  // colourAt (14_kit_trees.js); groundCorner, layPiece, strip (16_kit_car_and_ground.js); Path
  // (18_paths_and_chunks.js).
  // ---------------------------------------------------------------------------------------------
  // Roads

  // A network of smooth roads through junctions: where they run and how high, what is near a
  // place, the way between junctions, the surface laid a square at a time and a map from above.
  const ROAD_EDGE = '#55585e', ROAD_TOP = '#24262b';

  function smoothstep(t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

  class Roads {
    constructor(o) {
      o = o || NO_OPTIONS;
      const nodes = o.nodes || [], height = o.height || (() => 0);
      this.ease = pick(o.ease, 0.3);
      this.step = pick(o.step, 4);
      this.grid = pick(o.grid, 32);
      this.height0 = height;
      this.junctions = nodes.map((p, i) => {
        let y = height(p[0], p[1]);
        for (const [dx, dz] of [[12, 0], [-12, 0], [0, 12], [0, -12]]) y += height(p[0] + dx, p[1] + dz);
        return { i: i, x: p[0], z: p[1], y: y / 5, r: 0, at: [], to: [], pad: 0 };
      });
      this.lines = (o.lines || []).map((L, li) => this.lineOf(L, li, nodes));
      for (const J of this.junctions) {
        const meeting = new Set(J.at.map((p) => p[0]));
        J.pad = meeting.size >= 2 ? 1.3 * J.r : 0;
      }
      this.file();
      this.out = new Float64Array(10);
    }

    lineOf(L, li, nodes) {
      const pts = L.pts, closed = !!L.closed, half = pick(L.half, 6);
      const P = new Path(pts.map((n) => nodes[n]), { closed: closed, step: this.step });
      const J = this.junctions, K = pts.length, segs = closed ? K : K - 1;
      pts.forEach((n, k) => {
        J[n].at.push([li, k]);
        J[n].r = Math.max(J[n].r, half);
      });
      const yOf = (k) => J[pts[closed ? mod(k, K) : U.clamp(k, 0, K - 1)]].y;
      const slope = (k) => this.ease * (yOf(k + 1) - yOf(k - 1)) / 2;
      const hs = new Float32Array(P.n), knotS = (k) => (k >= K ? P.len : P.s[P.knots[k]]);
      for (let k = 0; k < segs; k++) {
        const a = J[pts[k]], b = J[pts[(k + 1) % K]], s0 = knotS(k), s1 = knotS(k + 1), len = s1 - s0;
        const y0 = yOf(k), y1 = yOf(k + 1), m0 = slope(k), m1 = slope(k + 1);
        const from = P.knots[k], to = k + 1 < P.knots.length ? P.knots[k + 1] : P.n;
        for (let i = from; i < to; i++) {
          const t = len > 0 ? (P.s[i] - s0) / len : 0, t2 = t * t, t3 = t2 * t;
          hs[i] = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * m1;
        }
        a.to.push([b.i, len, li, k, 1]);
        b.to.push([a.i, len, li, (k + 1) % K, -1]);
      }
      if (!closed) hs[P.n - 1] = yOf(K - 1);
      return { i: li, P: P, half: half, kind: L.kind || 'street', closed: closed, nodes: pts.slice(), hs: hs, name: L.name };
    }

    // Every sample of every line filed in squares of `grid` metres round the junctions' bounds.
    file() {
      let x0 = Infinity, z0 = Infinity, x1 = -Infinity, z1 = -Infinity;
      for (const J of this.junctions) {
        x0 = Math.min(x0, J.x); x1 = Math.max(x1, J.x); z0 = Math.min(z0, J.z); z1 = Math.max(z1, J.z);
      }
      if (x0 === Infinity) x0 = z0 = x1 = z1 = 0;
      this.gx = x0 - 64;
      this.gz = z0 - 64;
      this.gw = Math.max(1, Math.ceil((x1 + 64 - this.gx) / this.grid));
      this.gh = Math.max(1, Math.ceil((z1 + 64 - this.gz) / this.grid));
      this.cells = [];
      for (let i = 0; i < this.gw * this.gh; i++) this.cells.push([]);
      for (const L of this.lines) {
        for (let s = 0; s < L.P.n; s++) {
          const c = this.cellAt(L.P.x[s], L.P.z[s]);
          if (c >= 0) this.cells[c].push(L.i * 65536 + s);
        }
      }
    }

    cellAt(x, z) {
      const i = Math.floor((x - this.gx) / this.grid), j = Math.floor((z - this.gz) / this.grid);
      return i < 0 || j < 0 || i >= this.gw || j >= this.gh ? -1 : j * this.gw + i;
    }

    near(x, z, out, reach) {
      reach = reach === undefined ? this.grid : reach;
      out = out || this.out;
      const g = this.grid, i0 = Math.floor((x - reach - this.gx) / g), i1 = Math.floor((x + reach - this.gx) / g);
      const j0 = Math.floor((z - reach - this.gz) / g), j1 = Math.floor((z + reach - this.gz) / g);
      let best = -1, bestD = Infinity;
      for (let j = Math.max(0, j0); j <= Math.min(this.gh - 1, j1); j++) {
        for (let i = Math.max(0, i0); i <= Math.min(this.gw - 1, i1); i++) {
          for (const e of this.cells[j * this.gw + i]) {
            const L = this.lines[Math.floor(e / 65536)], s = e % 65536;
            const d2 = (L.P.x[s] - x) ** 2 + (L.P.z[s] - z) ** 2;
            if (d2 > reach * reach) continue;
            const d = d2 - L.half * L.half / 4;
            if (d < bestD) { bestD = d; best = e; }
          }
        }
      }
      if (best < 0) return false;
      const L = this.lines[Math.floor(best / 65536)], P = L.P, s = best % 65536, n = P.n;
      // The point on the nearer of the two pieces meeting at the sample.
      let pick2 = null;
      for (const [a, b] of [[s - 1, s], [s, s + 1]]) {
        if (!P.closed && (a < 0 || b >= n)) continue;
        const A = mod(a, n), B = mod(b, n), dx = P.x[B] - P.x[A], dz = P.z[B] - P.z[A], l2 = dx * dx + dz * dz;
        const t = l2 > 0 ? U.clamp(((x - P.x[A]) * dx + (z - P.z[A]) * dz) / l2, 0, 1) : 0;
        const px0 = P.x[A] + dx * t, pz0 = P.z[A] + dz * t, d = Math.hypot(x - px0, z - pz0);
        if (!pick2 || d < pick2.d) pick2 = { A: A, B: B, t: t, d: d, px: px0, pz: pz0, l: Math.sqrt(l2) || 1, dx: dx, dz: dz };
      }
      let wx = P.tx[s], wz = P.tz[s], y = L.hs[s], px1 = P.x[s], pz1 = P.z[s];
      if (pick2) {
        wx = pick2.dx / pick2.l; wz = pick2.dz / pick2.l;
        y = L.hs[pick2.A] + (L.hs[pick2.B] - L.hs[pick2.A]) * pick2.t;
        px1 = pick2.px; pz1 = pick2.pz;
      }
      // Path's left of a way (tx, tz) is (−tz, tx).
      const off = (x - px1) * -wz + (z - pz1) * wx;
      let jn = -1, jd = Infinity;
      for (const n2 of L.nodes) {
        const J = this.junctions[n2], d = Math.hypot(J.x - x, J.z - z);
        if (d < jd) { jd = d; jn = n2; }
      }
      out[0] = L.i; out[1] = s; out[2] = Math.hypot(x - px1, z - pz1); out[3] = off; out[4] = y;
      out[5] = wx; out[6] = wz; out[7] = L.half; out[8] = jn; out[9] = jn < 0 ? 0 : jd;
      return true;
    }

    on(x, z) {
      const o = this.out;
      if (!this.near(x, z, o)) return false;
      if (o[2] <= o[7]) return true;
      const J = o[8] >= 0 ? this.junctions[o[8]] : null;
      return !!J && J.pad > 0 && o[9] <= J.pad;
    }

    height(x, z) { return this.near(x, z, this.out) ? this.out[4] : 0; }

    // Land corners near a road take its height; beyond, they blend back over `blend` metres.
    grade(land, o) {
      o = o || NO_OPTIONS;
      const side = pick(o.side, 3), blend = pick(o.blend, 10), N = land.N, out = new Float64Array(10);
      let widest = 0;
      for (const L of this.lines) widest = Math.max(widest, L.half);
      const reach = widest + side + land.cell / 2 + blend;
      for (let j = 0; j < N; j++) {
        for (let i = 0; i < N; i++) {
          const x = -land.half + i * land.cell, z = -land.half + j * land.cell;
          if (!this.near(x, z, out, reach)) continue;
          const inner = out[7] + side + land.cell / 2, at = j * N + i, own = land.h[at];
          if (out[2] <= inner) land.h[at] = out[4];
          else if (out[2] < inner + blend) land.h[at] = out[4] + (own - out[4]) * smoothstep((out[2] - inner) / blend);
        }
      }
      return land;
    }

    // The roads' surface in one square into a mesh: every other sample, pieces whose middle lies
    // in the square joined into runs, each a strip the road's width, with its lines and pads.
    lay(m, x0, z0, x1, z1, o) {
      o = o || NO_OPTIONS;
      const lift = pick(o.lift, 0.1), norm = o.norm, ground = o.ground || ((x, z) => this.height(x, z));
      const dash = o.dash || [3, 6], period = dash[0] + dash[1], markLift = pick(o.markLift, 0.02);
      const inside = (x, z) => x >= x0 && x < x1 && z >= z0 && z < z1;
      for (const L of this.lines) {
        const P = L.P, taken = [];
        for (let s = 0; s < P.n; s += 2) taken.push(s);
        if (!P.closed && taken[taken.length - 1] !== P.n - 1) taken.push(P.n - 1);
        if (P.closed) taken.push(P.n);
        const col = typeof o.col === 'function' ? (x, z) => o.col(x, z, L.i) : pick(o.col, 0x24262b);
        let run = [];
        const lay1 = () => {
          if (run.length >= 2) this.layRun(m, L, run, ground, col, lift, norm, o, dash, period, markLift);
          run = [];
        };
        for (let k = 0; k + 1 < taken.length; k++) {
          const a = taken[k] % P.n, b = taken[k + 1] % P.n;
          if (inside((P.x[a] + P.x[b]) / 2, (P.z[a] + P.z[b]) / 2)) {
            if (!run.length) run.push(taken[k]);
            run.push(taken[k + 1]);
          } else lay1();
        }
        lay1();
      }
      for (const J of this.junctions) {
        if (!(J.pad > 0) || !inside(J.x, J.z)) continue;
        const r = 1.08 * J.r, y = (x, z) => ground(x, z) + lift + 0.02, colour = pick(o.pad, pick(o.col, 0x24262b));
        const mid = groundCorner(J.x, J.z, null, colour, y(J.x, J.z), norm);
        mid[6] = colourAt(colour, J.x, J.z);
        for (let k = 0; k < 8; k++) {
          const a0 = k / 8 * TAU, a1 = (k + 1) / 8 * TAU;
          const A = [J.x + Math.cos(a0) * r, J.z + Math.sin(a0) * r], B = [J.x + Math.cos(a1) * r, J.z + Math.sin(a1) * r];
          const ca = [A[0], y(A[0], A[1]), A[1], 0, 1, 0, colourAt(colour, A[0], A[1])];
          const cb = [B[0], y(B[0], B[1]), B[1], 0, 1, 0, colourAt(colour, B[0], B[1])];
          layPiece(m, [mid.slice(), ca, cb], colour, null);
        }
      }
      return m;
    }

    layRun(m, L, run, ground, col, lift, norm, o, dash, period, markLift) {
      const P = L.P, half = L.half, pts = [], ways = [];
      for (const s of run) {
        const i = s % P.n;
        pts.push(P.x[i], P.z[i]);
        ways.push(P.tx[i], P.tz[i]);
      }
      strip(m, pts, -half, half, ground, col, lift, norm, ways);
      if (o.walk) {
        strip(m, pts, half, half + o.walk.w, ground, o.walk.col, lift + 0.04, norm, ways);
        strip(m, pts, -half - o.walk.w, -half, ground, o.walk.col, lift + 0.04, norm, ways);
      }
      if (o.edge) {
        strip(m, pts, half - 0.55, half - 0.35, ground, o.edge, lift + markLift, norm, ways);
        strip(m, pts, -half + 0.35, -half + 0.55, ground, o.edge, lift + markLift, norm, ways);
      }
      if (!o.mark) return;
      const w = 2 * half > 14 ? 0.16 : 0.12, s0 = P.s[run[0]], s1 = run[run.length - 1] >= P.n ? P.len : P.s[run[run.length - 1]];
      const pads = L.nodes.map((n) => this.junctions[n]).filter((J) => J.pad > 0);
      for (let d = s0 + period / 2; d + dash[0] <= s1; d += period) {
        const a = P.at(d), b = P.at(d + dash[0]), mx = (a[0] + b[0]) / 2, mz = (a[1] + b[1]) / 2;
        if (pads.some((J) => Math.hypot(J.x - mx, J.z - mz) < J.pad + 3)) continue;
        strip(m, [a[0], a[1], b[0], b[1]], -w, w, ground, o.mark, lift + markLift, norm, [a[2], a[3], b[2], b[3]]);
      }
    }

    find(a, b) {
      const J = this.junctions;
      if (!J[a] || !J[b]) return [];
      if (a === b) return [a];
      const D = new Float64Array(J.length).fill(Infinity), from = new Int32Array(J.length).fill(-1);
      const done = new Uint8Array(J.length), heap = [[0, a]];
      D[a] = 0;
      const push = (e) => {
        heap.push(e);
        for (let i = heap.length - 1; i > 0;) {
          const p = (i - 1) >> 1;
          if (heap[p][0] <= heap[i][0]) break;
          [heap[p], heap[i]] = [heap[i], heap[p]];
          i = p;
        }
      };
      const pop = () => {
        const top = heap[0], last = heap.pop();
        if (heap.length) {
          heap[0] = last;
          for (let i = 0; ;) {
            const l = 2 * i + 1, r = l + 1;
            let m = i;
            if (l < heap.length && heap[l][0] < heap[m][0]) m = l;
            if (r < heap.length && heap[r][0] < heap[m][0]) m = r;
            if (m === i) break;
            [heap[m], heap[i]] = [heap[i], heap[m]];
            i = m;
          }
        }
        return top;
      };
      while (heap.length) {
        const [d, i] = pop();
        if (done[i]) continue;
        done[i] = 1;
        if (i === b) break;
        for (const t of J[i].to) {
          const nd = d + t[1];
          if (nd < D[t[0]]) { D[t[0]] = nd; from[t[0]] = i; push([nd, t[0]]); }
        }
      }
      if (D[b] === Infinity) return [];
      const way = [b];
      while (way[0] !== a) way.unshift(from[way[0]]);
      return way;
    }

    link(a, b) {
      const J = this.junctions[a];
      let best = null;
      if (J) for (const t of J.to) if (t[0] === b && (!best || t[1] < best[1])) best = t;
      return best;
    }

    // Where along a road's line a distance from its first junction lies, as a point.
    along(t, d) {
      const L = this.lines[t[2]], P = L.P, s0 = P.s[P.knots[t[3]]] || 0, p = P.at(s0 + t[4] * d);
      return [p[0], p[1]];
    }

    route(ids, o) {
      o = o || NO_OPTIONS;
      const closed = !!o.closed, every = pick(o.every, 14), cut = pick(o.cut, 12), n = ids.length;
      const legs = [];
      for (let k = 0; k < (closed ? n : n - 1); k++) {
        const a = ids[k], b = ids[(k + 1) % n], t = this.link(a, b);
        if (!t) throw new Error('no road from junction ' + a + ' to ' + b);
        legs.push(t);
      }
      const J = this.junctions;
      const way = (t, end) => {
        const d = end ? t[1] : 0, e = end ? -1 : 1, p = this.along(t, d), q = this.along(t, d + e * Math.min(2, t[1] / 4));
        const l = Math.hypot(q[0] - p[0], q[1] - p[1]) || 1;
        return [(q[0] - p[0]) / l * -e, (q[1] - p[1]) / l * -e];
      };
      // A junction turns when the way in and the way out differ by more than a slight bend.
      const turns = ids.map((id, k) => {
        const inn = k > 0 ? legs[k - 1] : closed ? legs[legs.length - 1] : null, out = k < legs.length ? legs[k] : null;
        if (!inn || !out) return false;
        const wi = way(inn, true), wo = way(out, false);
        return wi[0] * wo[0] + wi[1] * wo[1] < Math.cos(0.35);
      });
      const pts = [];
      const add = (p) => {
        const last = pts[pts.length - 1];
        if (!last || Math.hypot(p[0] - last[0], p[1] - last[1]) > 0.5) pts.push(p);
      };
      legs.forEach((t, k) => {
        const a = ids[k], b = ids[(k + 1) % n], len = t[1];
        const s0 = turns[k] ? Math.min(cut, 0.3 * len) : 0, s1 = len - (turns[(k + 1) % n] ? Math.min(cut, 0.3 * len) : 0);
        if (!turns[k]) add([J[a].x, J[a].z]);
        else add(this.along(t, s0));
        const steps = Math.max(1, Math.round((s1 - s0) / every));
        for (let i = 1; i < steps; i++) add(this.along(t, s0 + (s1 - s0) * i / steps));
        if (turns[(k + 1) % n]) add(this.along(t, s1));
        if (!closed && k === legs.length - 1) add([J[b].x, J[b].z]);
      });
      if (pts.length < 2) for (const id of ids) add([J[id].x, J[id].z]);
      const path = new Path(pts, { closed: closed, step: pick(o.step, 3) });
      path.nodes = ids.slice();
      path.nodeAt = ids.map((id) => path.near(J[id].x, J[id].z));
      return path;
    }

    paint(g, k, ox, oz, o) {
      o = o || NO_OPTIONS;
      const side = pick(o.side, 6);
      g.lineCap = 'round';
      g.lineJoin = 'round';
      const stroke = (L, width, colour) => {
        const P = L.P;
        g.strokeStyle = colour;
        g.lineWidth = width;
        g.beginPath();
        for (let s = 0; s < P.n; s += 2) {
          const X = (P.x[s] - ox) * k, Z = (P.z[s] - oz) * k;
          if (s === 0) g.moveTo(X, Z);
          else g.lineTo(X, Z);
        }
        if (P.closed) g.closePath();
        else g.lineTo((P.x[P.n - 1] - ox) * k, (P.z[P.n - 1] - oz) * k);
        g.stroke();
      };
      for (const L of this.lines) stroke(L, (2 * L.half + side) * k, o.edge || ROAD_EDGE);
      for (const L of this.lines) stroke(L, 2 * L.half * k, o.col || ROAD_TOP);
      if (o.mark) {
        if (g.setLineDash) g.setLineDash([3 * k, 6 * k]);
        for (const L of this.lines) stroke(L, Math.max(0.6, 0.3 * k), o.mark);
        if (g.setLineDash) g.setLineDash([]);
      }
    }

    static net(o) {
      o = o || NO_OPTIONS;
      const ni = pick(o.ni, 5), nj = pick(o.nj, 5), pitch = pick(o.pitch, 120), warp = pick(o.warp, 24);
      const rnd = U.rand(pick(o.seed, 1)), table = [];
      for (let i = 0; i < 64; i++) table.push(rnd());
      const noise = (u, v) => {
        const iu = Math.floor(u), iv = Math.floor(v), su = smoothstep(u - iu), sv = smoothstep(v - iv);
        const T = (a, b) => table[(mod(b, 8) << 3) | mod(a, 8)];
        const top = T(iu, iv) + (T(iu + 1, iv) - T(iu, iv)) * su, bot = T(iu, iv + 1) + (T(iu + 1, iv + 1) - T(iu, iv + 1)) * su;
        return top + (bot - top) * sv;
      };
      const nodes = [], ids = new Int32Array(ni * nj).fill(-1);
      for (let j = 0; j < nj; j++) {
        for (let i = 0; i < ni; i++) {
          const u = i * 0.45, v = j * 0.45;
          const x = (i - (ni - 1) / 2) * pitch + warp * (2 * noise(u, v) - 1);
          const z = (j - (nj - 1) / 2) * pitch + warp * (2 * noise(u + 3.3, v + 1.7) - 1);
          if (o.keep && o.keep(x, z, i, j) === false) continue;
          ids[j * ni + i] = nodes.length;
          nodes.push([x, z]);
        }
      }
      const id = (i, j) => (i < 0 || j < 0 || i >= ni || j >= nj ? -1 : ids[j * ni + i]);
      const lines = [];
      const runs = (count, at, name, wideOf) => {
        let run = [];
        const end = () => {
          if (run.length >= 2) {
            const half = wideOf(run.first);
            lines.push({ pts: run.map((r) => r.n), half: half, kind: half > 7 ? 'avenue' : 'street', name: name });
          }
          run = [];
        };
        for (let k = 0; k < count; k++) {
          const n = at(k);
          if (n < 0) { end(); continue; }
          if (!run.length) run.first = k;
          run.push({ n: n });
        }
        end();
      };
      for (let j = 0; j < nj; j++) runs(ni, (i) => id(i, j), 'r' + j, (i) => (o.wide ? o.wide(i, j, 'x') : 6));
      for (let i = 0; i < ni; i++) runs(nj, (j) => id(i, j), 'c' + i, (j) => (o.wide ? o.wide(i, j, 'z') : 6));
      return { nodes: nodes, lines: lines, ni: ni, nj: nj, id: id };
    }
  }

