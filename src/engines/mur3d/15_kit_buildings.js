//= The kit of things: rocks, huts, houses, towers and the small things
  // Takes from the files before: colourNumber, TAU, U (01_start.js); NO_OPTIONS, pick
  // (04_shaders.js); detailOf, ownLight, placed (14_kit_trees.js).
  function rock(m, x, z, r, h, cols, top, rough) {
    m.at(x, 0, z, m.rnd() * TAU, 1);
    m.stack([[r, -1], [0.9 * r, 0.35 * h], [0.6 * r, 0.75 * h], [0.25 * r, h]], 7, cols, top, pick(rough, 0.18));
    return m;
  }

  function columns(m, x, z, r, h, cols, top, rnd) {
    const count = 5 + Math.floor(rnd() * 5), list = Array.isArray(cols) ? cols : [cols];
    for (let i = 0; i < count; i++) {
      const a = rnd() * TAU, d = rnd() * 0.7 * r, rr = r * (0.22 + 0.18 * rnd()), hh = h * (0.35 + 0.65 * rnd());
      m.at(x + Math.sin(a) * d, 0, z + Math.cos(a) * d, rnd() * TAU, 1);
      m.stack([[rr, -1], [rr, hh]], 6, list[i % list.length], top);
    }
    return m;
  }

  // A pitched roof along x: slopes from the eaves (y0, ±z0) to the ridge (y1), from -x0 to x0, in
  // bands of alternating colours; the underside dark.
  function roofOf(m, x0, z0, y0, y1, bands, cols, under) {
    for (const side of [1, -1]) {
      for (let k = 0; k < bands; k++) {
        const f0 = k / bands, f1 = (k + 1) / bands, lap = k ? 0.03 : 0;
        const za = side * z0 * (1 - f0), ya = y0 + (y1 - y0) * f0 + lap, zb = side * z0 * (1 - f1), yb = y0 + (y1 - y0) * f1;
        m.quad(-x0, ya, za, x0, ya, za, x0, yb, zb, -x0, yb, zb, cols[k % cols.length], 0, y0 - 1, 0);
      }
      m.quad(-x0, y0 - 0.02, side * z0, x0, y0 - 0.02, side * z0, x0, y1 - 0.05, 0, -x0, y1 - 0.05, 0, under, 0, y1 + 1, 0);
    }
  }

  function gable(m, x, z0, y0, y1, col) {
    m.tri(x, y0, -z0, x, y0, z0, x, y1, 0, col, 0, (y0 + y1) / 2, 0);
  }

  function hut(m, x, y, z, yaw, wall, roof, lamps, light) {
    m.at(x, y, z, yaw, 1);
    m.box(0, 0, 0, 5, 3, 4, wall);
    roofOf(m, 2.8, 2.2, 3, 5, 1, [roof], U.shade(roof, 0.55));
    for (const sx of [2.5, -2.5]) gable(m, sx, 2, 3, 4.9, U.shade(wall, 0.85));
    if (lamps) {
      ownLight(m, lamps, (g) => g.quad(0.3, 0.75, 2.02, 1.3, 0.75, 2.02, 1.3, 1.65, 2.02, 0.3, 1.65, 2.02,
        pick(light, 0xffd890), 0, 1.2, 0));
    }
    return m;
  }

  function lighthouse(m, x, y, z, lamps) {
    m.at(x, y, z, 0, 1);
    m.stack([[2.6, 0], [2.2, 6], [1.9, 12], [1.7, 16]], 8, [0xf2efe8, 0xd84a3e, 0xf2efe8], 0x3a3a44);
    m.stack([[1.5, 16], [1.5, 17.6]], 8, 0xffe9a8);
    m.stack([[1.9, 17.6], [0, 19.2]], 8, 0x3a3a44);
    m.disc(1.9, 8, 17.6, 0x2a2a30);
    if (lamps) ownLight(m, lamps, (g) => g.stack([[1.2, 16.1], [1.2, 17.5]], 8, 0xfff0b0));
    return m;
  }

  function buoy(m, x, z, a, b, lamps, light) {
    m.at(x, 0, z, 0, 1);
    m.stack([[0.95, -0.6], [0.95, 0.5], [0.85, 1.2], [0.6, 1.9], [0.2, 2.6]], 8, [a, b, a, b]);
    m.box(0, 2.4, 0, 0.22, 4.4, 0.22, 0x4a4f58);
    if (lamps && light !== undefined && light !== null) ownLight(m, lamps, (g) => g.box(0, 6.7, 0, 0.6, 0.6, 0.6, light));
    return m;
  }

  function barrel(m, x, y, z, s, wood, hoop) {
    wood = pick(wood, 0x6a4a2e);
    hoop = pick(hoop, 0x2a2622);
    m.at(x, y, z, 0.4, pick(s, 1));
    m.stack([[0.34, 0], [0.43, 0.3], [0.43, 0.62], [0.34, 0.92]], 7,
      [U.shade(wood, 0.9), colourNumber(wood), U.shade(wood, 1.08)], U.shade(wood, 0.62));
    m.stack([[0.445, 0.2], [0.445, 0.27]], 7, hoop);
    m.stack([[0.445, 0.65], [0.445, 0.72]], 7, hoop);
    return m;
  }

  function crate(m, x, y, z, yaw, s, wood) {
    wood = pick(wood, 0x7a5a36);
    const slat = U.shade(wood, 0.66);
    m.at(x, y, z, yaw, pick(s, 1));
    m.box(0, 0, 0, 0.8, 0.7, 0.8, wood, U.shade(wood, 1.12));
    // Battens at the edges of the front (+z) and the side (+x), and one across the top.
    for (const e of [-0.35, 0.35]) {
      m.box(e, 0, 0.41, 0.1, 0.7, 0.03, slat);
      m.box(0.41, 0, e, 0.03, 0.7, 0.1, slat);
    }
    for (const yy of [0, 0.6]) {
      m.box(0, yy, 0.41, 0.6, 0.1, 0.03, slat);
      m.box(0.41, yy, 0, 0.03, 0.1, 0.6, slat);
    }
    m.box(0, 0.7, 0, 0.1, 0.03, 0.8, slat);
    return m;
  }

  function woodpile(m, x, y, z, yaw, s, bark, cut) {
    bark = pick(bark, 0x4a3426);
    cut = pick(cut, 0xc8a878);
    m.at(x, y, z, yaw, pick(s, 1));
    m.box(0, 0, 0, 1.7, 0.86, 0.6, bark, U.shade(bark, 1.15));
    [6, 5, 6].forEach((count, row) => {
      const yy = 0.15 + row * 0.28;
      for (let i = 0; i < count; i++) {
        const xx = (i - (count - 1) / 2) * 0.27, h = 0.105;
        m.quad(xx - h, yy - h, 0.305, xx + h, yy - h, 0.305, xx + h, yy + h, 0.305, xx - h, yy + h, 0.305,
          i % 2 ? U.shade(cut, 0.92) : cut, 0, 0.43, 0);
      }
    });
    for (let i = 0; i < 4; i++) m.box(-0.6 + i * 0.4, 0.86, 0, 0.26, 0.2, 0.62, i % 2 ? U.shade(bark, 0.9) : bark);
    return m;
  }

  // A bench to sit on (the probe's timing is the other bench).
  function seat(m, x, y, z, yaw, s, wood) {
    wood = pick(wood, 0x6a4a2e);
    m.at(x, y, z, yaw, pick(s, 1));
    m.box(0, 0.42, 0, 1.5, 0.08, 0.42, wood, U.shade(wood, 1.1));
    for (const e of [-0.6, 0.6]) m.box(e, 0, 0, 0.1, 0.42, 0.36, U.shade(wood, 0.8));
    return m;
  }

  function lamp(m, x, y, z, yaw, o) {
    o = o || NO_OPTIONS;
    const h = pick(o.h, 7), reach = pick(o.reach, 2.4), post = pick(o.post, 0x30323a), light = pick(o.light, 0xffd9a0);
    m.at(x, y, z, yaw, 1);
    m.stack([[0.13, -0.3], [0.09, h]], 4, post, post, 0, Math.PI / 4);
    m.box(0, h - 0.12, reach / 2, 0.1, 0.1, reach + 0.1, post);
    m.box(0, h - 0.3, reach, 0.5, 0.22, 0.7, U.shade(post, 1.2));
    const was = m.glow;
    m.glow = 127;
    m.quad(-0.2, h - 0.31, reach - 0.3, 0.2, h - 0.31, reach - 0.3, 0.2, h - 0.31, reach + 0.3,
      -0.2, h - 0.31, reach + 0.3, light, 0, h, reach);
    m.glow = was;
    return [x + Math.sin(yaw || 0) * reach, y + h - 0.3, z + Math.cos(yaw || 0) * reach];
  }

  // A quad on the outside of a box's face: side 'front' (+z), 'back', 'right' (+x) or 'left'; u runs
  // across the face (left to right as seen from outside), v up it.
  function onFace(m, side, half, u0, u1, v0, v1, col, proud) {
    const e = half + (proud || 0.02);
    if (side === 'front') m.quad(u0, v0, e, u1, v0, e, u1, v1, e, u0, v1, e, col, 0, (v0 + v1) / 2, 0);
    else if (side === 'back') m.quad(-u0, v0, -e, -u1, v0, -e, -u1, v1, -e, -u0, v1, -e, col, 0, (v0 + v1) / 2, 0);
    else if (side === 'right') m.quad(e, v0, -u0, e, v0, -u1, e, v1, -u1, e, v1, -u0, col, 0, (v0 + v1) / 2, 0);
    else m.quad(-e, v0, u0, -e, v0, u1, -e, v1, u1, -e, v1, u0, col, 0, (v0 + v1) / 2, 0);
  }

  // A timber-framed house, 5 by 4.2 m, its front to +z; where its chimney ends in the world.
  function house(m, glow, x, y, z, yaw, s, o) {
    o = o || NO_OPTIONS;
    s = pick(s, 1);
    const seed = pick(o.seed, 0), detail = detailOf(o.detail, 2);
    const rnd = U.rand(seed * 7919 + 13);
    // The door's place from the seed, by the remainder that is never negative.
    const doorAt = pick(o.doorAt, ((((seed | 0) % 3) + 3) % 3) - 1);
    const plaster = pick(o.plaster, 0xb8a88c), timber = pick(o.timber, 0x3a2a20), stone = pick(o.stone, 0x6a6860);
    const roof = o.roof || [0x6a332c, 0x582a26], door = pick(o.door, 0x5a3a26), shutter = pick(o.shutter, 0x2f5a52);
    const light = pick(o.light, 0xffc870), walls = o.walls || 'frame', stilts = Math.max(0, +o.stilts || 0);
    const W = 5, D = 4.2, hw = W / 2, hd = D / 2, eave = 3.1, ridge = 5.2, wall0 = 0.55;
    m.room(1200);
    m.at(x, y, z, yaw, s);
    if (stilts > 0) {
      // Stood on its posts: the whole house is raised, its posts go down to the ground.
      m.t[9] += m.t[3] * stilts; m.t[10] += m.t[4] * stilts; m.t[11] += m.t[5] * stilts;
      for (const px0 of [-hw + 0.2, 0, hw - 0.2]) {
        for (const pz of [-hd + 0.2, hd - 0.2]) m.box(px0, -stilts - 0.4, pz, 0.22, stilts + 0.8, 0.22, timber);
      }
      m.box(0, 0.2, 0, W + 0.3, 0.35, D + 0.3, U.shade(timber, 1.2));
      m.box(0, 0.2, hd + 0.8, 3, 0.3, 1.4, U.shade(timber, 1.35));
      const steps = Math.max(1, Math.ceil(stilts / 0.3));
      for (let k = 1; k <= steps; k++) {
        m.box(doorAt * 1.45, 0.2 - (k * (stilts + 0.2)) / steps, hd + 1.5 + k * 0.3, 1.1, 0.1, 0.3, U.shade(timber, 1.2));
      }
    } else {
      m.box(0, -0.6, 0, W + 0.16, 1.15, D + 0.16, stone, U.shade(stone, 1.1));
    }

    const log = U.shade(timber, 1.9), plank = U.mix(timber, plaster, 0.45);
    const face = walls === 'logs' ? log : walls === 'stone' ? U.shade(stone, 1.25) : walls === 'planks' ? plank : plaster;
    m.box(0, wall0, 0, W, eave - wall0, D, walls === 'logs' ? U.shade(log, 0.7) : face);
    const wallH = eave - wall0;
    if (walls === 'logs') {
      for (let k = 0; k < 8; k++) {
        const yy = wall0 + (k * wallH) / 8, c = k % 2 ? U.shade(log, 0.9) : log;
        m.box(0, yy, hd, W + 0.4, wallH / 8, 0.3, c);
        m.box(0, yy, -hd, W + 0.4, wallH / 8, 0.3, c);
        m.box(hw, yy + wallH / 16, 0, 0.3, wallH / 8, D + 0.4, U.shade(c, 0.95));
        m.box(-hw, yy + wallH / 16, 0, 0.3, wallH / 8, D + 0.4, U.shade(c, 0.95));
      }
    } else if (walls === 'stone') {
      const course = U.shade(stone, 0.8), quoin = U.shade(stone, 1.5);
      for (let yy = wall0 + 0.42; yy < eave - 0.1; yy += 0.42) {
        for (const side of ['front', 'back']) onFace(m, side, hd, -hw, hw, yy, yy + 0.04, course, 0.01);
        for (const side of ['left', 'right']) onFace(m, side, hw, -hd, hd, yy, yy + 0.04, course, 0.01);
      }
      if (detail > 0) {
        for (let k = 0; k < 6; k++) {
          const yy = wall0 + k * (wallH / 6), big = k % 2 ? 0.5 : 0.34;
          for (const sx of [-1, 1]) for (const sz of [-1, 1]) {
            m.box(sx * (hw - big / 2 + 0.04), yy, sz * (hd - (0.84 - big) / 2 + 0.04), big + 0.08, wallH / 6 - 0.03,
              0.92 - big, quoin);
          }
        }
      }
    } else if (walls === 'planks') {
      const board = U.shade(plank, 0.82), strap = U.shade(timber, 0.8);
      const boards = detail === 0 ? 6 : 12;
      for (let i = 0; i < boards; i++) {
        const u0 = -hw + (i + 0.45) * (W / boards), u1 = u0 + 0.05;
        onFace(m, 'front', hd, u0, u1, wall0, eave, board, 0.01);
        onFace(m, 'back', hd, u0, u1, wall0, eave, board, 0.01);
        const v0 = -hd + (i + 0.45) * (D / boards);
        onFace(m, 'left', hw, v0, v0 + 0.05, wall0, eave, board, 0.01);
        onFace(m, 'right', hw, v0, v0 + 0.05, wall0, eave, board, 0.01);
      }
      for (const yy of [1.05, 2.45]) {
        for (const side of ['front', 'back']) onFace(m, side, hd, -hw, hw, yy, yy + 0.12, strap, 0.03);
        for (const side of ['left', 'right']) onFace(m, side, hw, -hd, hd, yy, yy + 0.12, strap, 0.03);
      }
    } else if (detail > 0) {
      // The timber frame: corner posts, the plate and a rail all round, braces on the front.
      for (const sx of [-1, 1]) for (const sz of [-1, 1]) m.box(sx * (hw - 0.05), wall0, sz * (hd - 0.05), 0.2, wallH, 0.2, timber);
      for (const yy of [wall0, 1.55, eave - 0.16]) {
        for (const side of ['front', 'back']) onFace(m, side, hd, -hw, hw, yy, yy + 0.16, timber, 0.03);
        for (const side of ['left', 'right']) onFace(m, side, hw, -hd, hd, yy, yy + 0.16, timber, 0.03);
      }
      const e = hd + 0.03;
      for (const sx of [-1, 1]) {
        m.quad(sx * (hw - 0.1), 1.71, e, sx * (hw - 0.26), 1.71, e, sx * (hw - 0.75), eave - 0.16, e,
          sx * (hw - 0.59), eave - 0.16, e, timber, 0, 1.5, 0);
      }
    }

    // The roof, its ridge, the gables with their boards.
    const over = 0.45, slope = (ridge - eave) / hd, y0 = eave - over * slope;
    roofOf(m, hw + 0.3, hd + over, y0, ridge, detail === 0 ? 2 : 4, roof, U.shade(roof[0], 0.5));
    m.box(0, ridge - 0.06, 0, W + 0.7, 0.16, 0.24, U.shade(roof[1] !== undefined ? roof[1] : roof[0], 0.8));
    for (const sx of [hw, -hw]) gable(m, sx, hd, eave, ridge - 0.02, walls === 'logs' ? log : face);
    if (detail > 0) {
      for (const sx of [hw + 0.31, -hw - 0.31]) {
        for (const sz of [1, -1]) {
          m.quad(sx, y0 - 0.12, sz * (hd + over), sx, y0 + 0.04, sz * (hd + over), sx, ridge + 0.04, 0, sx, ridge - 0.12, 0,
            timber, 0, y0, 0);
        }
      }
    }

    // The door of three planks with its lintel, handle and step, two windows beside it.
    const slots = [-1.45, 0, 1.45], dx = slots[doorAt + 1] !== undefined ? slots[doorAt + 1] : 0;
    const fz = hd + 0.02;
    for (let i = 0; i < 3; i++) {
      m.box(dx + (i - 1) * 0.32, wall0, fz, 0.31, 1.95, 0.05, i % 2 ? U.shade(door, 0.88) : door);
    }
    m.box(dx, wall0 + 1.95, fz, 1.2, 0.16, 0.12, timber);
    m.box(dx + 0.33, 1.45, fz + 0.04, 0.06, 0.06, 0.05, 0x1a1a1c);
    if (!stilts) m.box(dx, -0.1, hd + 0.35, 1.3, 0.55, 0.6, U.shade(stone, 1.15));
    const windowAt = (side, u) => {
      const v0 = 1.35, v1 = 2.25, w = 0.4;
      ownLightOr(m, glow, light, (g, col) => onFace(g, side, side === 'front' || side === 'back' ? hd : hw,
        u - w, u + w, v0, v1, col, 0.02));
      onFace(m, side, side === 'front' || side === 'back' ? hd : hw, u - 0.03, u + 0.03, v0, v1, timber, 0.04);
      onFace(m, side, side === 'front' || side === 'back' ? hd : hw, u - w, u + w, 1.77, 1.83, timber, 0.04);
      onFace(m, side, side === 'front' || side === 'back' ? hd : hw, u - w - 0.08, u + w + 0.08, v0 - 0.1, v0, U.shade(stone, 1.2), 0.07);
      return [v0, v1, w];
    };
    for (const u of slots) {
      if (u === dx) continue;
      const [v0, v1, w] = windowAt('front', u);
      if (detail > 0) {
        for (const e of [-1, 1]) onFace(m, 'front', hd, u + e * (w + 0.02), u + e * (w + 0.4), v0, v1, shutter, 0.05);
      }
      if (detail === 2) {
        m.box(u, v0 - 0.32, fz + 0.14, 2 * w + 0.1, 0.2, 0.24, U.shade(timber, 1.3));
        for (let i = 0; i < 4; i++) {
          m.box(u - w + 0.1 + i * ((2 * w - 0.2) / 3), v0 - 0.12, fz + 0.14, 0.12, 0.12, 0.12,
            [0xd84a6a, 0xe8c84a, 0xd86a9a, 0xf2efe8][(i + Math.floor(rnd() * 4)) % 4]);
        }
      }
    }
    for (const side of ['left', 'right']) windowAt(side, 0);
    if (detail === 2) {
      const lx = dx + (dx >= 0 ? -0.85 : 0.85);
      m.box(lx, 2.2, fz + 0.12, 0.05, 0.25, 0.2, timber);
      ownLight(m, glow, (g) => g.box(lx, 1.95, fz + 0.2, 0.16, 0.24, 0.16, light));
    }

    // The stone chimney up the back slope, away from the door's side, its top 0.8 over the ridge.
    const cx = doorAt > 0 ? -1.35 : 1.35, top = ridge + 0.8;
    m.box(cx, eave - 0.2, -0.75, 0.55, top - eave + 0.2, 0.55, stone, U.shade(stone, 0.6));
    m.box(cx, top - 0.12, -0.75, 0.68, 0.12, 0.68, U.shade(stone, 0.85));
    return placed(m.t, cx, top, -0.75);
  }

  // A window pane: lit into glow, or light-coloured in the mesh when there is no glow mesh.
  function ownLightOr(m, glow, light, build) {
    if (glow) ownLight(m, glow, (g) => build(g, light));
    else build(m, U.mix(light, 0xffffff, 0.25));
  }

  // A city building, w wide, d deep, h high, its front to +z.
  function tower(m, glow, x, y, z, yaw, w, d, h, o) {
    o = o || NO_OPTIONS;
    const rnd = U.rand(pick(o.seed, 1) * 7919 + 13), detail = detailOf(o.detail, 1), kind = o.kind || 'block';
    const wall = pick(o.wall, 0x2a2c34), trim = pick(o.trim, U.shade(wall, 0.7)), glass = pick(o.glass, 0x0e1016);
    const lit = o.lit || [0xffd9a0, 0xffe9c8, 0xbfe6ff], sign = o.sign || 0, floor = pick(o.floor, 3.4);
    const foot = pick(o.foot, 1), shop = pick(o.shop, rnd() < 0.6);
    const storeys = Math.max(1, Math.floor((h - 1.2) / floor));
    const litCol = () => lit[Math.floor(rnd() * lit.length) % lit.length];
    m.room(1600);
    m.at(x, y, z, yaw, 1);
    const glowAt = (build) => ownLight(m, glow, build);

    // Windows of the storeys from..to (counted from 0) of a block w2 × d2 (halves) between y0 and y1.
    const facades = (hw, hd, from, to, y1) => {
      for (const [side, half, depth] of [['front', hw, hd], ['back', hw, hd], ['right', hd, hw], ['left', hd, hw]]) {
        if (detail === 0) {
          const bands = 2 + Math.floor(rnd() * 2);
          for (let b = 0; b < bands; b++) {
            const st = from + Math.floor(rnd() * Math.max(1, to - from)), v0 = st * floor + 1.1;
            if (v0 + 1.3 > y1) continue;
            const a = -half * (0.2 + 0.6 * rnd()), span = half * (0.3 + 0.6 * rnd());
            glowAt((g) => onFace(g, side, depth, a, Math.min(half - 0.3, a + span), v0, v0 + 1.3, litCol(), 0.03));
          }
          continue;
        }
        for (let st = from; st < to; st++) {
          const v0 = st * floor + 1.0, v1 = v0 + floor * 0.5;
          if (v1 > y1 - 0.3) break;
          onFace(m, side, depth, -half + 0.4, half - 0.4, v0 - 0.25, v0 - 0.1, trim, 0.03);
          if (detail === 2 && st < 2) {
            const count = Math.max(1, Math.floor((2 * half - 0.8) / 2.2)), step = (2 * half - 0.8) / count;
            for (let i = 0; i < count; i++) {
              const u0 = -half + 0.4 + i * step + 0.3, u1 = u0 + step - 0.6;
              if (rnd() < 0.35) glowAt((g) => onFace(g, side, depth, u0, u1, v0, v1, litCol(), 0.03));
              else onFace(m, side, depth, u0, u1, v0, v1, glass, 0.02);
            }
            continue;
          }
          onFace(m, side, depth, -half + 0.4, half - 0.4, v0, v1, glass, 0.02);
          const pieces = Math.floor(rnd() * 3);
          for (let i = 0; i < pieces; i++) {
            const u0 = -half + 0.4 + rnd() * (2 * half - 2.4), u1 = u0 + 0.8 + rnd() * 1.6;
            glowAt((g) => onFace(g, side, depth, u0, Math.min(half - 0.4, u1), v0 + 0.05, v1 - 0.05, litCol(), 0.03));
          }
        }
      }
    };

    if (kind === 'shed') {
      const wallTop = 0.72 * h;
      m.box(0, -foot, 0, w, wallTop + foot, d, wall, trim);
      roofOf(m, w / 2 + 0.2, d / 2 + 0.2, wallTop - 0.1, h, detail === 0 ? 1 : 2, [trim, U.shade(trim, 0.9)], U.shade(trim, 0.5));
      for (const sx of [w / 2, -w / 2]) gable(m, sx, d / 2, wallTop, h - 0.05, wall);
      const dw = Math.min(w * 0.4, 8), dh = Math.min(wallTop * 0.75, 5);
      // The big door stands off the middle by the seed.
      const du = (rnd() - 0.5) * Math.max(0, w / 2 - dw / 2 - 1);
      m.at(x, y, z, yaw, 1);
      m.t[9] += m.t[0] * du; m.t[10] += m.t[1] * du; m.t[11] += m.t[2] * du;
      onFace(m, 'front', d / 2, -dw / 2, dw / 2, 0, dh, U.shade(trim, 1.3), 0.03);
      if (detail > 0) {
        for (let i = 1; i < 6; i++) onFace(m, 'front', d / 2, -dw / 2, dw / 2, (i * dh) / 6, (i * dh) / 6 + 0.06, trim, 0.05);
      }
      glowAt((g) => g.box(0, dh + 0.3, d / 2 + 0.3, 0.6, 0.25, 0.4, lit[0]));
      m.box(0, dh + 0.55, d / 2 + 0.25, 0.1, 0.1, 0.5, trim);
      if (sign) glowAt((g) => onFace(g, 'front', d / 2, -dw / 2, dw / 2, dh + 0.9, Math.min(wallTop - 0.2, dh + 1.8), sign, 0.04));
      m.at(x, y, z, yaw, 1);
      const few = 1 + detail;
      for (let i = 0; i < few; i++) {
        const u = (rnd() - 0.5) * (d - 3);
        glowAt((g) => onFace(g, i % 2 ? 'left' : 'right', w / 2, u - 0.6, u + 0.6, 2, 3, litCol(), 0.03));
      }
      return m;
    }

    const hb = kind === 'tower' ? h * (0.72 + 0.12 * rnd()) : h;
    m.box(0, -foot, 0, w, hb + foot, d, wall, trim);
    const first = 1;
    facades(w / 2, d / 2, first, storeys, hb);
    if (kind === 'tower') {
      m.box(0, hb, 0, w * 0.62, h - hb, d * 0.62, wall, trim);
      m.box(0, hb, 0, w * 0.62 + 0.4, 0.3, d * 0.62 + 0.4, trim);
      const shift = Math.floor(hb / floor);
      const upper = (hw, hd) => {
        // The set-back part's storeys, counted from the set-back.
        const save = floor;
        for (const [side, half, depth] of [['front', hw, hd], ['back', hw, hd], ['right', hd, hw], ['left', hd, hw]]) {
          for (let st = shift; st < storeys; st++) {
            const v0 = st * save + 1.0, v1 = v0 + save * 0.5;
            if (v0 < hb + 0.5 || v1 > h - 0.3) continue;
            if (detail === 0) {
              if (rnd() < 0.2) glowAt((g) => onFace(g, side, depth, -half * 0.6, half * 0.3, v0, v1, litCol(), 0.03));
              continue;
            }
            onFace(m, side, depth, -half + 0.4, half - 0.4, v0, v1, glass, 0.02);
            if (rnd() < 0.45) {
              const u0 = -half + 0.4 + rnd() * (2 * half - 2.4);
              glowAt((g) => onFace(g, side, depth, u0, Math.min(half - 0.4, u0 + 1.6), v0 + 0.05, v1 - 0.05, litCol(), 0.03));
            }
          }
        }
      };
      upper(w * 0.31, d * 0.31);
    }
    // The shop front and its sign.
    const sw = w * 0.8;
    if (shop) glowAt((g) => onFace(g, 'front', d / 2, -sw / 2, sw / 2, 0.2, 2.6, lit[0], 0.03));
    else onFace(m, 'front', d / 2, -sw / 2, sw / 2, 0.2, 2.6, glass, 0.02);
    onFace(m, 'front', d / 2, -sw / 2 - 0.2, sw / 2 + 0.2, 2.6, 2.85, trim, 0.05);
    if (sign) glowAt((g) => onFace(g, 'front', d / 2, -sw / 3, sw / 3, 2.9, 3.3, sign, 0.06));
    if (h > 44) {
      const top = kind === 'tower' ? h : hb;
      m.box(0, top, 0, 0.3, 6, 0.3, trim);
      glowAt((g) => g.box(0, top + 6, 0, 0.5, 0.5, 0.5, 0xff3a3a));
    }
    return m;
  }

