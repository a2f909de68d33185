// The kit screen's 25 things as the lines a game writes for them ({seed} and {detail} written in, at
// x, y, z turned by yaw), and a builder that runs a line into two new meshes as the kit screen does.
// Read by kit_test.js here and by the comparison with Chromium (tests/engines/browser/kit_compare.cjs).
(function () {
  const TREE = (id) => 'M3.Kit.tree(m, glow, x, y, z, yaw, 1, Object.assign({}, M3.Kit.TREES.' + id +
    ', { seed: {seed}, detail: {detail} }));';
  const HOUSE = (walls) => 'M3.Kit.house(m, glow, x, y, z, yaw, 1, { seed: {seed}, detail: {detail}, walls: "' + walls + '" });';
  const TOWER = (w, d, h, kind) => 'M3.Kit.tower(m, glow, x, y, z, yaw, ' + w + ', ' + d + ', ' + h +
    ', { seed: {seed}, detail: {detail}, kind: "' + kind + '", sign: 0xff2e88 });';
  // [id, line, seeded, has details]
  globalThis.KIT_LINES = [
    ['fir', TREE('fir'), true, true], ['birch', TREE('birch'), true, true], ['oak', TREE('oak'), true, true],
    ['crooked', TREE('crooked'), true, true], ['dead', TREE('dead'), true, true],
    ['pine', 'M3.Kit.pine(m, x, y, z, 1, 0x4a3426, 0x2e5a3a);', true, false],
    ['palm', 'M3.Kit.palm(m, x, y, z, 1, 0x7a5a3a, 0x3a8a4a);', true, false],
    ['rock', 'M3.Kit.rock(m, x, z, 1.4, 1.8, [0x4a4a52, 0x5c5a62, 0x6e6a70], 0x7a767c);', true, false],
    ['columns', 'M3.Kit.columns(m, x, z, 2, 3, [0x3a3a44, 0x464650, 0x52525c], 0x5e5e68, M3.U.rand({seed}));', true, false],
    ['house-frame', HOUSE('frame'), true, true], ['house-logs', HOUSE('logs'), true, true],
    ['house-stone', HOUSE('stone'), true, true], ['house-planks', HOUSE('planks'), true, true],
    ['tower-block', TOWER(18, 14, 20, 'block'), true, true], ['tower-tower', TOWER(24, 22, 70, 'tower'), true, true],
    ['tower-shed', TOWER(30, 20, 9, 'shed'), true, true],
    ['hut', 'M3.Kit.hut(m, x, y, z, yaw, 0xb8a88c, 0x6a332c, lamps, 0xffd890);', false, false],
    ['lighthouse', 'M3.Kit.lighthouse(m, x, y, z, lamps);', false, false],
    ['buoy', 'M3.Kit.buoy(m, x, z, 0xd84a3e, 0xf2efe8, lamps, 0xffe9a8);', false, false],
    ['barrel', 'M3.Kit.barrel(m, x, y, z, 1);', false, false],
    ['crate', 'M3.Kit.crate(m, x, y, z, yaw, 1);', false, false],
    ['woodpile', 'M3.Kit.woodpile(m, x, y, z, yaw, 1);', false, false],
    ['bench', 'M3.Kit.bench(m, x, y, z, yaw, 1);', false, false],
    ['lamp', 'M3.Kit.lamp(m, x, y, z, yaw, { h: 7, reach: 2.5 });', false, false],
    ['car', 'M3.Kit.car(m, { len: 4.35, wide: 1.82, high: 1.26, wing: 0.14, body: 0x39ff88 });', false, false],
  ];

  // The line at seed and detail into new meshes of 1024 and 64 vertices, at place [x, y, z, yaw].
  globalThis.kitBuild = function (line, seed, detail, place) {
    const p = place || [0, 0, 0, 0];
    const m = new Mur3D.Mesh(1024), glow = new Mur3D.Mesh(64);
    if (/M3\.Kit\.(pine|palm|rock)\(/.test(line)) m.seed = seed;
    const code = line.replace(/\{seed\}/g, seed).replace(/\{detail\}/g, detail);
    const result = new Function('M3', 'm', 'glow', 'lamps', 'x', 'y', 'z', 'yaw', 'return ' + code)(Mur3D, m, glow, glow,
      p[0], p[1], p[2], p[3]);
    return { m: m, glow: glow, result: result };
  };

  // The bench's 49 builds: every thing at each of its details (seed 1), as numbers a vertex:
  // x, y, z, then bytes 12 to 19 (normal, spare byte, colour).
  globalThis.kitTable = function () {
    const out = [];
    for (const [id, line, , details] of KIT_LINES) {
      for (const detail of details ? [0, 1, 2] : [1]) {
        const b = kitBuild(line, 1, detail);
        const numbers = [];
        for (const m of [b.m, b.glow]) {
          for (let v = 0; v < m.n; v++) {
            numbers.push(m.f[v * 5], m.f[v * 5 + 1], m.f[v * 5 + 2]);
            for (let k = 12; k < 20; k++) numbers.push(k < 16 ? m.i8[v * 20 + k] : m.u8[v * 20 + k]);
          }
        }
        out.push([id + ' ' + detail, b.m.n + b.glow.n, numbers]);
      }
    }
    return out;
  };
})();
