//= The grid-world renderer: its drawing core, rayCore, one closure kept whole
  // Takes nothing from the files before.
  // The drawing core of the grid renderer: one self-contained function (it uses nothing from
  // outside itself), so the page and every helper run the same text.
  function rayCore() {
    const little = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
    const FULL_AT = 31 * 256, TINT = 8192, FAR = 1e9;
    const C = {
      w: 0, h: 0, x0: 0, x1: 0, buf: null, depth: null, rowInv: null, tex: [], sky: null, marks: [],
      cm: null, full: null, fogPx: 0, dim: 2.4, minL: 0, maxD: 40, far: 1, q: new Float64Array(16 * 9), qn: 0,
      newSeen: [], thru: [], f: 1, hz: 0, cam: null, mips: new Map(),
    };
    for (let k = 0; k < 6; k++) C.thru.push({ d: 0, j: 0, u: 0, L: 0, t: 0, top: 0, bot: 0 });

    const rgbOf = (p) => (little ? [p & 255, (p >> 8) & 255, (p >> 16) & 255] : [(p >>> 24) & 255, (p >> 16) & 255, (p >> 8) & 255]);
    const fmod = (a, n) => ((a % n) + n) % n;
    const floor = Math.floor;
    const ONE_TEXEL = new Uint8Array(4096).fill(1), NO_LEVELS = [null, null, null, null, null];
    // A cell's tint past the palette's reads beyond the colormap; the shade table's tail answers
    // those reads as the colormap would: a full-bright colour for full-bright indices, 0 else.
    const TAIL = 64 * 256;

    // The frame's numbers, shared by the drawing loops (set by render).
    let H = 0, F = 1, HZ = 0, EYE = 0, SW = 0, OX = 0, BUF = null, DEPTH = null, SHADE = null, HZR = null;
    let levels = [], spanTop = 0, spanBot = 0;
    let ROWINV = null, HORIZON = -1, STEADY = false, CAMX = 0, CAMY = 0, DIM = 0, MINL = 0, RDX = 0, RDY = 0, XO = 0, DC = 0;
    // A light's rows of the colormap (× 256) by its whole part, for lights −1024 .. 1023, when minL
    // is within 0 .. 31: the clamped light's whole part is then the clamped whole part.
    const STEPS = new Int32Array(2048);
    let stepsFor = NaN;

    // The picture is w × h; buf holds its columns ox .. ox + sw − 1 (a helper's strip), sw a row.
    // depth is kept by column (h a column), so a piece of wall at one distance is one fill.
    C.size = function (w, h, buf, ox, sw) {
      C.w = w; C.h = h;
      C.ox = ox || 0;
      C.sw = sw || w;
      C.buf = buf || new Uint32Array(C.sw * h);
      if (!C.depth || C.depth.length !== C.sw * h) C.depth = new Float32Array(C.sw * h);
      if (!C.rowInv || C.rowInv.length !== h) {
        C.rowInv = new Float64Array(h);
        C.rowUp = new Float64Array(h);
        C.skyRow = new Float64Array(h);
      }
    };

    // A 64 × 64 texture's smaller selves: blocks of 2, 4, 8 and 16 texels of one colour.
    function mipsOf(t) {
      let m = C.mips.get(t);
      if (m) return m;
      m = [t.px];
      for (let lv = 1; lv <= 4; lv++) {
        const B = 1 << lv, out = new Uint8Array(4096);
        for (let bu = 0; bu < 64; bu += B) {
          for (let bv = 0; bv < 64; bv += B) {
            let nOwn = 0, nAll = 0;
            const sums = [[0, 0, 0], [0, 0, 0]], ramps = [new Set(), new Set()];
            for (let u = bu; u < bu + B; u++) {
              for (let v = bv; v < bv + B; v++) {
                const i = t.px[u * 64 + v];
                if (!i) continue;
                const own = C.full[i] ? 1 : 0, c = rgbOf(C.cm[FULL_AT + i]);
                nAll++; nOwn += own;
                sums[own][0] += c[0]; sums[own][1] += c[1]; sums[own][2] += c[2];
                ramps[own].add(i >> 4);
              }
            }
            if (!nAll) continue;
            const kind = nOwn * 4 >= B * B || nOwn === nAll ? 1 : 0, n = kind ? nOwn : nAll - nOwn, s = sums[kind];
            const ar = s[0] / n, ag = s[1] / n, ab = s[2] / n;
            let best = 0, bd = Infinity;
            for (const r of ramps[kind]) {
              for (let sh = 0; sh < 16; sh++) {
                const i = r * 16 + sh;
                if (i === 0 || (C.full[i] ? 1 : 0) !== kind) continue;
                const c = rgbOf(C.cm[FULL_AT + i]), d = (c[0] - ar) ** 2 + (c[1] - ag) ** 2 + (c[2] - ab) ** 2;
                if (d < bd) { bd = d; best = i; }
              }
            }
            for (let u = bu; u < bu + B; u++) for (let v = bv; v < bv + B; v++) out[u * 64 + v] = best;
          }
        }
        m.push(out);
      }
      C.mips.set(t, m);
      return m;
    }

    function shadeAt(tint, L, idx) { return C.cm[tint * TINT + L * 256 + idx]; }

    // A slot's texture at each detail level (its pixels, then blocks of 2, 4, 8 and 16), looked
    // up once a frame; the smaller selves are left undefined until one is asked for (farLevel),
    // so they are made the first time the texture is seen far off.
    function levelsOf(t) {
      if (!t) return NO_LEVELS;
      if (t.w !== 64 || t.h !== 64 || !C.cm || C.far <= 0) return [t.px, t.px, t.px, t.px, t.px];
      return [t.px, undefined, undefined, undefined, undefined];
    }

    // Texture slot id's levels, looked up the first time the frame sees the slot; the level a
    // wall, floor or ceiling takes is 0 below 2 texels a pixel, then 1 below 4, 2 below 8, 3
    // below 16, else 4.
    function levelsFor(id) { return (levels[id] = levelsOf(C.tex[id])); }

    function farLevel(id, lv) {
      const at = levels[id], m = mipsOf(C.tex[id]);
      for (let k = 1; k <= 4; k++) at[k] = m[k];
      return at[lv];
    }

    // The colormap with every full-bright index's colour in every tint and light (so a pixel is one
    // look-up), and the tail past its end. Made again when the palette changes.
    function shadeTable() {
      const cm = C.cm, full = C.full;
      if (C.shade && C.shadeOf === cm && C.shadeFull === full) return C.shade;
      const n = cm.length, s = new Uint32Array(n + TAIL);
      s.set(cm);
      for (let idx = 0; idx < 256; idx++) {
        if (!full[idx]) continue;
        const c = cm[FULL_AT + idx];
        for (let k = idx; k < n + TAIL; k += 256) s[k] = c;
      }
      C.shade = s; C.shadeOf = cm; C.shadeFull = full;
      return s;
    }

    // Whether column u of a 64 × 64 texture holds only index 0 (remembered for the frame).
    const emptyCols = new Map();
    function emptyColumn(px, u) {
      let cols = emptyCols.get(px);
      if (!cols) emptyCols.set(px, cols = new Uint8Array(64));
      if (!(u >= 0 && u < 64 && px.length >= 4096)) return false;
      if (!cols[u]) {
        cols[u] = 1;
        for (let v = u * 64; v < u * 64 + 64; v++) if (px[v] !== 0) { cols[u] = 2; break; }
      }
      return cols[u] === 1;
    }

    function lightSteps(minL) {
      if (stepsFor === minL || !(minL >= 0 && minL <= 31)) return;
      const m = minL | 0;
      for (let i = -1024; i < 1024; i++) STEPS[i + 1024] = (i >= 31 ? 31 : i <= m ? m : i) * 256;
      stepsFor = minL;
    }

    // One cell's floor or ceiling in the column, rows r0 .. r1 − 1, a row's distance k times its
    // rowInv. The distance runs one way between the span's ends (the row at the horizon, where
    // rowInv is fixed, left out), and the light and the texel position with it. When the ends'
    // lights are within the steps' range and the far end's position is not negative (the
    // camera's is not, STEADY), no row's is: the positions' low bits and the light's steps then
    // give the texel and its shade.
    function flat(r0, r1, k, Lc, tx, px) {
      var sw = SW, rowInv = ROWINV, dim = DIM, camx = CAMX, camy = CAMY, rdx = RDX, rdy = RDY;
      var buf = BUF, depth = DEPTH, shade = SHADE, dc = DC, row = r0, at = r0 * sw + XO, dist, lv, u, v;
      if (r1 - r0 > 2 && STEADY && !(HORIZON >= r0 && HORIZON < r1)) {
        var da = k * rowInv[r0], db = k * rowInv[r1 - 1], near = da < db ? da : db, far = da < db ? db : da;
        if (near >= 0 && Lc - far * dim > -1024 && Lc - near * dim < 1024 &&
          (rdx >= 0 || (camx + rdx * far) * 64 >= 0) && (rdy >= 0 || (camy + rdy * far) * 64 >= 0)) {
          // Scaling by a power of two is exact, so (camx + rdx × dist) × 4096 is camx × 4096 +
          // rdx × 4096 × dist to the bit, and its bits 6..11 are the texel column's.
          var steps = STEPS, cu = camx * 4096, ru = rdx * 4096, cv = camy * 64, rv = rdy * 64;
          for (; row < r1; row++, at += sw) {
            dist = k * rowInv[row];
            buf[at] = shade[tx + steps[((Lc - dist * dim) | 0) + 1024] + px[((cu + ru * dist) & 4032) | ((cv + rv * dist) & 63)]];
            depth[dc + row] = dist;
          }
          return;
        }
      }
      var minL = MINL;
      for (; row < r1; row++, at += sw) {
        dist = k * rowInv[row];
        lv = Lc - dist * dim;
        u = (camx + rdx * dist) * 64;
        v = (camy + rdy * dist) * 64;
        buf[at] = shade[tx + ((lv > 31 ? 31 : lv < minL ? minL : lv) | 0) * 256 +
          px[(((u >= 0 ? u : floor(u)) & 63) << 6) | ((v >= 0 ? v : floor(v)) & 63)]];
        depth[dc + row] = dist;
      }
    }

    // The row a screen height b falls on, ⌈b − ½⌉, within 0 .. h.
    function R(b) {
      const t = b - 0.5;
      if (t > 0) {
        if (t >= H) return H;
        const c = t | 0;
        return c < t ? c + 1 : c;
      }
      return t <= 0 ? 0 : t;
    }

    // A piece of wall in column x between heights zBot and zTop at distance d, rows in [top, bot);
    // the rows it covers are left in spanTop .. spanBot. A clear piece skips its index-0 texels.
    function wallPiece(x, d, zBot, zTop, top, bot, px, u, L, tint, clear) {
      var f = F, hz = HZ, eye = EYE, sw = SW;
      var r0 = Math.max(R(hz - (zTop - eye) * f / d), top), r1 = Math.min(R(hz - (zBot - eye) * f / d), bot);
      spanTop = r0;
      spanBot = r1;
      if (!px || !(r1 > r0)) return;
      var buf = BUF, depth = DEPTH, shade = SHADE, rowUp = HZR, col = u * 64, dc = (x - OX) * H;
      var lit = (tint < C.tints ? tint : C.tints) * TINT + L * 256, row = r0, at = r0 * sw + x - OX, v, idx;
      // The texel position grows down the column (d ≥ 0, f > 0): when it is not negative at the
      // first row it is nowhere, and its low bits are its floor's.
      var up = d >= 0 && f > 0 && -(eye + rowUp[r0] * d / f) * 64 + 65536 >= 0;
      if (clear) {
        for (; row < r1; row++, at += sw) {
          v = -(eye + rowUp[row] * d / f) * 64 + 65536;
          idx = px[col + ((up || v >= 0 ? v : floor(v)) & 63)];
          if (idx === 0) continue;
          buf[at] = shade[lit + idx];
          depth[dc + row] = d;
        }
        return;
      }
      if (up) {
        // −(eye + rowUp × d / f) × 64 + 65536 to the bit, with the exact scalings by 64 moved in.
        var eye64 = eye * 64, d64 = d * 64;
        for (; row < r1; row++, at += sw) buf[at] = shade[lit + px[col + ((65536 - (eye64 + rowUp[row] * d64 / f)) & 63)]];
      } else {
        for (; row < r1; row++, at += sw) {
          v = -(eye + rowUp[row] * d / f) * 64 + 65536;
          buf[at] = shade[lit + px[col + ((v >= 0 ? v : floor(v)) & 63)]];
        }
      }
      depth.fill(d, dc + r0, dc + r1);
    }

    C.render = function (m, cam, x0, x1) {
      const w = C.w, h = C.h, T = Math.tan(cam.fov / 2), f = (w / 2) / T, hz = h / 2 + (cam.pitch || 0) * h;
      const eye = cam.z, dim = C.dim, minL = C.minL, maxD = C.maxD, far = C.far;
      C.f = f; C.hz = hz; C.cam = cam; C.newSeen.length = 0;
      const rowInv = C.rowInv, rowUp = C.rowUp, camx = cam.x, camy = cam.y;
      HORIZON = -1;
      for (let r = 0; r < h; r++) {
        const k = r + 0.5 - hz;
        if (Math.abs(k) < 0.001) HORIZON = r;
        rowInv[r] = Math.abs(k) < 0.001 ? 1000 : 1 / k;
        rowUp[r] = hz - (r + 0.5);
      }
      const S = C.sky, skyRow = C.skyRow;
      if (S) {
        for (let r = 0; r < h; r++) {
          skyRow[r] = Math.max(0, Math.min(S.h - 1, Math.floor(S.h - 1 + (r + 0.5 - hz) * S.h / (0.62 * h))));
        }
      }
      const sw = C.sw, ox = C.ox, buf = C.buf, depth = C.depth, cm = C.cm, fogPx = C.fogPx, shade = shadeTable();
      H = h; F = f; HZ = hz; EYE = eye; SW = sw; OX = ox; BUF = buf; DEPTH = depth; SHADE = shade; HZR = rowUp;
      ROWINV = rowInv; CAMX = camx; CAMY = camy; DIM = dim; MINL = minL; lightSteps(minL);
      STEADY = stepsFor === minL && dim >= 0 && camx >= 0 && camy >= 0;
      levels = [];
      emptyCols.clear();
      const tints = C.tints = Math.ceil(cm.length / TINT), marks = C.marks, newSeen = C.newSeen, thru = C.thru;
      const mw = m.w, mh = m.h, seen = m.seen, solid = m.solid, mask = m.mask, floorZ = m.floor, ceilZ = m.ceil;
      const light = m.light, dyn = m.dyn, tintOf = m.tint, dtint = m.dtint, fdec = m.fdec, wdec = m.wdec;
      const ftex = m.ftex, ctex = m.ctex, wtex = m.wtex, stex = m.stex, utex = m.utex;
      const dx = Math.cos(cam.a), dy = Math.sin(cam.a), plx = -dy * T, ply = dx * T;
      const mx0 = Math.floor(camx), my0 = Math.floor(camy);
      const inside0 = !(mx0 < 0 || my0 < 0 || mx0 >= mw || my0 >= mh);
      const westX = camx - mx0, eastX = mx0 + 1 - camx, northY = camy - my0, southY = my0 + 1 - camy;
      x0 = x0 === undefined ? ox : x0;
      x1 = x1 === undefined ? ox + sw - 1 : x1;
      // The walk's numbers are var: QuickJS-ng keeps var locals in plain slots, where a let or
      // const inside the loops is reset and checked on every pass.
      var x, camX, rdx, rdy, xo, dc, mx, my, ddx, ddy, sx, sy, sdx, sdy, top, bot, d0, nThru, skyAt, n, i, j;
      var fz, fd, fr, cz, cd, cr, xSide, d1, cF, cC, nF, nC, Lc, tint, tx, lv, tpp, k, e0, e1, r0, r1, mk, px;
      var face, along, a, u, L, row, at, spx, s, t, zb, zt;
      for (x = x0; x <= x1; x++) {
        camX = 2 * (x + 0.5) / w - 1;
        rdx = dx + plx * camX;
        rdy = dy + ply * camX;
        xo = x - ox;
        dc = xo * h;
        RDX = rdx; RDY = rdy; XO = xo; DC = dc;
        mx = mx0;
        my = my0;
        ddx = rdx ? Math.abs(1 / rdx) : 1e30;
        ddy = rdy ? Math.abs(1 / rdy) : 1e30;
        sx = rdx < 0 ? -1 : 1;
        sy = rdy < 0 ? -1 : 1;
        sdx = (rdx < 0 ? westX : eastX) * ddx;
        sdy = (rdy < 0 ? northY : southY) * ddy;
        top = 0; bot = h; d0 = 0; nThru = 0; skyAt = -1;
        // The rows of the last floor and ceiling edge found (their height and distance): the
        // next cell's near edge is the same when its height is.
        fz = NaN; fd = -1; fr = 0; cz = NaN; cd = -1; cr = 0;
        for (n = inside0 ? 0 : 128; n < 128 && top < bot; n++) {
          i = my * mw + mx;
          if (!seen[i]) { seen[i] = 1; newSeen.push(i); }
          xSide = sdx < sdy;
          d1 = xSide ? sdx : sdy;
          if (d1 > maxD) d1 = maxD;
          cF = floorZ[i]; cC = ceilZ[i]; Lc = light[i] + dyn[i]; tint = dtint[i] || tintOf[i];
          tx = (tint < tints ? tint : tints) * TINT;
          lv = -1;
          if (eye > cF) {
            k = (eye - cF) * f;
            e1 = R(hz + k / d1);
            r0 = e1 < top ? top : e1;
            r1 = bot;
            if (d0 > 0) {
              e0 = fz === cF && fd === d0 ? fr : R(hz + k / d0);
              r1 = e0 > bot ? bot : e0;
            }
            fz = cF; fd = d1; fr = e1;
            if (r1 > r0) {
              mk = fdec[i] ? marks[fdec[i]] : null;
              if (mk) px = mk.px;
              else {
                tpp = (d0 + d1) / 2 * 1.5 * 64 / f * far;
                lv = tpp < 2 ? 0 : tpp < 4 ? 1 : tpp < 8 ? 2 : tpp < 16 ? 3 : 4;
                px = (levels[ftex[i]] || levelsFor(ftex[i]))[lv];
                if (px === undefined) px = farLevel(ftex[i], lv);
              }
              flat(r0, r1, k, Lc, tx, px || ONE_TEXEL);
              bot = r0;
            }
          }
          if (eye < cC) {
            k = (cC - eye) * f;
            e1 = R(hz - k / d1);
            r1 = e1 > bot ? bot : e1;
            r0 = top;
            if (d0 > 0) {
              e0 = cz === cC && cd === d0 ? cr : R(hz - k / d0);
              r0 = e0 < top ? top : e0;
            }
            cz = cC; cd = d1; cr = e1;
            if (r1 > r0) {
              if (ctex[i] === 255 && S) {
                if (skyAt < 0) skyAt = Math.min(S.w - 1, Math.floor(fmod((cam.a + Math.atan(camX * T)) / (2 * Math.PI), 1) * S.w)) * S.h;
                spx = S.px;
                for (row = r0, at = r0 * sw + xo; row < r1; row++, at += sw) buf[at] = cm[FULL_AT + spx[skyAt + skyRow[row]]];
                depth.fill(FAR, dc + r0, dc + r1);
              } else {
                if (lv < 0) {
                  tpp = (d0 + d1) / 2 * 1.5 * 64 / f * far;
                  lv = tpp < 2 ? 0 : tpp < 4 ? 1 : tpp < 8 ? 2 : tpp < 16 ? 3 : 4;
                }
                px = (levels[ctex[i]] || levelsFor(ctex[i]))[lv];
                if (px === undefined) px = farLevel(ctex[i], lv);
                flat(r0, r1, -k, Lc, tx, px || ONE_TEXEL);
              }
              top = r1;
            }
          }
          if (d1 >= maxD) break;
          if (xSide) { sdx += ddx; mx += sx; } else { sdy += ddy; my += sy; }
          if (mx < 0 || my < 0 || mx >= mw || my >= mh) break;
          j = my * mw + mx;
          nF = floorZ[j];
          nC = ceilZ[j];
          if (!solid[j] && !mask[j] && !(nF > cF) && !(nC < cC)) { d0 = d1; continue; }
          // The face met, numbered as the cell's own (0 west, 1 east, 2 north, 3 south); the
          // texture runs mirrored on the faces seen from +x and from −y.
          face = xSide ? (sx > 0 ? 0 : 1) : (sy > 0 ? 2 : 3);
          along = xSide ? camy + d1 * rdy : camx + d1 * rdx;
          a = along - floor(along);
          if (face === 1 || face === 2) a = 1 - a;
          u = Math.min(63, floor(a * 64));
          // A face's light is clamped like a floor's: the colormap has levels 0 .. 31.
          L = Lc - (xSide ? 0 : 2);
          L = L < 0 ? 0 : L > 31 ? 31 : L;
          tpp = d1 * 64 / f * far;
          lv = tpp < 2 ? 0 : tpp < 4 ? 1 : tpp < 8 ? 2 : tpp < 16 ? 3 : 4;
          if (solid[j]) {
            if (!seen[j]) { seen[j] = 1; newSeen.push(j); }
            mk = wdec[j * 4 + face] ? marks[wdec[j * 4 + face]] : null;
            if (mk) px = mk.px;
            else {
              px = (levels[wtex[j]] || levelsFor(wtex[j]))[lv];
              if (px === undefined) px = farLevel(wtex[j], lv);
            }
            wallPiece(x, d1, cF, cC, top, bot, px || ONE_TEXEL, u, L, tint, false);
            if (spanBot > spanTop) {
              if (spanTop <= top) top = spanBot;
              if (spanBot >= bot) bot = spanTop;
            }
            break;
          }
          if (mask[j] && nThru < 6) {
            s = thru[nThru++];
            s.d = d1; s.j = j; s.u = u; s.L = L; s.t = tint; s.top = top; s.bot = bot;
          }
          if (nF > cF) {
            px = (levels[stex[j]] || levelsFor(stex[j]))[lv];
            if (px === undefined) px = farLevel(stex[j], lv);
            wallPiece(x, d1, cF, nF, top, bot, px || ONE_TEXEL, u, L, tint, false);
            bot = Math.min(bot, spanTop);
          }
          if (nC < cC) {
            px = (levels[utex[j]] || levelsFor(utex[j]))[lv];
            if (px === undefined) px = farLevel(utex[j], lv);
            wallPiece(x, d1, nC, cC, top, bot, px || ONE_TEXEL, u, L, tint, false);
            top = Math.max(top, spanBot);
          }
          d0 = d1;
        }
        if (bot > top) {
          for (row = top, at = top * sw + xo; row < bot; row++, at += sw) buf[at] = fogPx;
          depth.fill(FAR, dc + top, dc + bot);
        }
        for (n = nThru - 1; n >= 0; n--) {
          s = thru[n];
          t = C.tex[mask[s.j]];
          if (!t || (t.px && emptyColumn(t.px, s.u))) continue;
          zb = floorZ[s.j];
          zt = Math.min(ceilZ[s.j], zb + 1);
          wallPiece(x, s.d, zb, zt, s.top, s.bot, t.px, s.u, s.L, s.t, true);
        }
      }
      return newSeen;
    };

    // The queue: nine numbers an entry. A speck: −1, x, y, z, idx, size, full; a sprite: its
    // texture id, x, y, z, light, full, flip, scale, its remap's id or 0.
    C.flush = function (m, sprites, remaps) {
      const q = C.q, n = C.qn, cam = C.cam, f = C.f, hz = C.hz, w = C.w, h = C.h, sw = C.sw, ox = C.ox, ex = ox + sw;
      if (!cam) { C.qn = 0; return; }
      const ca = Math.cos(cam.a), sa = Math.sin(cam.a), T = Math.tan(cam.fov / 2);
      const dOf = (e) => (q[e * 9 + 1] - cam.x) * ca + (q[e * 9 + 2] - cam.y) * sa;
      const order = [];
      for (let e = 0; e < n; e++) {
        const d = dOf(e);
        let k = order.length;
        order.push(e);
        while (k > 0 && dOf(order[k - 1]) < d) { order[k] = order[k - 1]; k--; }
        order[k] = e;
      }
      for (const e of order) {
        const o = e * 9, d = dOf(e), rx = q[o + 1] - cam.x, ry = q[o + 2] - cam.y;
        const side = -rx * sa + ry * ca, sxp = w / 2 + side / (d * T) * (w / 2);
        const cx = Math.floor(q[o + 1]), cy = Math.floor(q[o + 2]);
        const cell = m && cx >= 0 && cy >= 0 && cx < m.w && cy < m.h ? cy * m.w + cx : -1;
        const tint = cell >= 0 ? m.dtint[cell] || m.tint[cell] : 0;
        if (q[o] < 0) {
          if (d < 0.3 || d > 24) continue;
          const size = Math.min(Math.max(2, Math.round(h / 45)), Math.max(1, Math.floor(q[o + 5] * f / d)));
          const L = q[o + 6] ? 31 : Math.max(C.minL, Math.min(31, 24 - d * C.dim)) | 0;
          const idx = q[o + 4], pix = C.full[idx] || q[o + 6] ? shadeAt(0, 31, idx) : shadeAt(tint, L, idx);
          const cy = hz - (q[o + 3] - cam.z) * f / d, X0 = Math.round(sxp - size / 2), Y0 = Math.round(cy - size / 2);
          for (let y = Math.max(0, Y0); y < Math.min(h, Y0 + size); y++) {
            for (let x = Math.max(ox, X0); x < Math.min(ex, X0 + size); x++) {
              const at = (x - ox) * h + y;
              if (C.depth[at] > d) { C.buf[y * sw + x - ox] = pix; C.depth[at] = d; }
            }
          }
          continue;
        }
        if (d < 0.15 || d > C.maxD) continue;
        const s = sprites[q[o]];
        if (!s) continue;
        const k = f / d / (s.ppu || 32) * q[o + 7], rm = q[o + 8] ? remaps[q[o + 8]] : null;
        const L = Math.max(C.minL, Math.min(31, q[o + 4] - d * C.dim)) | 0, full = q[o + 5], flip = q[o + 6];
        const footY = hz - (q[o + 3] - cam.z) * f / d, left = sxp - s.ax * k, topY = footY - s.ay * k;
        const X0 = Math.max(ox, Math.ceil(left - 0.5)), X1 = Math.min(ex, Math.ceil(left + s.w * k - 0.5));
        const Y0 = Math.max(0, Math.ceil(topY - 0.5)), Y1 = Math.min(h, Math.ceil(topY + s.h * k - 0.5));
        for (let x = X0; x < X1; x++) {
          let su = Math.floor((x + 0.5 - left) / k);
          if (su < 0 || su >= s.w) continue;
          if (flip) su = s.w - 1 - su;
          for (let y = Y0; y < Y1; y++) {
            if (C.depth[(x - ox) * h + y] <= d) continue;
            const sv = Math.floor((y + 0.5 - topY) / k);
            if (sv < 0 || sv >= s.h) continue;
            let idx = s.px[su * s.h + sv];
            if (!idx) continue;
            if (rm) idx = rm.px[idx];
            C.buf[y * sw + x - ox] = full || C.full[idx] ? shadeAt(0, 31, idx) : shadeAt(tint, L, idx);
          }
        }
      }
      C.qn = 0;
    };
    return C;
  }

