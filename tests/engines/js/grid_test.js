// Grid worlds: the palette's ramps, nearest colours and colormaps, textures and noise, the map's
// walking, tracing and flow (against a small Dijkstra written here), and marks on walls and floors.
(function () {
  const { Palette, Tex, RayMap, Marks, px } = Mur3D;
  const ramps = [[200, 100, 50], [40, 180, 90], [255, 255, 255], [0, 0, 255]];
  const pal = () => new Palette(ramps, [2]);

  Check.test('the ramps: shades darken below the base and go towards white above it', function () {
    const p = pal();
    // base × min(k, 1) (+ (255 − that) × (k − 1) × 0.85 above), k = 0.08 + s / 15 × 1.22.
    const cases = [[0, 0, [16, 8, 4]], [0, 12, [203, 107, 60]], [0, 15, [214, 140, 102]], [5, 15, [160, 160, 160]]];
    for (const [r, s, rgb] of cases) {
      const c = p.color(r * 16 + s);
      Check.eq([(c >> 16) & 255, (c >> 8) & 255, c & 255], rgb, 'ramp ' + r + ' shade ' + s);
    }
    Check.eq(p.full[2 * 16 + 3], 1, 'a glow ramp is its own light');
    Check.eq(p.full[3 * 16 + 3], 0);
  });

  Check.test('near: never 0 nor an own light, the same answer for every colour of a bucket', function () {
    const p = pal();
    for (const i of [0, 32, 40, 47, 19, 55]) {
      const c = p.color(i), n = p.near((c >> 16) & 255, (c >> 8) & 255, c & 255);
      Check.ok(n !== 0 && !p.full[n], 'near colour of ' + i + ' gave ' + n);
    }
    Check.eq(p.near(200, 100, 50), p.near(200, 100, 50));
    // 200 and 207 share a 5-bit bucket: asked in either order, the answer is the same.
    const a = new Palette(ramps, [2]), b = new Palette(ramps, [2]);
    const first = a.near(200, 96, 48), second = a.near(207, 103, 55);
    b.near(207, 103, 55);
    Check.eq([first, second], [b.near(200, 96, 48), b.near(200, 96, 48)]);
    // A brute-force nearest by the weighted distance, searched with the bucket's colour.
    const expect = (r, g, b) => {
      const R = (r >> 3 << 3) | (r >> 6), G = (g >> 3 << 3) | (g >> 6), B = (b >> 3 << 3) | (b >> 6);
      let best = -1, bd = Infinity;
      for (let i = 1; i < 256; i++) {
        if (p.full[i]) continue;
        const c = p.color(i), d = 3 * (((c >> 16) & 255) - R) ** 2 + 4 * (((c >> 8) & 255) - G) ** 2 + 2 * ((c & 255) - B) ** 2;
        if (d < bd) { bd = d; best = i; }
      }
      return best;
    };
    for (const [r, g, b] of [[10, 200, 30], [250, 250, 250], [90, 20, 200], [0, 0, 0]]) Check.eq(p.near(r, g, b), expect(r, g, b));
  });

  Check.test('maps: light 31 is the colour itself, haze 1 at light 0 is the fog, own light stays', function () {
    const p = pal();
    p.tints([[1, 0.5, 0]]);
    const cm = p.maps(0x336699, 1);
    const pick = (t, L, i) => cm[t * 8192 + L * 256 + i];
    const c = p.color(5);
    Check.eq(pick(0, 31, 5), px((c >> 16) & 255, (c >> 8) & 255, c & 255));
    Check.eq(pick(0, 0, 5), px(0x33, 0x66, 0x99), 'light 0 in full haze');
    Check.eq(pick(1, 0, 77), px(0x33, 0x66, 0x99), 'in every tint');
    Check.eq(p.fogPx, px(0x33, 0x66, 0x99));
    const own = p.color(40);
    Check.eq(pick(1, 0, 40), px((own >> 16) & 255, (own >> 8) & 255, own & 255), 'own light in the dark');
    Check.eq(pick(1, 31, 5), px((c >> 16) & 255, Math.round(((c >> 8) & 255) / 2), 0), 'tinted');
    const v = p.ver;
    p.maps(0, 0.5);
    Check.eq(p.ver, v + 1);
    Check.eq(p.fogPx, px(0, 0, 0));
  });

  Check.test('remap moves every shade of a ramp to the same shade of another, and keeps 0 clear', function () {
    const r = pal().remap([1, 3], [2, 0]).px;
    Check.eq([r[0], r[16], r[31], r[48 + 7], r[32 + 4], r[200]], [0, 32, 47, 7, 36, 200]);
  });

  Check.test('textures: make turns 0 into 1, mask keeps it, shade clamps; noise is seamless every p', function () {
    const t = Tex.make((u, v) => (u === v ? 0 : u * 4 + v), 8);
    Check.eq([t.w, t.h, t.px.length], [8, 8, 64]);
    Check.eq([t.px[0], t.px[1 * 8 + 3], t.px[3 * 8 + 1]], [1, 7, 13], 'columns first');
    Check.eq(Tex.mask(() => 0, 4).px[5], 0);
    Check.eq([Tex.shade(3, 0), Tex.shade(3, 0.5), Tex.shade(3, 2)], [49, 56, 63]);
    const n = Tex.noise(7);
    for (const [x, y] of [[0.3, 0.7], [5.5, 2.25], [7.9, 0.1]]) {
      Check.near([n(x + 8, y), n(x, y + 8), n(x - 16, y)], [n(x, y), n(x, y), n(x, y)], 1e-12);
      Check.near([n(x + 4, y, 4)], [n(x, y, 4)], 1e-12);
      const f = Tex.fbm(n, x, y, 8);
      Check.ok(f >= 0 && f <= 1);
      Check.near([Tex.fbm(n, x + 8, y, 8)], [f], 1e-12, 'fbm too');
    }
    Check.near([n(3, 4)], [Tex.noise(7)(3, 4)], 0, 'a seed gives the same noise');
  });

  // A 6 × 5 map: a wall in the middle column, a step, a low ceiling.
  function room() {
    const m = new RayMap(6, 5);
    for (let y = 0; y < 5; y++) for (let x = 0; x < 6; x++) if (x === 0 || y === 0 || x === 5 || y === 4) m.solid[m.at(x, y)] = 1;
    return m;
  }

  Check.test('open and move: a body slides along a wall and climbs only a low step', function () {
    const m = room();
    m.floor[m.at(3, 2)] = 0.2;
    m.floor[m.at(3, 1)] = 0.8;
    const b = { x: 1.5, y: 1.5, z: 0 };
    Check.ok(!m.move(b, -0.4, 0.2, 0.25, 0.25, 0.5), 'blocked across');
    Check.near([b.x, b.y], [1.5, 1.7], 1e-9, 'but slid along');
    Check.ok(m.open(3.5, 2.5, 0.2, 0, 0.25, 0.5), 'a low step');
    Check.ok(!m.open(3.5, 1.5, 0.2, 0, 0.25, 0.5), 'a high one');
    Check.ok(!m.open(-0.5, 2, 0.2, 0, 1, 0.5), 'outside');
    m.ceil[m.at(2, 2)] = 0.4;
    Check.ok(!m.open(2.5, 2.5, 0.2, 0, 0.25, 0.5), 'no headroom');
    m.mask[m.at(4, 3)] = 3;
    m.ceil[m.at(4, 3)] = 3;
    Check.ok(!m.open(4.5, 3.5, 0.2, 0, 0.25, 0.5) && m.open(4.5, 3.5, 0.2, 1.2, 0.25, 0.1), 'bars stop only below their top');
    Check.near([m.floorAt(2.9, 2.5, 0.2)], [0.2], 1e-6);
  });

  Check.test('trace: one cell is clear at once, walls, floors and the edge stop it, bars let it pass', function () {
    const m = room();
    m.solid[m.at(1, 1)] = 1; // a trace starting in a wall is still 1 within its own cell
    Check.eq(m.trace(1.2, 1.2, 0.5, 1.8, 1.9, 0.5), 1);
    Check.eq(m.hitI, -1);
    m.solid[m.at(1, 1)] = 0;
    Check.near([m.trace(1.5, 2.5, 0.5, 5.5, 2.5, 0.5)], [3.5 / 4], 1e-9);
    Check.eq([m.hitI, m.hitFace], [m.at(5, 2), 0]);
    Check.near([m.trace(4.5, 2.5, 0.5, 0.5, 2.5, 0.5)], [3.5 / 4], 1e-9);
    Check.eq(m.hitFace, 1);
    m.trace(2.5, 3.5, 0.5, 2.5, -1, 0.5);
    Check.eq([m.hitI, m.hitFace], [m.at(2, 0), 3]);
    m.trace(2.5, 1.5, 0.5, 2.5, 9, 0.5);
    Check.eq(m.hitFace, 2);
    m.floor[m.at(3, 2)] = 0.7;
    Check.near([m.trace(1.5, 2.5, 0.5, 4.5, 2.5, 0.5)], [0.5], 1e-9, 'a step higher than the line');
    m.floor[m.at(3, 2)] = 0;
    m.mask[m.at(3, 2)] = 2;
    Check.ok(m.see(1.5, 2.5, 0.5, 4.5, 2.5, 0.5), 'bars');
    const open = new RayMap(3, 1);
    Check.near([open.trace(0.5, 0.5, 0.5, 6.5, 0.5, 0.5)], [2.5 / 6], 1e-9, 'leaves the map');
    Check.eq(open.hitI, -1);
  });

  // Dijkstra over the same rules, written plainly: the cost of entering a cell is 1, or 24 avoided.
  function reference(m, gx, gy, step, headroom, through, avoid) {
    const n = m.w * m.h, D = new Array(n).fill(Infinity), done = new Array(n).fill(false);
    D[m.at(gx, gy)] = 0;
    for (;;) {
      let i = -1;
      for (let k = 0; k < n; k++) if (!done[k] && D[k] < Infinity && (i < 0 || D[k] < D[i])) i = k;
      if (i < 0) break;
      done[i] = true;
      const x = i % m.w, y = Math.floor(i / m.w);
      for (const [nx, ny] of [[x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]]) {
        if (nx < 0 || ny < 0 || nx >= m.w || ny >= m.h) continue;
        const j = ny * m.w + nx;
        if (m.solid[j] || m.mask[j] || (m.ceil[j] - m.floor[j] < headroom && !(through && through[j]))) continue;
        if (Math.abs(m.floor[j] - m.floor[i]) > step) continue;
        D[j] = Math.min(D[j], D[i] + (avoid && avoid[j] ? 24 : 1));
      }
    }
    return D.map((d) => (d === Infinity ? -1 : d));
  }

  Check.test('flow: −1 behind a high step, round an avoided cell, through it only when it must', function () {
    const m = room();
    m.floor[m.at(4, 1)] = 0.6;
    const avoid = new Uint8Array(30);
    avoid[m.at(2, 2)] = 1;
    const D = m.flow(1, 2, 0.25, 0.5, null, avoid);
    Check.eq(D[m.at(4, 1)], -1, 'behind a high step');
    Check.eq(D[m.at(3, 2)], 4, 'round the fire, not 25 through it');
    Check.eq(D[m.at(0, 0)], -1);
    Check.eq(Array.from(D), reference(m, 1, 2, 0.25, 0.5, null, avoid));
    // A corridor with fire across it: the only way is through.
    const c = new RayMap(5, 1), fire = new Uint8Array(5);
    fire[2] = 1;
    Check.eq(Array.from(c.flow(0, 0, 0.25, 0.5, null, fire)), [0, 1, 25, 26, 27]);
    Check.ok(c.flow(0, 0, 0.25, 0.5) === c.dist, 'the map\'s own array');
    // Random maps with steps, low ceilings, doors and fire against the reference.
    const rnd = Mur3D.U.rand(3);
    for (let t = 0; t < 12; t++) {
      const r = new RayMap(9, 7), n = 63, door = new Uint8Array(n), hot = new Uint8Array(n);
      for (let i = 0; i < n; i++) {
        const k = rnd();
        if (k < 0.15) r.solid[i] = 1;
        else if (k < 0.2) r.mask[i] = 1;
        else if (k < 0.3) r.floor[i] = 0.5;
        else if (k < 0.35) { r.ceil[i] = 0.2; door[i] = rnd() < 0.5 ? 1 : 0; }
        else if (k < 0.5) hot[i] = 1;
      }
      const gx = Math.floor(rnd() * 9), gy = Math.floor(rnd() * 7);
      Check.eq(Array.from(r.flow(gx, gy, 0.3, 0.5, door, hot)), reference(r, gx, gy, 0.3, 0.5, door, hot), 'random map ' + t);
    }
  });

  // The ray renderer as far as marks need it: its palette and its textures by number.
  function marked(max) {
    const m = room();
    const ray = { pal: pal(), tex: [null, Tex.make((u, v) => 20 + (u + v) % 8), Tex.make(() => 40)] };
    m.wtex.fill(1);
    m.ftex.fill(1);
    return { m: m, ray: ray, marks: new Marks(ray, m, max) };
  }

  Check.test('marks: at most max copies, the oldest given back first and its face cleared', function () {
    const { m, ray, marks } = marked(2);
    Check.eq(marks.max, 4, 'at least 4');
    Check.ok(ray.marks === marks, 'the renderer knows its marks');
    const st = { r: 3, kind: 'hole' };
    const walls = [m.at(5, 1), m.at(5, 2), m.at(5, 3), m.at(0, 1)];
    for (const i of walls) marks.wall(i, 0, 5, 1.5, 0.5, st);
    Check.eq(walls.map((i) => m.wdec[i * 4]), [1, 2, 3, 4]);
    const before = marks.moved;
    marks.floor(2.5, 2.5, st);
    Check.eq(m.wdec[walls[0] * 4], 0, 'the first face lost its mark');
    Check.eq(m.fdec[m.at(2, 2)], 1, 'its copy went to the floor');
    Check.eq(marks.moved, before + 2);
    Check.eq(marks.order, [2, 3, 4, 1]);
    Check.eq([marks.tex[1].px[8 * 64 + 5], marks.tex[1].px[32 * 64 + 32]], [ray.tex[1].px[8 * 64 + 5], 17], 'copied afresh from the floor, holed in its middle');
    marks.wall(walls[1], 0, 5, 2.5, 0.5, st);
    Check.eq(marks.order, [2, 3, 4, 1], 'a face marked again keeps its copy');
    const odd = new Marks(ray, m, 4);
    ray.tex[3] = Tex.make(() => 9, 16);
    m.wtex[m.at(0, 2)] = 3;
    Check.eq(Array.from(odd.slot(m.at(0, 2) * 4 + 2, ray.tex[3]).px.slice(0, 3)), [1, 1, 1], 'not 64 × 64');
  });

  Check.test('marks: where across the face and up the wall, mirrored as the walk draws it', function () {
    const { m, marks } = marked(8);
    const st = { r: 0, kind: 'hole' };
    // A 0-radius hole sets one texel to the ramp's shade 1: find it.
    const where = (i, face) => {
      const px = marks.tex[m.wdec[i * 4 + face]].px;
      for (let k = 0; k < 4096; k++) if (px[k] === 17) return [k >> 6, k & 63];
      return null;
    };
    const i = m.at(5, 2);
    marks.wall(i, 0, 5, 2.1, 0.25, st);
    Check.eq(where(i, 0), [6, 48], 'west: frac(y), v = ⌊−z × 64⌋ mod 64');
    marks.wall(i, 1, 6, 2.1, -1.25, st);
    Check.eq(where(i, 1), [57, 16], 'east: mirrored; v floor-mod below 0');
    marks.wall(i, 2, 5.1, 2, 0.25, st);
    Check.eq(where(i, 2), [57, 48], 'north: mirrored');
    marks.wall(i, 3, 5.1, 3, 0.25, st);
    Check.eq(where(i, 3), [6, 48], 'south');
    const v = marks.ver[m.wdec[i * 4]];
    marks.wall(i, 0, 5, 2.6, 0.25, st);
    Check.eq(marks.ver[m.wdec[i * 4]], v + 1, 'each stamp counts');
  });

  Check.test('stamps: reproducible from a seed, in reach only, own light kept but by scorch', function () {
    const kinds = ['hole', 'scorch', 'splat', 'stain', 'frost'];
    const run = (kind) => {
      const { marks, ray } = marked(8);
      marks.seed = 12345;
      const t = Tex.make((u, v) => (u < 32 ? 16 + 10 : 40), 64);
      marks.stamp(t.px, 31.5, 62, { r: 9, kind: kind, ramp: 3 }, true);
      return { px: t.px, seed: marks.seed, full: ray.pal.full };
    };
    for (const kind of kinds) {
      const a = run(kind), b = run(kind);
      Check.eq(Array.from(a.px), Array.from(b.px), kind + ' reproducible');
      let changed = 0, far = 0, ownChanged = 0;
      for (let k = 0; k < 4096; k++) {
        const u = k >> 6, v = k & 63, orig = u < 32 ? 26 : 40;
        if (a.px[k] === orig) continue;
        changed++;
        const dv = Math.min(Math.abs(v - 62), 64 - Math.abs(v - 62));
        if (Math.hypot(u - 31.5, dv) > 9) far++;
        if (orig === 40) ownChanged++;
      }
      Check.ok(changed > 10, kind + ' changed ' + changed);
      Check.eq(far, 0, kind + ' only within r, wrapped up and down');
      Check.ok(kind === 'scorch' ? ownChanged > 0 : ownChanged === 0, kind + ' own light ' + ownChanged);
      if (kind !== 'hole') Check.ok(a.seed !== 12345, kind + ' draws from the generator');
    }
    // Park-Miller from 1: 16807, 282475249.
    const { marks } = marked(4);
    marks.rnd();
    marks.rnd();
    Check.eq(marks.seed, 282475249);
    // A floor stamp does not wrap: nothing lands in the top rows.
    const t = Tex.make(() => 26, 64);
    marks.stamp(t.px, 10, 62, { r: 5, kind: 'hole' }, false);
    let top = 0;
    for (let u = 0; u < 64; u++) for (let v = 0; v < 4; v++) if (t.px[u * 64 + v] !== 26) top++;
    Check.eq(top, 0);
  });
})();
