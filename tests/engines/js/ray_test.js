// The grid renderer: five fixture pictures whose hashes Chromium must match too, a wall's exact
// rows, specks dropped near and far, marks shown where a trace hit, and the small helpers.
(function () {
  const { Palette, Tex, RayMap, Marks, Ray } = Mur3D;

  Check.test('the fixture world from five cameras, the same pixels as recorded', function () {
    const W = RayWorld.build();
    const got = RayWorld.cams.map((c) => RayWorld.hash(RayWorld.draw(W, c)));
    Check.eq(got, RayWorld.HASHES);
    Check.eq(W.ray.drew, 5);
  });

  // A corridor along x, lit evenly, with a solid cell at its far end: walls of texture 1.
  function corridor(len, w, h) {
    const pal = new Palette([], []);
    const ray = new Ray(pal), m = new RayMap(len, 3);
    ray.tex[1] = Tex.make((u, v) => 16 * 3 + 8 + ((u + v) & 3));
    m.wtex.fill(1); m.ftex.fill(1); m.ctex.fill(1);
    for (let x = 0; x < len; x++) { m.solid[m.at(x, 0)] = 1; m.solid[m.at(x, 2)] = 1; }
    m.solid[m.at(0, 1)] = 1;
    m.solid[m.at(len - 1, 1)] = 1;
    ray.size(w || 96, h || 54);
    return { pal: pal, ray: ray, m: m };
  }
  const square = { z: 0.5, pitch: 0, fov: Math.PI / 2 };

  Check.test('a wall at distance 1 fills exactly its rows, in every column', function () {
    const { ray, m } = corridor(4);
    ray.render(m, Object.assign({ x: 2, y: 1.5, a: 0 }, square));
    const depth = ray.core.depth, h = 54;
    // f = 48 and the horizon at 27: the wall spans R(27 − 24) = 3 to R(27 + 24) = 51.
    for (const x of [30, 47, 48, 65]) {
      const rows = [];
      for (let r = 0; r < 54; r++) if (depth[x * h + r] === 1) rows.push(r);
      Check.eq([rows[0], rows[rows.length - 1], rows.length], [3, 50, 48], 'column ' + x);
    }
  });

  Check.test('a wall lit past 31 (light and dynamic light) shows at 31, as a floor does', function () {
    const { ray, m } = corridor(4);
    const cam = Object.assign({ x: 2, y: 1.5, a: 0 }, square), i = m.at(2, 1);
    const wallRows = (dyn) => {
      m.dyn[i] = dyn;
      ray.render(m, cam);
      const depth = ray.core.depth, out = [];
      for (let x = 47; x < 49; x++) for (let r = 0; r < 54; r++) if (depth[x * 54 + r] === 1) out.push(ray.buf[r * 96 + x]);
      return out;
    };
    const at31 = wallRows(7);
    Check.eq(at31.length, 2 * 48);
    Check.eq(wallRows(20), at31);
  });

  Check.test('specks nearer than 0.3 or beyond 24 are dropped; sprites nearer than 0.15', function () {
    const { ray, m } = corridor(40);
    const cam = Object.assign({ x: 1.5, y: 1.5, a: 0 }, square);
    const plain = () => { ray.render(m, cam); ray.flush(); return Array.from(ray.buf); };
    const base = plain();
    for (const d of [0.2, 30]) {
      ray.render(m, cam);
      ray.dot(1.5 + d, 1.5, 0.5, 200, 0.3);
      ray.flush();
      Check.eq(Array.from(ray.buf), base, 'a speck at ' + d);
    }
    ray.render(m, cam);
    ray.dot(3.5, 1.5, 0.5, 200, 0.3);
    ray.flush();
    Check.ok(Array.from(ray.buf).some((v, i) => v !== base[i]), 'a speck at 2 shows');
    const spr = { w: 2, h: 2, px: new Uint8Array([5, 5, 5, 5]), ax: 1, ay: 2, ppu: 1 };
    ray.render(m, cam);
    ray.sprite(spr, 1.6, 1.5, 0.2, 24);
    ray.flush();
    Check.eq(Array.from(ray.buf), base, 'a sprite at 0.1');
    Check.eq(ray.project(1.55, 1.5, 0.5), null);
    Check.near(ray.project(3.5, 1.5, 0.5), [48, 27, 2], 1e-9);
    // A speck's light is clamped at minL: far off in the dark it is not darker than minL.
    ray.minL = 9;
    ray.render(m, cam);
    ray.dot(20.5, 1.5, 0.5, 40, 0.5);
    ray.flush();
    const p = ray.project(20.5, 1.5, 0.5);
    Check.eq(ray.buf[Math.round(p[1]) * 96 + Math.round(p[0])], ray.pal.cmap[9 * 256 + 40]);
  });

  Check.test('a mark made where a trace hit shows at that point, seen from either side', function () {
    for (const [from, to, a, face] of [[1.5, 3.9, 0, 0], [3.5, 0.1, Math.PI, 1]]) {
      const { ray, m } = corridor(5);
      m.solid[m.at(4, 1)] = 0;
      m.solid[m.at(2, 1)] = 1;
      if (from > 2) { m.solid[m.at(2, 1)] = 0; m.solid[m.at(1, 1)] = 1; }
      const marks = new Marks(ray, m, 4);
      const t = m.trace(from, 1.3, 0.62, to, 1.3, 0.62);
      Check.ok(t < 1 && m.hitI >= 0, 'hit');
      Check.eq(m.hitFace, face);
      const hx = from + (to - from) * t;
      marks.wall(m.hitI, m.hitFace, hx, 1.3, 0.62, { r: 6, kind: 'hole' });
      ray.render(m, Object.assign({ x: from, y: 1.5, a: a }, square));
      const p = ray.project(hx, 1.3, 0.62), at = Math.floor(p[1]) * 96 + Math.floor(p[0]);
      const L = m.light[m.at(from, 1.5)];
      Check.eq(ray.buf[at], ray.pal.cmap[L * 256 + 3 * 16 + 1], 'the hole at the hit, face ' + m.hitFace);
    }
  });

  Check.test('rowInv is 1000 at the horizon; paste and blit', function () {
    const { ray, m } = corridor(4, 8, 6);
    ray.render(m, { x: 2, y: 1.5, z: 0.5, a: 0, pitch: (2.5 + 0.0004 - 3) / 6, fov: Math.PI / 2 });
    Check.eq(ray.core.rowInv[2], 1000);
    Check.near([ray.core.rowInv[3]], [1 / (3.5 - 2.5004)], 1e-9);
    const big = new Uint32Array(20 * 10);
    ray.paste(big, 20, 3, 2);
    Check.eq([big[2 * 20 + 3], big[7 * 20 + 10], big[1 * 20 + 3]], [ray.buf[0], ray.buf[5 * 8 + 7], 0]);
    const s = { w: 2, h: 1, px: new Uint8Array([0, 7]) };
    const before = Array.from(ray.buf);
    ray.blit(s, 4, 4, 2, 40);
    Check.eq(Array.from(ray.buf).map((v, i) => (v !== before[i] ? i : -1)).filter((i) => i >= 0), [2 * 8 + 4, 2 * 8 + 5, 3 * 8 + 4, 3 * 8 + 5]);
    Check.eq(ray.buf[3 * 8 + 5], ray.pal.cmap[31 * 256 + 7], 'light clamped to 31');
    Check.eq(ray.threads(2), 0);
    Check.eq(ray.takeMissed(), 0);
  });
})();
