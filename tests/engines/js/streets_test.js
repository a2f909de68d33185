// Streets and cars: the car's gears, reverse, flight and handbrake in a driven table of moments;
// roads' junctions, lookups and ways against a small Dijkstra written here.
(function () {
  const { Car } = Mur3D;
  const drive = (car, seconds, c, w) => {
    const seen = [];
    for (let t = 0; t < seconds * 60; t++) seen.push(Object.assign({}, car.step(1 / 60, c, w)));
    return seen;
  };

  Check.test('pull and tyre curves at their joins', function () {
    Check.near([Car.pull(0), Car.pull(0.25), Car.pull(0.8), Car.pull(1), Car.pull(2), Car.pull(0.7999)], [0.72, 0.92, 1, 0.64, 0.2, 0.92 + 0.145 * 0.5499], 1e-9);
    Check.near([Car.tyre(0.5, 0.82), Car.tyre(1, 0.82), Car.tyre(2, 0.82), Car.tyre(9, 0.82)], [0.75, 1, 0.91, 0.82], 1e-9);
  });

  Check.test('a car at rest: the brake backs it up in reverse, then gas puts it in first', function () {
    const car = new Car();
    const back = drive(car, 2, { brake: 1 });
    Check.eq(back[0].gear, 0, 'reverse at once');
    Check.ok(car.speed < -3 && car.speed >= -9.5, 'backing up at ' + car.speed);
    Check.ok(car.z < -2, 'behind where it stood: ' + car.z);
    const on = drive(car, 4, { gas: 1 });
    Check.eq(on[0].gear, 0, 'the gas brakes while rolling back');
    const first = on.findIndex((s) => s.gear === 1);
    Check.ok(first > 0 && on[first - 1].speed > -0.5 - 0.2, 'first once no longer rolling back');
    Check.ok(car.speed > 10 && car.gear >= 1, 'and away: ' + car.speed + ' in ' + car.gear);
    Check.ok(Math.abs(car.x) < 1e-6 && Math.abs(car.yaw) < 1e-9, 'straight');
  });

  Check.test('gears shift up through the range and the top speed is held near top', function () {
    const car = new Car();
    const run = drive(car, 40, { gas: 1 });
    const gears = Array.from(new Set(run.map((s) => s.gear)));
    Check.eq(gears, [1, 2, 3, 4, 5]);
    Check.ok(car.speed > 55 && car.speed < 62.5, 'flat out at ' + car.speed);
    Check.ok(run.every((s) => s.rev >= 0.12 && s.rev <= 1), 'revs in 0..1');
  });

  Check.test('leaving a crest: air while the ground falls away, then a hit on landing', function () {
    const w = { ground: (x, z) => (z < 10 ? 0 : z < 14 ? -(z - 10) * 2 : -8), grip: () => 1 };
    const car = new Car().reset(0, 0, 0, 0);
    car.vz = 30;
    car.speed = 30;
    const run = drive(car, 2, { gas: 0.5 }, w);
    const most = Math.max.apply(null, run.map((s) => s.air));
    Check.ok(most > 1, 'in the air ' + most + ' s');
    const landed = run.findIndex((s, i) => i > 0 && run[i - 1].air > 0.12 && s.air === 0);
    Check.ok(landed > 0, 'landed');
    Check.ok(run[landed].hit > 8, 'hit ' + run[landed].hit);
    Check.ok(run[landed + 6].hit < run[landed].hit, 'fading');
    Check.near([run[landed].y], [-8], 1e-6);
    const flat = drive(new Car(), 1, { gas: 1 }, w);
    Check.ok(flat.every((s) => s.air === 0 && s.hit === 0), 'no air on the flat');
  });

  Check.test('the handbrake at speed slides the back and the skid rises towards 1', function () {
    const car = new Car();
    car.vz = 25;
    car.speed = 25;
    const run = drive(car, 1.5, { hand: true, steer: -0.6 });
    const top = Math.max.apply(null, run.map((s) => s.skid));
    Check.ok(top > 0.6, 'skid ' + top);
    Check.ok(Math.abs(car.slip) > 0.2, 'sliding at ' + car.slip);
    Check.ok(car.yaw > 0.5, 'turned left: ' + car.yaw);
    const calm = new Car();
    calm.vz = 25;
    calm.speed = 25;
    const plain = drive(calm, 1.5, { steer: -0.1 });
    Check.ok(Math.max.apply(null, plain.map((s) => s.skid)) < 0.1, 'no skid on a gentle turn');
  });
})();
(function () {
  const { Roads } = Mur3D;

  // A plus sign: line 0 runs west to east through the middle, line 1 ends at the middle from the
  // north; line 2 is a lone road far off; node 5 is where only line 2 ends.
  const plus = () => new Roads({
    nodes: [[-100, 0], [0, 0], [100, 0], [0, -100], [400, 400], [500, 400]],
    lines: [{ pts: [0, 1, 2], half: 8, name: 'main' }, { pts: [3, 1] }, { pts: [4, 5], half: 4 }],
    height: (x, z) => x / 20,
  });

  Check.test('junctions: a pad only where lines meet; on the road within its half-width', function () {
    const r = plus();
    const J = r.junctions;
    Check.eq([J[1].r, J[1].pad], [8, 1.3 * 8]);
    Check.eq([J[0].pad, J[3].pad, J[5].pad], [0, 0, 0], 'one line ends: no pad');
    Check.eq(r.lines[0].kind, 'street');
    Check.eq(J[1].to.map((t) => [t[0], t[2], t[4]]).sort(), [[0, 0, -1], [2, 0, 1], [3, 1, -1]].sort());
    const hill = new Roads({ nodes: [[100, 0]], lines: [], height: (x, z) => x * x + z });
    Check.near([hill.junctions[0].y], [(10000 * 3 + 112 * 112 + 88 * 88) / 5], 1e-9, 'the mean of five points');
    Check.ok(r.on(500, 403.9) && !r.on(500, 404.5), 'at a padless end: the half-width only');
    Check.ok(r.on(6.2, -8.2) && !r.on(6.4, -8.4), 'within the pad, past both roads\' half-widths');
    Check.ok(!r.on(50, 12), 'off the road');
    const out = [];
    Check.ok(r.near(50, -3, out));
    Check.eq([out[0], out[7]], [0, 8]);
    Check.near([out[2], out[3], out[5], out[6]], [3, -3, 1, 0], 1e-3, 'distance, offset left, way');
    Check.near([out[4]], [r.height(50, -3)], 0);
    Check.ok(!r.near(250, 250, out), 'nothing within a square');
    Check.eq(r.height(250, 250), 0);
  });

  Check.test('heights run through each junction\'s height and end at the last one', function () {
    const r = plus(), L = r.lines[0], J = r.junctions;
    Check.near([L.hs[L.P.knots[0]], L.hs[L.P.knots[1]], L.hs[L.P.n - 1]], [J[0].y, J[1].y, J[2].y], 1e-5);
    const flat = new Roads({ nodes: [[0, 0], [50, 0], [100, 0]], lines: [{ pts: [0, 1, 2] }], height: (x) => (x === 50 ? 10 : 0), ease: 0 });
    const hs = flat.lines[0].hs;
    Check.ok(Array.from(hs).every((h) => h >= -1e-6 && h <= flat.junctions[1].y + 1e-6), 'no overshoot with ease 0');
  });

  Check.test('find, link and route: the ways, their ends and the error', function () {
    const r = plus();
    Check.eq(r.find(0, 3), [0, 1, 3]);
    Check.eq(r.find(2, 2), [2]);
    Check.eq(r.find(0, 5), []);
    Check.eq(r.link(0, 2), null);
    Check.near([r.link(0, 1)[1]], [100], 0.5);
    Check.throws(() => r.route([0, 5]), 'no road from junction 0 to 5');
    const p = r.route([0, 1, 3]);
    Check.eq(p.nodes, [0, 1, 3]);
    Check.near([p.x[0], p.z[0], p.x[p.n - 1], p.z[p.n - 1]], [-100, 0, 0, -100], 1e-6, 'from the first junction to the last');
    Check.ok(Math.hypot(p.x[p.nodeAt[1]], p.z[p.nodeAt[1]]) > 3, 'the corner is cut');
    const straight = r.route([0, 1, 2]);
    Check.ok(Math.hypot(straight.x[straight.nodeAt[1]], straight.z[straight.nodeAt[1]]) < 0.5, 'straight on: through the junction');
  });

  // Dijkstra written plainly over the lines' pieces between junctions.
  function reference(r, a, b) {
    const n = r.junctions.length, D = new Array(n).fill(Infinity), done = new Array(n).fill(false);
    D[a] = 0;
    for (;;) {
      let i = -1;
      for (let k = 0; k < n; k++) if (!done[k] && D[k] < Infinity && (i < 0 || D[k] < D[i])) i = k;
      if (i < 0) break;
      done[i] = true;
      for (const L of r.lines) {
        const K = L.nodes.length, P = L.P, S = (k) => (k >= L.P.knots.length ? P.len : P.s[P.knots[k]]);
        for (let k = 0; k < (L.closed ? K : K - 1); k++) {
          const u = L.nodes[k], v = L.nodes[(k + 1) % K], len = S(k + 1) - S(k);
          if (u === i) D[v] = Math.min(D[v], D[i] + len);
          if (v === i) D[u] = Math.min(D[u], D[i] + len);
        }
      }
    }
    return D[b];
  }

  Check.test('net: rows and columns broken at holes; find agrees with a plain Dijkstra for every pair', function () {
    const rnd = Mur3D.U.rand(11);
    for (let t = 0; t < 3; t++) {
      const holes = new Set();
      for (let k = 0; k < 6; k++) holes.add(Math.floor(rnd() * 30));
      const net = Roads.net({ ni: 6, nj: 5, seed: t + 1, keep: (x, z, i, j) => !holes.has(j * 6 + i),
        wide: (i, j, along) => (along === 'x' && j === 2 ? 9 : 6) });
      Check.eq(net.nodes.length, 30 - holes.size);
      for (const L of net.lines) {
        Check.ok(/^[rc]\d$/.test(L.name) && L.pts.length >= 2);
        Check.eq(L.kind, L.half > 7 ? 'avenue' : 'street');
      }
      Check.ok(net.lines.some((L) => L.name === 'r2' && L.kind === 'avenue') || [0, 1, 2, 3, 4, 5].filter((i) => !holes.has(12 + i)).length < 2);
      for (let i = 0; i < 6; i++) for (let j = 0; j < 5; j++) Check.eq(net.id(i, j) >= 0, !holes.has(j * 6 + i));
      const r = new Roads(net);
      const J = r.junctions;
      for (let a = 0; a < J.length; a++) {
        for (let b = 0; b < J.length; b++) {
          const way = r.find(a, b), ref = reference(r, a, b);
          if (ref === Infinity) { Check.eq(way, [], a + ' to ' + b); continue; }
          let len = 0;
          for (let k = 1; k < way.length; k++) len += r.link(way[k - 1], way[k])[1];
          Check.near([len], [ref], 1e-6, a + ' to ' + b);
        }
      }
    }
    const plain = Roads.net({ ni: 3, nj: 2, warp: 0 });
    Check.eq(plain.nodes, [[-120, -60], [0, -60], [120, -60], [-120, 60], [0, 60], [120, 60]]);
    Check.eq(plain.lines.map((L) => L.name), ['r0', 'r1', 'c0', 'c1', 'c2']);
  });

  Check.test('grade: land under a road takes its height and blends back beyond', function () {
    const r = new Roads({ nodes: [[-100, 0], [100, 0]], lines: [{ pts: [0, 1], half: 4 }], height: () => 2 });
    const land = new Mur3D.Land(64, 16, 10);
    r.grade(land);
    const at = (x, z) => land.h[((z + 32) / 4) * land.N + (x + 32) / 4];
    Check.near([at(0, 0), at(0, 8), at(0, -8)], [2, 2, 2], 1e-6, 'within half + side + half a cell');
    Check.ok(at(0, 16) > 2 && at(0, 16) < 10, 'blending');
    Check.eq(at(0, 32), 10);
  });

  Check.test('paint: the edge, then the road, then dashes', function () {
    const r = plus(), calls = [];
    const g = new Proxy({}, {
      get: (t, k) => (k in t ? t[k] : (...a) => calls.push([k].concat(a))),
      set: (t, k, v) => { calls.push(['=' + k, v]); return true; },
    });
    r.paint(g, 2, -100, -100, { mark: '#fff' });
    const styles = calls.filter((c) => c[0] === '=strokeStyle').map((c) => c[1]);
    Check.eq(styles, ['#55585e', '#55585e', '#55585e', '#24262b', '#24262b', '#24262b', '#fff', '#fff', '#fff']);
    const widths = calls.filter((c) => c[0] === '=lineWidth').map((c) => c[1]);
    Check.eq(widths, [44, 36, 28, 32, 24, 16, 0.6, 0.6, 0.6]);
    Check.eq(calls.filter((c) => c[0] === 'setLineDash').map((c) => c[1]), [[6, 12], []]);
  });
})();
(function () {
  const { Roads, Mesh } = Mur3D;
  Check.test('lay: squares share the pieces between them; a pad where lines meet, no dashes near it', function () {
    const r = new Roads({
      nodes: [[-100, 0], [0, 0], [100, 0], [0, -100]],
      lines: [{ pts: [0, 1, 2], half: 8 }, { pts: [3, 1] }],
    });
    const layAll = (x0, z0, x1, z1, o) => r.lay(new Mesh(), x0, z0, x1, z1, o).n;
    const plain = { col: 0x333333 };
    Check.eq(layAll(-200, -200, 0, 200, plain) + layAll(0, -200, 200, 200, plain), layAll(-200, -200, 200, 200, plain));
    const withPad = layAll(-20, -20, 20, 20, plain), away = layAll(-20, 30, 20, 70, plain);
    Check.eq(away, 0);
    Check.ok(withPad >= 24, 'a pad: eight triangles and the strips ' + withPad);
    const marked = r.lay(new Mesh(), -15, -15, 15, 15, { col: 0x333333, mark: 0xffffff }).n;
    Check.eq(marked, layAll(-15, -15, 15, 15, plain), 'no dashes within pad + 3 m of the junction');
    Check.ok(layAll(30, -10, 100, 10, { col: 0x333333, mark: 0xffffff }) > layAll(30, -10, 100, 10, plain), 'dashes elsewhere');
  });
})();
