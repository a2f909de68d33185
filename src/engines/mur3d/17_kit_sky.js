//= The kit of things: far hills, the sky, ripples, the 2D blob, and the Kit table
  // Takes from the files before: colourNumber, hexRGB, TAU, U (01_start.js); Mesh (03_meshes.js);
  // domeMesh, NO_OPTIONS, pick (04_shaders.js); palm, pine, tree, TREES (14_kit_trees.js); barrel,
  // buoy, columns, crate, house, hut, lamp, lighthouse, rock, seat, tower, woodpile
  // (15_kit_buildings.js); car, cast, lay, shadow, strip (16_kit_car_and_ground.js).
  // Far hills round the world, each a jittered 7-sided stack turned to face the middle.
  function hills(list, color) {
    const m = new Mesh(list.length * 7 * 5 * 3 + 3);
    m.jit = 0.08;
    for (const o of list) {
      const r = o.r, h = o.h;
      m.seed = pick(o.seed, 1);
      m.at(Math.sin(o.a) * o.d, 0, Math.cos(o.a) * o.d, o.a, 1);
      m.stack([[r, -2], [0.6 * r, 0.6 * h], [0.2 * r, h]], 7, [colourNumber(color), U.shade(color, 1.08)],
        U.shade(color, 1.15), 0.25);
    }
    m.jit = 0;
    m.at(0, 0, 0);
    return m;
  }

  // The same hills as the 2D sky draws them: n heights round the horizon, each an angle over it.
  function skyline(list, n) {
    n = n || 720;
    const out = new Float32Array(n);
    for (const o of list) {
      const half = Math.atan(o.r / o.d), top = Math.atan(o.h / o.d), seed = o.seed || 0;
      for (let i = 0; i < n; i++) {
        const t = U.wrap((i / n) * TAU - o.a) / half;
        if (t <= -1 || t >= 1) continue;
        const e = top * (1 - t * t) * (0.85 + 0.15 * Math.sin(0.7 * i + seed));
        if (e > out[i]) out[i] = e;
      }
    }
    return out;
  }

  // Where a height in the sky falls on the sky picture: 0 its top, 1 the horizon.
  function skyV(e) { return 1 - Math.sqrt(Math.max(0, e) / (Math.PI / 2)); }

  function rgba(c, a) {
    const v = hexRGB(c);
    return 'rgba(' + v[0] + ',' + v[1] + ',' + v[2] + ',' + a + ')';
  }

  // Values of a smoothed random table of k steps round a circle, at t in 0..1.
  function smoothTable(rnd, k) {
    const T = [];
    for (let i = 0; i < k; i++) T.push(rnd());
    return (t) => {
      const x = (((t % 1) + 1) % 1) * k, i = Math.floor(x), f = x - i, s = f * f * (3 - 2 * f);
      return T[i % k] + (T[(i + 1) % k] - T[i % k]) * s;
    };
  }

  // A sky painted once for the dome: a canvas whose rows map to heights by skyV.
  function sky(o) {
    o = o || NO_OPTIONS;
    const w = pick(o.w, 512), h = pick(o.h, 256), rnd = U.rand(pick(o.seed, 7));
    const top = pick(o.top, 0x1c3a6e), mid = pick(o.mid, 0x5a88c0), horizon = pick(o.horizon, 0xbcd4e6);
    const haze = pick(o.haze, horizon);
    const c = window.document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    const Y = (e) => skyV(e) * h, X = (az) => (((az / TAU) % 1) + 1) % 1 * w;

    const grad = g.createLinearGradient(0, 0, 0, h);
    grad.addColorStop(0, U.hex(top));
    grad.addColorStop(skyV(0.55), U.hex(U.mix(top, mid, 0.55)));
    grad.addColorStop(skyV(0.2), U.hex(mid));
    grad.addColorStop(skyV(0.045), U.hex(horizon));
    grad.addColorStop(1, U.hex(haze));
    g.fillStyle = grad;
    g.fillRect(0, 0, w, h);

    for (let i = 0, n = o.stars | 0; i < n; i++) {
      const r = rnd(), e = 0.12 + r * r * 1.3, x = Math.floor(rnd() * w), y = Math.floor(Y(e));
      const size = rnd() < 0.2 ? 2 : 1;
      g.fillStyle = 'rgba(226,234,255,' + (0.35 + 0.55 * rnd()).toFixed(3) + ')';
      g.fillRect(x, y, size, size);
    }

    const sun = o.sun;
    const barCol = sun && sun.bars ? (sun.bars === true ? horizon : sun.bars) : undefined;
    if (sun) {
      const sx = X(sun.az || 0), sy = Y(sun.el || 0), size = pick(sun.size, 0.1), halo = pick(sun.halo, 0.9);
      const glowCol = pick(sun.glow, pick(sun.col, 0xfff0c0));
      for (const [radius, a] of [[halo * h * 0.9, 0.35], [halo * h * 0.3, 0.55]]) {
        for (const dx of [0, -w, w]) {
          const x = sx + dx;
          if (x + radius < 0 || x - radius > w) continue;
          const rg = g.createRadialGradient(x, sy, 0, x, sy, radius);
          rg.addColorStop(0, rgba(glowCol, a));
          rg.addColorStop(1, rgba(glowCol, 0));
          g.fillStyle = rg;
          g.fillRect(x - radius, sy - radius, radius * 2, radius * 2);
        }
      }
    }

    const cl = o.clouds;
    if (cl && cl.n) {
      const lo = pick(cl.lo, 0.03), hi = pick(cl.hi, 0.7), len = pick(cl.len, 0.5), alpha = parseInt(cl.a || 'd0', 16) / 255;
      const col = pick(cl.col, 0xffffff), litCol = pick(cl.lit, col);
      for (let i = 0; i < cl.n; i++) {
        const r = rnd(), e = lo + (hi - lo) * r * r, az = rnd() * TAU;
        const low = 1 - (e - lo) / Math.max(1e-6, hi - lo);
        const cw = len * w * (0.12 + 0.2 * rnd()) * (0.5 + low), chh = Math.max(2, h * 0.03 * (1.2 - low * 0.6));
        const near = sun ? Math.max(0, Math.cos(az - (sun.az || 0))) : 0;
        const x0 = X(az), y0 = Y(e);
        for (let k = 0; k < 5; k++) {
          const f = (k - 2) / 2, ox = f * cw * 0.4, rx = cw * (0.32 - Math.abs(f) * 0.1), ry = chh * (1 - Math.abs(f) * 0.3);
          const end = sun ? near * Math.max(0, f * Math.sin((sun.az || 0) - az) > 0 ? 1 : 0.4) : 0;
          const shade = U.mix(col, litCol, Math.min(1, end));
          for (const dx of [0, -w, w]) {
            const x = x0 + ox + dx;
            if (x + rx < 0 || x - rx > w) continue;
            g.save();
            g.translate(x, y0);
            g.scale(1, ry / rx);
            const rg = g.createRadialGradient(0, 0, 0, 0, 0, rx);
            rg.addColorStop(0, rgba(shade, alpha));
            rg.addColorStop(1, rgba(shade, 0));
            g.fillStyle = rg;
            g.fillRect(-rx, -rx, rx * 2, rx * 2);
            g.restore();
          }
        }
      }
    }

    if (sun) {
      // The disc row by row, so it is round on the dome.
      const el = sun.el || 0, size = pick(sun.size, 0.1), col = pick(sun.col, 0xfff4d8), low = pick(sun.low, col);
      const y0 = Math.floor(Y(el + size / 2)), y1 = Math.ceil(Y(el - size / 2)), sx = X(sun.az || 0);
      for (let y = y0; y <= y1; y++) {
        const e = (1 - (y + 0.5) / h) ** 2 * (Math.PI / 2), de = e - el;
        if (Math.abs(de) > size / 2) continue;
        const half = (Math.sqrt((size / 2) ** 2 - de * de) / Math.max(0.05, Math.cos(e))) / TAU * w;
        const down = (el + size / 2 - e) / size;
        let fill = U.mix(col, low, down);
        if (barCol !== undefined && down > 0.6 && Math.floor(down * 14) % 2 === 1) fill = barCol;
        g.fillStyle = U.hex(fill);
        for (const dx of [0, -w, w]) g.fillRect(sx - half + dx, y, half * 2, 1);
      }
    }

    for (const rg of o.ridges || []) {
      const rr = U.rand(pick(rg.seed, 1)), rough = pick(rg.rough, 0.5);
      const a = smoothTable(rr, 7), b = smoothTable(rr, 19), cc = smoothTable(rr, 53);
      g.fillStyle = U.hex(rg.col);
      for (let x = 0; x < w; x++) {
        const t = (x + 0.5) / w, n = 0.55 * a(t) + 0.3 * b(t) + 0.15 * cc(t);
        const e = rg.h * (1 - rough + rough * 2 * n), y = Y(Math.max(0, e));
        g.fillRect(x, y, 1, h - y);
      }
    }

    const hz = g.createLinearGradient(0, Y(0.05), 0, h);
    hz.addColorStop(0, rgba(haze, 0));
    hz.addColorStop(1, rgba(haze, parseInt(o.hazeA || 'e0', 16) / 255));
    g.fillStyle = hz;
    g.fillRect(0, Y(0.05), w, h - Y(0.05));

    // Faint specks over all of it, so long fades show no bands.
    const tile = window.document.createElement('canvas');
    tile.width = 64;
    tile.height = 64;
    const tg = tile.getContext('2d'), img = tg.createImageData(64, 64);
    for (let i = 0; i < 64 * 64; i++) {
      const v = rnd() < 0.5 ? 0 : 255;
      img.data[i * 4] = img.data[i * 4 + 1] = img.data[i * 4 + 2] = v;
      img.data[i * 4 + 3] = Math.floor(rnd() * 9);
    }
    tg.putImageData(img, 0, 0);
    for (let y = 0; y < h; y += 64) for (let x = 0; x < w; x += 64) g.drawImage(tile, x, y);
    return c;
  }

  // A jittered net of k × k points, one a cell, round the square.
  function netOf(rnd, k) {
    const P = new Float64Array(k * k * 2);
    for (let j = 0; j < k; j++) {
      for (let i = 0; i < k; i++) {
        P[(j * k + i) * 2] = i + 0.1 + 0.8 * rnd();
        P[(j * k + i) * 2 + 1] = j + 0.1 + 0.8 * rnd();
      }
    }
    return P;
  }

  // How bright a place is on the net's lines: 1 on the line between the two nearest points.
  function netLine(P, k, x, y, thin) {
    const ci = Math.floor(x), cj = Math.floor(y);
    let d1 = 1e9, d2 = 1e9;
    for (let dj = -1; dj <= 1; dj++) {
      for (let di = -1; di <= 1; di++) {
        const i = ci + di, j = cj + dj, wi = ((i % k) + k) % k, wj = ((j % k) + k) % k;
        const px0 = P[(wj * k + wi) * 2] + (i - wi), py = P[(wj * k + wi) * 2 + 1] + (j - wj);
        const d = Math.hypot(px0 - x, py - y);
        if (d < d1) { d2 = d1; d1 = d; } else if (d < d2) d2 = d;
      }
    }
    const e = (d2 - d1) / thin;
    return e >= 1 ? 0 : (1 - e) * (1 - e);
  }

  // The ripple picture for the water sheet, the same at every edge.
  function ripples(n, seed) {
    n = n || 128;
    const rnd = U.rand(pick(seed, 5));
    const A = netOf(rnd, 7), B = netOf(rnd, 5), s4 = [], s8 = [];
    for (let i = 0; i < 16; i++) s4.push(rnd());
    for (let i = 0; i < 64; i++) s8.push(rnd());
    const swell = (T, k, x, y) => {
      const fx = x * k, fy = y * k, i = Math.floor(fx), j = Math.floor(fy), u = fx - i, v = fy - j;
      const su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v), at = (a, b) => T[(b % k) * k + (a % k)];
      const top = at(i, j) + (at(i + 1, j) - at(i, j)) * su, bot = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * su;
      return top + (bot - top) * sv;
    };
    const bytes = new Uint8Array(n * n * 4);
    for (let y = 0; y < n; y++) {
      for (let x = 0; x < n; x++) {
        const u = (x + 0.5) / n, v = (y + 0.5) / n, o = (y * n + x) * 4;
        bytes[o] = Math.round(netLine(A, 7, u * 7, v * 7, 0.2) * 255);
        bytes[o + 1] = Math.round(netLine(B, 5, v * 5, u * 5, 0.16) * 255);
        bytes[o + 2] = Math.round((0.65 * swell(s4, 4, u, v) + 0.35 * swell(s8, 8, u, v)) * 255);
        bytes[o + 3] = 255;
      }
    }
    return { data: [bytes, n, n], repeat: true, mip: true };
  }

  // A soft round spot for 2D: a radial gradient from the colour to nothing, as a sprite.
  function blob(w, h, col) {
    const c = window.document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d'), r = w / 2;
    g.save();
    g.translate(w / 2, h / 2);
    g.scale(1, h / w);
    const rg = g.createRadialGradient(0, 0, 0, 0, 0, r);
    rg.addColorStop(0, rgba(col, 1));
    rg.addColorStop(1, rgba(col, 0));
    g.fillStyle = rg;
    g.fillRect(-r, -r, 2 * r, 2 * r);
    g.restore();
    return { c: c, ax: w / 2, ay: h / 2, ppu: 1 };
  }

  const Kit = {
    palm: palm, pine: pine, tree: tree, TREES: TREES, rock: rock, columns: columns, hut: hut, house: house,
    lighthouse: lighthouse, buoy: buoy, barrel: barrel, crate: crate, woodpile: woodpile, bench: seat, tower: tower,
    lamp: lamp, car: car, strip: strip, shadow: shadow, lay: lay, cast: cast, hills: hills, skyline: skyline,
    dome: domeMesh, skyV: skyV, sky: sky, ripples: ripples, blob: blob,
  };

