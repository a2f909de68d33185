// Trails, particles, confetti, banners and emblems, with Math.random replaced by a seeded generator:
// what a fixed pool holds after so many steps, and what it draws.
(function () {
  const { Trail, Particles, Confetti, Banners, Emblem, Mesh, UI, U } = Mur3D;
  const random = Math.random;
  function seeded(seed, fn) {
    Math.random = U.rand(seed);
    try { return fn(); } finally { Math.random = random; }
  }
  const sum = (a) => Array.from(a).reduce((s, v) => s + v, 0);

  Check.test('a trail gains a point every fourth frame at 60 a second, and keeps 22', function () {
    const t = new Trail();
    Check.eq([t.max, t.every, t.n], [22, 0.06, 0]);
    const gained = [];
    for (let f = 0; f < 200; f++) {
      const before = t.n, x0 = t.p[0];
      t.step(1 / 60, f, -f, 1);
      if (t.n > before || t.p[0] !== x0) gained.push(f);
    }
    Check.eq(gained.slice(0, 6), [0, 4, 8, 12, 16, 20]);
    Check.eq(gained.length, 50);
    Check.eq(t.n, 22);
    Check.eq([t.p[0], t.p[1], t.p[3], t.p[21 * 3]], [196, -196, 192, 196 - 21 * 4], 'newest first, the oldest fallen off');
    t.clear();
    Check.eq(t.n, 0);
  });

  Check.test('ribbon and wake: quads across the line, fading along it, never past the mesh', function () {
    const t = new Trail(8, 0.1);
    for (let i = 0; i < 8; i++) t.step(0.1, 0, i * 2, 1);
    const m = new Mesh(256);
    t.ribbon(m, 0.1, 0xff8000, 0.5, 0.1, 200, true);
    Check.eq(m.n, 7 * 6);
    Check.eq([m.u8[16], m.u8[17], m.u8[18], m.i8[15]], [255, 128, 0, 127]);
    Check.eq([m.u8[19], m.u8[20 + 19]], [200, Math.round((1 - 1 / 8) * 200)], 'alpha (1 - i / max) x strength x alpha');
    Check.near([Math.abs(m.f[0]), m.f[1], m.f[2]], [0.5, 0.1, 14], 1e-6, 'half-width w0 at the newest point');
    const small = new Mesh(20);
    t.ribbon(small, 0, 0xffffff, 1, 0, 255);
    Check.eq(small.n, 18, 'stops before the mesh would overflow');
    const w = new Mesh(512);
    t.wake(w, 0, 0xffffff, 1, 0.2, 255, false);
    Check.eq(w.n, 7 * 18);
    Check.eq([w.u8[19], w.u8[2 * 20 + 19]], [0, Math.round(255 * Math.pow(1 - 1 / 8, 2))], 'nothing inside, bright at the edge');
    let churn = 0;
    for (let v = 12; v < 18; v++) churn = Math.max(churn, w.u8[v * 20 + 19]);
    Check.eq(churn, Math.round(0.55 * 255), 'the churned water over the first points');
    const tight = new Mesh(40);
    t.wake(tight, 0, 0xffffff, 1, 0.2, 255);
    Check.eq(tight.n, 36);
  });

  Check.test('spots: every second point from the second as a 2D sprite', function () {
    const t = new Trail(10, 0.1);
    for (let i = 0; i < 10; i++) t.step(0.1, i, 0, 1);
    const seen = [];
    t.spots({ sprite(s, x, y, z, scale, a) { seen.push([x, y, z, Math.round(scale * 100) / 100, Math.round(a * 100) / 100]); } },
      'spr', 0.5, 1, 0.5, 1);
    Check.eq(seen, [[8, 0.5, 0, 1, 1], [6, 0.5, 0, 1.5, 0.9], [4, 0.5, 0, 2, 0.8], [2, 0.5, 0, 2.5, 0.7], [0, 0.5, 0, 3, 0.6]]);
  });

  Check.test('100 emits into 64 slots reuse the oldest 36', function () {
    const p = new Particles();
    Check.eq(p.max, 64);
    seeded(3, () => p.emit(0, 1, 0, 64, 4));
    const first = Array.from(p.vx);
    seeded(4, () => p.emit(5, 1, 5, 36, 4));
    Check.eq(p.next, 36);
    Check.eq(Array.from(p.x).filter((v) => v === 5).length, 36);
    Check.eq(Array.from(p.vx).slice(36), first.slice(36), 'the newest 28 of the first burst stay');
    // Determinism: the same generator gives the same pool.
    const q = new Particles(8), r = new Particles(8);
    seeded(9, () => q.emit(1, 2, 3, 8, 2, 3));
    seeded(9, () => r.emit(1, 2, 3, 8, 2, 3));
    Check.eq(Array.from(q.vy), Array.from(r.vy));
    for (let i = 0; i < 8; i++) {
      Check.ok(q.life[i] >= 0.5 && q.life[i] <= 0.9 && q.vy[i] >= 3 && q.vy[i] <= 4, 'life and upward speed');
      const across = Math.hypot(q.vx[i], q.vz[i]);
      Check.ok(across >= 0.8 - 1e-6 && across <= 2.8 + 1e-6, 'speed across');
    }
  });

  Check.test('particles fall, die under the floor and draw as points', function () {
    const p = new Particles(4);
    seeded(1, () => p.emit(0, 1, 0, 2, 1, 0));
    const vy = p.vy[0], y = p.y[0], life = p.life[0];
    p.step(0.1, 10, 0);
    Check.near([p.vy[0], p.y[0], p.life[0]], [vy - 1, y + (vy - 1) * 0.1, life - 0.1], 1e-5, 'falls by gravity, then moves');
    const m = new Mesh(8);
    p.points(m, 0x80ff40);
    Check.eq(m.n, 2);
    Check.eq([m.u8[16], m.u8[17], m.u8[18], m.u8[19], m.i8[15]], [128, 255, 64, Math.min(255, Math.round(p.life[0] * 320)), 127]);
    for (let k = 0; k < 20; k++) p.step(0.05, 14, 0);
    Check.eq(p.points(m, 0xffffff).n, 0, 'dead under the floor or of age');
    p.clear();
    Check.eq(sum(p.life), 0);
    const spr = [];
    seeded(2, () => p.emit(0, 1, 0, 1, 1));
    p.sprites({ sprite(s, x, y, z, k, a) { spr.push([s, k, a]); } }, 'dot', 2);
    Check.eq(spr.length, 1);
    Check.near([spr[0][2]], [Math.min(1, p.life[0] * 1.6)], 1e-6);
  });

  Check.test('confetti: bursts, rain, steps and quads, the same from the same seed', function () {
    const run = () => seeded(11, () => {
      const c = new Confetti();
      c.burst(100, 200, 40, 500, [0xff0000, 0x00ff00], 6, 0.9);
      c.rain(320, 30, [0x0000ff]);
      const counts = [];
      for (let f = 0; f < 120; f++) counts.push(c.step(1 / 60));
      return [c, counts];
    });
    const [c, counts] = run(), [d] = run();
    Check.eq(Array.from(c.x), Array.from(d.x), 'deterministic');
    Check.eq(counts[0], 70);
    Check.ok(counts[119] > 0 && counts[119] <= 70);
    Check.eq(c.live, counts[119]);
    Check.eq(c.max, 160);
    for (let i = 0; i < 40; i++) Check.ok(c.back[i] === U.shade(c.col[i], 0.62), 'its back');
    const ui = new UI();
    ui.begin(320, 180);
    c.draw(ui);
    Check.eq(ui.n, c.live);
    c.clear();
    Check.eq(c.step(0.1), 0);
  });

  Check.test('a third banner pushed while two wait arrives 0.68 s after the first', function () {
    const arrived = [];
    const b = new Banners({ on(n, banner) { arrived.push([n, Math.round(t * 1000) / 1000, banner.title]); } });
    let t = 0;
    b.push({ title: 'first', text: 'lap one' });
    b.push({ title: 'second' });
    b.push({ title: 'third', col: 0xff0000 });
    Check.ok(b.busy());
    for (let f = 0; f < 100; f++) { t += 0.01; b.step(0.01); }
    Check.eq(arrived.map((a) => a[2]), ['FIRST', 'SECOND', 'THIRD']);
    Check.near([arrived[1][1] - arrived[0][1], arrived[2][1] - arrived[0][1]], [0.34, 0.68], 0.0105);
    Check.eq(b.list[0].text, 'LAP ONE');
    for (let f = 0; f < 800; f++) b.step(0.01);
    Check.ok(!b.busy(), 'each goes 0.4 s after its hold');
  });

  Check.test('banners draw a panel, a bar, their title and text, in one list', function () {
    const b = new Banners();
    b.push({ title: 'best lap', text: 'new record', emblem: new Emblem([[0, 1, -1, -1, 1, -1]]) });
    b.step(1);
    const ui = new UI();
    ui.begin(640, 360);
    b.draw(ui, 640, 360, 2, 0.1);
    Check.ok(ui.n > 10, 'quads ' + ui.n);
    const q = ui.q;
    // The panel first: its top at a tenth of the height, its height 7 x 2k + 3k + 10k + 3k.
    Check.near([q[1], q[5] - q[1]], [36, 7 * 4 + 6 + 20 + 6], 1e-6);
    Check.eq(q[12], 0x0b0d10);
    Check.near([q[13]], [0.9], 1e-6);
    Check.eq(q[16 + 12], 0xefe6d2, 'the bar in its colour');
  });

  Check.test('an emblem on the picture, on a mesh and as markup', function () {
    const e = new Emblem([[0, 1, -1, -1, 1, -1], [-1, 1, 1, 1, 1, 0.5, -1, 0.5]], [[0, 0.2, -0.2, -0.2, 0.2, -0.2]]);
    Check.eq(Array.from(e.parts.subarray(0, 8)), [0, 1, -1, -1, 1, -1, 1, -1], 'a three-cornered part repeats its third');
    const svg = e.svg(0x102030);
    Check.eq(svg, '<svg class="emblem" viewBox="-1 -1 2 2" aria-hidden="true"><path fill="#102030" d="M0 -1L-1 1L1 1L1 1Z' +
      'M-1 -1L1 -1L1 -0.5L-1 -0.5Z"/><path fill="' + U.hex(U.mix(0x102030, 0xffffff, 0.6)) + '" d="M0 -0.2L-0.2 0.2L0.2 0.2L0.2 0.2Z"/></svg>');
    Check.ok(svg.indexOf('-0 ') < 0 && svg.indexOf('-0L') < 0, 'no -0');
    Check.eq(new Emblem([[0.0004, -0.0004, 1, 0, 0, 1]]).svg(0).split('d="')[1].slice(0, 7), 'M0 0L1 ');
    const ui = new UI();
    ui.begin(100, 100);
    e.draw(ui, 50, 50, 10, 0xff0000, 1);
    Check.eq(ui.n, 3);
    Check.near(Array.from(ui.q.subarray(0, 8)), [50, 40, 40, 60, 60, 60, 60, 60], 1e-6, 'y up on the square is up on the picture');
    Check.eq(ui.q[2 * 16 + 12], U.mix(0xff0000, 0xffffff, 0.6), 'hot parts over the others');
    const m = new Mesh(32);
    const hots = [];
    e.onto(m, (x, y, out, hot) => { out[0] = x; out[1] = y + 2; out[2] = hot * 0.01; hots.push(hot); return out; }, 0x00ff00, 0xffff00, 0, 2, -1);
    Check.eq(m.n, (1 + 2 + 1) * 3);
    Check.ok(m.i8[14] > 0, 'facing away from the outside point');
    Check.ok(hots.indexOf(1) > 0);
  });

  Check.test('nothing new while a game plays: the pools keep their arrays', function () {
    const t = new Trail(), p = new Particles(), c = new Confetti(), m = new Mesh(512);
    const arrays = [t.p, p.x, p.life, c.x, c.col, m.f];
    seeded(5, () => {
      for (let f = 0; f < 300; f++) {
        t.step(1 / 60, f * 0.1, 0, 1);
        if (f % 30 === 0) { p.emit(0, 0, 0, 10, 3); c.burst(0, 0, 20, 300, [0xffffff]); }
        p.step(1 / 60);
        c.step(1 / 60);
        m.reset();
        t.ribbon(m, 0, 0xffffff, 0.3, 0.02, 255);
        p.points(m, 0xffffff);
      }
    });
    Check.eq([t.p, p.x, p.life, c.x, c.col, m.f].every((a, i) => a === arrays[i]), true);
  });
})();
