// A small grid world for the ray renderer's checks, the same in QuickJS and in Chromium: steps, a
// lift, sky, bars, coloured light, marks, sprites and specks, and five cameras. RayWorld.draw gives
// a camera's picture and RayWorld.hash its FNV-1a hash; HASHES are the five pictures at 96 × 54 as
// QuickJS-ng drew them (the checks in Chromium must get the same).
var RayWorld = (function () {
  const { Palette, Tex, RayMap, Marks, Ray } = Mur3D;
  function build(w, h) {
    const ramps = [];
    for (let r = 0; r < 16; r++) ramps.push([(r * 53) % 256, (r * 97 + 40) % 256, (r * 31 + 90) % 256]);
    const pal = new Palette(ramps, [15]);
    pal.tints([[1, 0.55, 0.35]]);
    pal.maps(0x202830, 0.6);
    const n = Tex.noise(5);
    const ray = new Ray(pal);
    ray.tex[1] = Tex.make((u, v) => Tex.shade(2, 0.3 + 0.6 * Tex.fbm(n, u / 8, v / 8, 8)));
    ray.tex[2] = Tex.make((u, v) => ((u >> 3) + (v >> 3)) % 2 ? 3 * 16 + 9 : 4 * 16 + 6);
    ray.tex[3] = Tex.mask((u, v) => (u % 16 < 3 ? 5 * 16 + 10 : 0));
    ray.tex[4] = Tex.make((u, v) => (v < 4 ? 15 * 16 + 12 : 6 * 16 + 7));
    ray.tex[5] = Tex.make((u, v) => Tex.shade(7, v / 64));
    ray.sky = Tex.make((u, v) => Tex.shade(8, 1 - v / 64), 64);
    const m = new RayMap(12, 10);
    m.wtex.fill(1); m.ftex.fill(2); m.ctex.fill(5); m.stex.fill(4); m.utex.fill(4);
    for (let y = 0; y < 10; y++) {
      for (let x = 0; x < 12; x++) {
        const i = m.at(x, y);
        if (x === 0 || y === 0 || x === 11 || y === 9 || (x === 6 && y < 4)) m.solid[i] = 1;
        m.light[i] = 12 + ((x * 7 + y * 3) % 17);
      }
    }
    m.floor[m.at(3, 5)] = 0.25; m.floor[m.at(3, 6)] = 0.5; m.floor[m.at(4, 6)] = 0.75;
    m.floor[m.at(8, 6)] = 0.6; m.ceil[m.at(8, 6)] = 1.6; m.ceil[m.at(9, 6)] = 0.8; // a lift, a low lip
    for (const [x, y] of [[2, 2], [3, 2], [2, 3], [9, 2]]) { m.ctex[m.at(x, y)] = RayMap.SKY; m.ceil[m.at(x, y)] = 3; }
    m.mask[m.at(5, 7)] = 3;
    for (const [x, y] of [[7, 4], [8, 4], [7, 5]]) m.tint[m.at(x, y)] = 1;
    m.dyn[m.at(4, 4)] = 6;
    const marks = new Marks(ray, m, 8);
    marks.wall(m.at(6, 3), 3, 6.4, 4, 0.55, { r: 6, kind: 'scorch' });
    marks.wall(m.at(11, 5), 0, 11, 5.3, 0.4, { r: 8, kind: 'splat', ramp: 9 });
    marks.floor(4.5, 7.5, { r: 20, kind: 'stain', ramp: 10 });
    const spr = { w: 8, h: 12, px: Tex.mask((u, v) => (Math.abs(u - 3.5) + Math.abs(v - 6) < 6 ? 11 * 16 + 6 + (v >> 2) : 0), 12).px.slice(0, 96), ax: 4, ay: 12, ppu: 16 };
    const rm = pal.remap([11], [12]);
    ray.size(w || 96, h || 54);
    return { pal: pal, ray: ray, m: m, marks: marks, spr: spr, rm: rm };
  }
  const cams = [
    { x: 2.5, y: 7.5, z: 0.5, a: -0.6, pitch: 0, fov: 1.4 },
    { x: 9.5, y: 7.9, z: 1.1, a: -2.2, pitch: 0.1, fov: 1.2 },
    { x: 2.2, y: 2.7, z: 0.6, a: 0.3, pitch: -0.15, fov: 1.6 },
    { x: 5.5, y: 5.5, z: 0.4, a: Math.PI / 2, pitch: 0, fov: 1.3 },
    { x: 10.4, y: 4.5, z: 0.5, a: Math.PI, pitch: 0.05, fov: 1.1 },
  ];
  function draw(W, cam) {
    const { ray, m, spr, rm } = W;
    ray.render(m, cam);
    ray.sprite(spr, 4.5, 6.5, 0.75, 26, false, false, 1, null);
    ray.sprite(spr, 7.5, 4.6, 0, 20, false, true, 1.5, rm);
    ray.sprite(spr, 3.2, 3.5, 0, 31, true, false, 0.8, null);
    ray.dots([{ x: 5.2, y: 6.1, z: 0.4 }, { x: 7.8, y: 5.1, z: 0.3, idx: 15 * 16 + 9, full: true }, { x: 3.5, y: 4.2, z: 0.8 }], 13 * 16 + 8, 0.08);
    ray.flush();
    return ray.buf;
  }
  function hash(a) {
    let h = 0x811c9dc5;
    for (let i = 0; i < a.length; i++) {
      h = Math.imul(h ^ (a[i] & 0xffff), 16777619);
      h = Math.imul(h ^ (a[i] >>> 16), 16777619);
    }
    return h >>> 0;
  }
  const HASHES = [571192811, 3970955235, 2701130206, 1716300605, 3227538845];
  return { build: build, cams: cams, draw: draw, hash: hash, HASHES: HASHES };
})();
