//= Letters: the 5 x 7 font, its sheet, and the writing list of quads laid on the picture
  // Takes from the files before: colourNumber, U (01_start.js); STRIDE (03_meshes.js).
  // ---------------------------------------------------------------------------------------------
  // Letters: a 5 x 7 font in whole pixels, and the list of quads written on the picture.

  const GLYPHS = {};
  const GLYPH_ROWS = [
    ['0', 14, 17, 19, 21, 25, 17, 14], ['1', 4, 12, 4, 4, 4, 4, 14], ['2', 14, 17, 1, 2, 4, 8, 31],
    ['3', 31, 2, 4, 2, 1, 17, 14], ['4', 2, 6, 10, 18, 31, 2, 2], ['5', 31, 16, 30, 1, 1, 17, 14],
    ['6', 6, 8, 16, 30, 17, 17, 14], ['7', 31, 1, 2, 4, 8, 8, 8], ['8', 14, 17, 17, 14, 17, 17, 14],
    ['9', 14, 17, 17, 15, 1, 2, 12], ['A', 14, 17, 17, 31, 17, 17, 17], ['B', 30, 17, 17, 30, 17, 17, 30],
    ['C', 14, 17, 16, 16, 16, 17, 14], ['D', 28, 18, 17, 17, 17, 18, 28], ['E', 31, 16, 16, 30, 16, 16, 31],
    ['F', 31, 16, 16, 30, 16, 16, 16], ['G', 14, 17, 16, 23, 17, 17, 15], ['H', 17, 17, 17, 31, 17, 17, 17],
    ['I', 14, 4, 4, 4, 4, 4, 14], ['J', 7, 2, 2, 2, 2, 18, 12], ['K', 17, 18, 20, 24, 20, 18, 17],
    ['L', 16, 16, 16, 16, 16, 16, 31], ['M', 17, 27, 21, 21, 17, 17, 17], ['N', 17, 17, 25, 21, 19, 17, 17],
    ['O', 14, 17, 17, 17, 17, 17, 14], ['P', 30, 17, 17, 30, 16, 16, 16], ['Q', 14, 17, 17, 17, 21, 18, 13],
    ['R', 30, 17, 17, 30, 20, 18, 17], ['S', 15, 16, 16, 14, 1, 1, 30], ['T', 31, 4, 4, 4, 4, 4, 4],
    ['U', 17, 17, 17, 17, 17, 17, 14], ['V', 17, 17, 17, 17, 17, 10, 4], ['W', 17, 17, 17, 21, 21, 21, 10],
    ['X', 17, 17, 10, 4, 10, 17, 17], ['Y', 17, 17, 10, 4, 4, 4, 4], ['Z', 31, 1, 2, 4, 8, 16, 31],
    ['.', 0, 0, 0, 0, 0, 12, 12], [',', 0, 0, 0, 0, 12, 4, 8], [':', 0, 12, 12, 0, 12, 12, 0],
    [';', 0, 12, 12, 0, 12, 4, 8], ['!', 4, 4, 4, 4, 4, 0, 4], ['?', 14, 17, 1, 2, 4, 0, 4],
    ['-', 0, 0, 0, 14, 0, 0, 0], ['+', 0, 4, 4, 31, 4, 4, 0], ['/', 1, 1, 2, 4, 8, 16, 16],
    ['(', 2, 4, 8, 8, 8, 4, 2], [')', 8, 4, 2, 2, 2, 4, 8], ["'", 4, 4, 8, 0, 0, 0, 0],
    ['"', 10, 10, 0, 0, 0, 0, 0], ['%', 25, 25, 2, 4, 8, 19, 19], ['=', 0, 0, 31, 0, 31, 0, 0],
    ['<', 2, 4, 8, 16, 8, 4, 2], ['>', 8, 4, 2, 1, 2, 4, 8], ['_', 0, 0, 0, 0, 0, 0, 31],
    ['*', 0, 4, 21, 14, 21, 4, 0], ['#', 10, 10, 31, 10, 31, 10, 10], ['&', 12, 18, 20, 8, 21, 18, 13],
    ['[', 14, 8, 8, 8, 8, 8, 14], [']', 14, 2, 2, 2, 2, 2, 14],
    ['\x10', 0, 17, 10, 4, 10, 17, 0], ['\x11', 0, 14, 17, 17, 17, 14, 0], ['\x12', 0, 31, 17, 17, 17, 31, 0],
    ['\x13', 0, 4, 4, 10, 10, 31, 0], ['\x14', 2, 6, 14, 30, 14, 6, 2], ['\x15', 8, 12, 14, 15, 14, 12, 8],
    ['\x16', 0, 10, 31, 31, 14, 4, 0], ['\x17', 4, 4, 31, 14, 10, 17, 0], ['\x18', 0, 0, 0, 4, 0, 0, 0],
    ['\x19', 4, 14, 31, 4, 4, 4, 0], ['\x1a', 0, 4, 4, 4, 31, 14, 4], ['\x1b', 0, 14, 14, 14, 14, 14, 0],
    ['\x1c', 0, 14, 10, 10, 10, 14, 0],
  ];
  for (const g of GLYPH_ROWS) GLYPHS[g[0]] = g.slice(1);

  const SPECIAL = {
    '\u2715': 16, '\u25CB': 17, '\u25A1': 18, '\u25B3': 19, '\u25C0': 20, '\u25B6': 21,
    '\u2665': 22, '\u2605': 23, '\u00B7': 24, '\u2191': 25, '\u2193': 26, '\u00D7': 16,
  };

  // Sheet pixels: letters in cells of 6 x 8, 42 a row; the shapes below them.
  const SHEET_W = 256, SHEET_H = 128, CELL_W = 6, CELL_H = 8, CELLS_A_ROW = 42;
  const BLOCK = [2, 42, 6, 46];
  const DISC = [12, 40, 28, 56];
  const ARROW = [32, 40, 48, 56];

  class Letters {
    constructor() {
      this.rows = [];
      this.GI = new Int16Array(256).fill(-1);
      this.GX = new Uint8Array(GLYPH_ROWS.length);
      this.GW = new Uint8Array(GLYPH_ROWS.length);
      this.drawn = null; // the sheet's pixels (pixels)
      // A letter's columns run from its rows' leftmost inked column to their rightmost: column c is
      // bit 16 >> c, so of the rows' bits together the highest gives the first, the lowest the last.
      for (let i = 0; i < GLYPH_ROWS.length; i++) {
        const rows = GLYPH_ROWS[i].slice(1);
        this.rows.push(rows);
        this.GI[GLYPH_ROWS[i][0].charCodeAt(0)] = i;
        let bits = 0;
        for (let y = 0; y < rows.length; y++) bits |= rows[y] & 31;
        if (bits === 0) { this.GX[i] = 0; this.GW[i] = 3; continue; }
        const lo = Math.clz32(bits) - 27, hi = Math.clz32(bits & -bits) - 27;
        this.GX[i] = lo;
        this.GW[i] = hi - lo + 1;
      }
    }

    code(s, i) {
      const ch = s.charAt(i);
      const c = s.charCodeAt(i);
      if (c > 255 || ch === '\u00B7' || ch === '\u00D7') {
        const sp = SPECIAL[ch];
        return sp === undefined ? 63 : sp;
      }
      if (c >= 97 && c <= 122) return c - 32;
      return c;
    }

    // The sheet cell of character i of s, or -1.
    cell(s, i) {
      const c = this.code(s, i);
      return c < 256 ? this.GI[c] : -1;
    }

    width(s, k) {
      k = k === undefined ? 1 : k;
      s = String(s);
      let w = 0;
      for (let i = 0; i < s.length; i++) {
        const g = this.cell(s, i);
        w += g < 0 || s.charCodeAt(i) === 32 ? 4 * k : (this.GW[g] + 1) * k;
      }
      return Math.max(0, w - k);
    }

    // The sheet as RGBA bytes: white letters and shapes on transparent. Drawn once for every UI
    // (they share the letters); each caller gets its own copy.
    pixels() {
      if (!this.drawn) this.drawn = this.drawSheet();
      return this.drawn.slice();
    }

    drawSheet() {
      const px = new Uint8Array(SHEET_W * SHEET_H * 4);
      // A pixel wholly in has every byte 255: one word of all ones, whatever the bytes' order.
      const words = new Uint32Array(px.buffer);
      // A letter's pixels and the block's are wholly in. A row of a letter is one of 32 patterns
      // of five pixels (column c is bit 16 >> c), each copied in whole from a row of its own.
      const patterns = new Uint32Array(32 * 5);
      const patternRows = [];
      for (let r = 0; r < 32; r++) {
        for (let c = 0; c < 5; c++) if (r & (16 >> c)) patterns[r * 5 + c] = 0xffffffff;
        patternRows.push(patterns.subarray(r * 5, r * 5 + 5));
      }
      const letters = this.rows;
      for (let g = 0; g < letters.length; g++) {
        const x0 = (g % CELLS_A_ROW) * CELL_W, y0 = Math.floor(g / CELLS_A_ROW) * CELL_H;
        const rows = letters[g];
        for (let y = 0; y < rows.length; y++) {
          const r = rows[y] & 31;
          if (r !== 0) words.set(patternRows[r], (y0 + y) * SHEET_W + x0);
        }
      }
      for (let y = 40; y < 48; y++) words.fill(0xffffffff, y * SHEET_W, y * SHEET_W + 8);
      // Shapes drawn with 4 x 4 samples a pixel for smooth edges: each row of samples gives its
      // runs of samples inside (count). Along a row of pixels the samples in change only in the
      // pixels that hold a run's end, so a row's ends are sorted and walked: each pixel holding one
      // is counted alone, and the pixels between two such are all in, all out or in by whole rows
      // of samples alike, written in one step. A shape the same upside down about its rows'
      // middle (mirrored) has its top half's rows written again below it.
      // A pixel with `hit` samples in, white at the alpha those give, as the word that holds its
      // four bytes in this machine's byte order: each shape pixel is written once, in one step.
      const littleEnd = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
      const wordOfHits = new Uint32Array(17);
      for (let hit = 1; hit <= 16; hit++) {
        const alpha = Math.round((hit / 16) * 255);
        wordOfHits[hit] = littleEnd ? ((alpha << 24) | 0xffffff) >>> 0 : (0xffffff00 | alpha) >>> 0;
      }
      // A row's ends, each its sample times 4 plus 2 where a row of samples comes in there or 0
      // where one goes out (a run ended before it): sorted natively, the slots left over held last.
      const ends = new Int32Array(32);
      let endCount = 0;
      const count = (a, b, sign) => {
        if (a > b) return;
        ends[endCount++] = 4 * a + 1 + sign;
        ends[endCount++] = 4 * (b + 1) + 1 - sign;
      };
      const cover = (x0, y0, x1, y1, rowRuns, mirrored) => {
        const rowsEnd = mirrored ? y0 + ((y1 - y0) >> 1) : y1;
        for (let y = y0; y < rowsEnd; y++) {
          endCount = 0;
          for (let sy = 0; sy < 4; sy++) rowRuns(y + (sy + 0.5) / 4, count);
          ends.fill(0x7fffffff, endCount);
          ends.sort();
          const below = y0 + y1 - 1 - y;
          let rows = 0; // the rows of samples in across the pixels up to the next end's
          for (let e = 0, x = x0; e < endCount;) {
            const p = ends[e] >> 4;
            if (rows !== 0 && p > x) {
              words.fill(wordOfHits[4 * rows], y * SHEET_W + x, y * SHEET_W + p);
              if (mirrored) words.fill(wordOfHits[4 * rows], below * SHEET_W + x, below * SHEET_W + p);
            }
            // (a row of samples coming in at sample s has 4p + 4 - s of pixel p's in)
            let hit = 4 * rows;
            for (; e < endCount && ends[e] >> 4 === p; e++) {
              const sign = (ends[e] & 3) - 1;
              hit += sign * (4 * p + 4 - (ends[e] >> 2));
              rows += sign;
            }
            if (hit !== 0 && p < x1) {
              words[y * SHEET_W + p] = wordOfHits[hit];
              if (mirrored) words[below * SHEET_W + p] = wordOfHits[hit];
            }
            x = p + 1;
          }
        }
      };
      // Discs and rings: a sample is in when its squared distance from the middle lies in
      // [near, far]. Along a row of samples those make one run, less a run nearer than near; each
      // run's ends come from a square root, settled by testing the samples there. The same samples
      // as testing every one (the big two alone are 130,000 tests, made as every page starts).
      const ring = (x0, y0, x1, y1, cx, cy, near, far) => {
        const lo = 4 * x0, hi = 4 * x1 - 1; // sample k sits at (k + 0.5) / 4
        // (in a box about the middle, sample lo + hi - k lies as far from it as sample k: a run
        // ends at the mirror of its start)
        const centred = x0 + x1 === 2 * cx;
        // The samples k in [lo, hi] of a row dy2 = dy * dy from the middle within r2 of it (short
        // of it for the inner edge, `short`), counted with sign.
        const run = (dy2, r2, short, sign) => {
          const reach = Math.sqrt(r2 - dy2);
          let a = Math.ceil(4 * (cx - reach) - 0.5);
          if (a < lo) a = lo;
          let b = hi;
          if (!centred) b = Math.min(hi, Math.floor(4 * (cx + reach) - 0.5));
          let d;
          for (; a > lo; a--) {
            d = (a - 0.5) / 4 - cx;
            d = d * d + dy2;
            if (short ? d >= r2 : d > r2) break;
          }
          for (; a <= (centred ? lo + hi - a : b); a++) {
            d = (a + 0.5) / 4 - cx;
            d = d * d + dy2;
            if (short ? d < r2 : d <= r2) break;
          }
          if (centred) {
            count(a, lo + hi - a, sign);
            return;
          }
          for (; b < hi; b++) {
            d = (b + 1.5) / 4 - cx;
            d = d * d + dy2;
            if (short ? d >= r2 : d > r2) break;
          }
          for (; b >= a; b--) {
            d = (b + 0.5) / 4 - cx;
            d = d * d + dy2;
            if (short ? d < r2 : d <= r2) break;
          }
          count(a, b, sign);
        };
        // (a row dy below the middle has the samples of the row dy above it: dy * dy is the same)
        const mirrored = y0 + y1 === 2 * cy && (y1 - y0) % 2 === 0;
        cover(x0, y0, x1, y1, (sampleY) => {
          const dy2 = (sampleY - cy) * (sampleY - cy);
          if (far - dy2 >= 0) run(dy2, far, false, 1);
          if (near - dy2 > 0) run(dy2, near, true, -1);
        }, mirrored);
      };
      // A polygon: a sample is in when the edges it lies left of, among those crossing its row,
      // are odd in number. Along a row those left of one crossing are a first run of samples, so
      // the samples in lie between the crossings' runs' ends, taken in order.
      const polygon = (x0, y0, x1, y1, points) => {
        const lo = 4 * x0, samples = 4 * (x1 - x0);
        const lefts = [];
        const xs = points.map((p) => p[0]), ys = points.map((p) => p[1]);
        cover(x0, y0, x1, y1, (sampleY) => {
          lefts.length = 0;
          for (let i = 0, j = xs.length - 1; i < xs.length; j = i++) {
            const xi = xs[i], yi = ys[i], xj = xs[j], yj = ys[j];
            if ((yi > sampleY) === (yj > sampleY)) continue;
            const cross = ((xj - xi) * (sampleY - yi)) / (yj - yi) + xi;
            // How many samples lie left of the crossing, settled by testing them as placed.
            let left = Math.ceil(4 * cross - 0.5) - lo;
            if (left < 0) left = 0;
            else if (left > samples) left = samples;
            while (left > 0 && (lo + left - 1 + 0.5) / 4 >= cross) left--;
            while (left < samples && (lo + left + 0.5) / 4 < cross) left++;
            // (put in order as they come: a polygon's few)
            let at = lefts.length;
            for (; at > 0 && lefts[at - 1] > left; at--) lefts[at] = lefts[at - 1];
            lefts[at] = left;
          }
          // Samples before lefts[e] and from lefts[e - 1] on lie left of lefts.length - e crossings.
          for (let e = 0, from = 0; e <= lefts.length; e++) {
            const to = e < lefts.length ? lefts[e] : samples;
            if ((lefts.length - e) % 2 === 1) count(lo + from, lo + to - 1, 1);
            from = to;
          }
        }, false);
      };
      ring(12, 40, 28, 56, 20, 48, 0, 7.5 * 7.5);
      polygon(32, 40, 48, 56, [[32, 55], [40, 41], [48, 55], [40, 51]]);
      ring(0, 64, 64, 128, 32, 96, 0, 31.5 * 31.5);
      ring(64, 64, 128, 128, 96, 96, 27.5 * 27.5, 31.5 * 31.5);
      return px;
    }
  }

  let sharedLetters = null;

  class UI {
    constructor() {
      if (!sharedLetters) sharedLetters = new Letters();
      this.L = sharedLetters;
      this.cap = 512;
      this.q = new Float32Array(this.cap * 16);
      this.n = 0;
      this.w = 320;
      this.h = 180;
      this.base = 0;
      this.dirty = true;
      this.tex = null;
      this.g3 = null;
      this.vu = null;
      this.vf = null;
      this.gb = null;
      this.gbBytes = 0;
      this.tints = new Map();
      this.sheetCanvas = null;
    }

    begin(w, h) {
      this.n = 0;
      this.base = 0;
      if (w) this.w = w;
      if (h) this.h = h;
      this.dirty = true;
      return this;
    }

    hold() { this.base = this.n; return this; }

    rewind() { this.n = this.base; this.dirty = true; return this; }

    end() { this.dirty = true; return this; }

    quad(x0, y0, x1, y1, x2, y2, x3, y3, u0, v0, u1, v1, col, a) {
      if (this.n >= this.cap) {
        const q = new Float32Array(this.cap * 2 * 16);
        q.set(this.q);
        this.q = q;
        this.cap *= 2;
      }
      const q = this.q, i = this.n * 16;
      q[i] = x0; q[i + 1] = y0; q[i + 2] = x1; q[i + 3] = y1;
      q[i + 4] = x2; q[i + 5] = y2; q[i + 6] = x3; q[i + 7] = y3;
      q[i + 8] = u0; q[i + 9] = v0; q[i + 10] = u1; q[i + 11] = v1;
      q[i + 12] = colourNumber(col === undefined ? 0xffffff : col);
      q[i + 13] = a === undefined ? 1 : a;
      q[i + 14] = 0; q[i + 15] = 0;
      this.n++;
      this.dirty = true;
      return this;
    }

    piece(x, y, w, h, p, col, a) {
      return this.quad(x, y, x + w, y, x + w, y + h, x, y + h, p[0], p[1], p[2], p[3], col, a);
    }

    rect(x, y, w, h, col, a) { return this.piece(x, y, w, h, BLOCK, col, a); }

    frame(x, y, w, h, t, col, a) {
      this.rect(x, y, w, t, col, a);
      this.rect(x, y + h - t, w, t, col, a);
      this.rect(x, y + t, t, h - 2 * t, col, a);
      this.rect(x + w - t, y + t, t, h - 2 * t, col, a);
      return this;
    }

    line(x0, y0, x1, y1, t, col, a) {
      let dx = x1 - x0, dy = y1 - y0;
      const l = Math.hypot(dx, dy);
      if (l > 0) { dx /= l; dy /= l; } else { dx = 1; dy = 0; }
      const nx = (-dy * t) / 2, ny = (dx * t) / 2;
      const b = BLOCK;
      return this.quad(x0 - nx, y0 - ny, x1 - nx, y1 - ny, x1 + nx, y1 + ny, x0 + nx, y0 + ny,
        b[0], b[1], b[2], b[3], col, a);
    }

    disc(x, y, r, col, a) { return this.piece(x - r, y - r, 2 * r, 2 * r, DISC, col, a); }

    arrow(x, y, r, turn, col, a) {
      const c = Math.cos(turn || 0), s = Math.sin(turn || 0);
      const X = (dx, dy) => x + dx * c - dy * s, Y = (dx, dy) => y + dx * s + dy * c;
      const p = ARROW;
      return this.quad(X(-r, -r), Y(-r, -r), X(r, -r), Y(r, -r), X(r, r), Y(r, r), X(-r, r), Y(-r, r),
        p[0], p[1], p[2], p[3], col, a);
    }

    width(s, k) { return this.L.width(s, k); }

    text(s, x, y, k, col, a, align, shade) {
      s = String(s);
      k = Math.max(1, Math.round(k || 1));
      const L = this.L;
      x = Math.round(x - L.width(s, k) * (align || 0));
      y = Math.round(y);
      if (shade !== undefined && shade !== null) {
        const o = Math.max(1, Math.floor(k / 2));
        this.glyphs(s, x + o, y + o, k, shade, a);
      }
      return this.glyphs(s, x, y, k, col, a);
    }

    glyphs(s, x, y, k, col, a) {
      const L = this.L;
      for (let i = 0; i < s.length; i++) {
        const g = L.cell(s, i);
        if (g < 0 || s.charCodeAt(i) === 32) { x += 4 * k; continue; }
        const u0 = (g % CELLS_A_ROW) * CELL_W + L.GX[g], v0 = Math.floor(g / CELLS_A_ROW) * CELL_H;
        const w = L.GW[g];
        this.quad(x, y, x + w * k, y, x + w * k, y + 7 * k, x, y + 7 * k, u0, v0, u0 + w, v0 + 7, col, a);
        x += (w + 1) * k;
      }
      return x;
    }

    sheet() {
      if (this.sheetCanvas) return this.sheetCanvas;
      const c = document.createElement('canvas');
      c.width = SHEET_W;
      c.height = SHEET_H;
      const g = c.getContext('2d');
      const img = g.createImageData(SHEET_W, SHEET_H);
      // (as the clamped bytes ImageData holds: from another kind of array each byte is copied alone)
      img.data.set(new Uint8ClampedArray(this.L.pixels().buffer));
      g.putImageData(img, 0, 0);
      this.sheetCanvas = c;
      return c;
    }

    // The sheet's RGBA bytes, white letters and shapes on transparent, and its size: the pixels
    // sheet() puts into its canvas, for a host that hands them on without one.
    sheetPixels() { return { px: this.L.pixels(), width: SHEET_W, height: SHEET_H }; }

    // The list's vertices: six a quad in UI.ORD order, x, y, u, v as floats and the colour bytes.
    build() {
      const need = this.cap * 6 * STRIDE;
      if (!this.vu || this.vu.byteLength < need) {
        const b = new ArrayBuffer(need);
        this.vu = new Uint8Array(b);
        this.vf = new Float32Array(b);
      }
      const q = this.q, vu = this.vu, vf = this.vf, ord = UI.ORD;
      for (let k = 0; k < this.n; k++) {
        const i = k * 16;
        const c = q[i + 12], r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        const al = Math.min(255, Math.max(0, q[i + 13] * 255)) | 0;
        for (let v = 0; v < 6; v++) {
          const corner = ord[v], o = (k * 6 + v) * STRIDE;
          vf[o / 4] = q[i + corner * 2];
          vf[o / 4 + 1] = q[i + corner * 2 + 1];
          vf[o / 4 + 2] = (corner === 0 || corner === 3 ? q[i + 8] : q[i + 10]) / SHEET_W;
          vf[o / 4 + 3] = (corner === 0 || corner === 1 ? q[i + 9] : q[i + 11]) / SHEET_H;
          vu[o + 16] = r; vu[o + 17] = g; vu[o + 18] = b; vu[o + 19] = al;
        }
      }
    }

    show(g3, ctx) {
      if (!this.n) return;
      if (g3 && g3.gl) this.showGL(g3);
      else if (ctx) this.show2D(ctx);
    }

    showGL(g3) {
      const gl = g3.gl;
      if (this.g3 !== g3) {
        this.g3 = g3;
        this.tex = g3.picture(this.sheet(), { rgba: true, nearest: true });
        this.gb = gl.createBuffer();
        this.gbBytes = 0;
        this.dirty = true;
      }
      const P = g3.prog('ui');
      if (!P) return;
      if (g3.vao) g3.vao.bindVertexArrayOES(null);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.gb);
      if (this.dirty) {
        this.build();
        const bytes = this.n * 6 * STRIDE;
        if (this.gbBytes < this.vu.byteLength) {
          gl.bufferData(gl.ARRAY_BUFFER, this.vu.byteLength, gl.DYNAMIC_DRAW);
          this.gbBytes = this.vu.byteLength;
        }
        gl.bufferSubData(gl.ARRAY_BUFFER, 0, this.vu.subarray(0, bytes));
        this.dirty = false;
      }
      const u = g3.use(P);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, STRIDE, 0);
      gl.vertexAttribPointer(1, 2, gl.FLOAT, false, STRIDE, 8);
      gl.vertexAttribPointer(2, 4, gl.UNSIGNED_BYTE, true, STRIDE, 16);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.enableVertexAttribArray(2);
      g3.curBuf = null;
      gl.uniform2f(u.uSize, this.w, this.h);
      gl.uniform1i(u.uTex, 0);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, this.tex);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, g3.canvas.width, g3.canvas.height);
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.disable(gl.SCISSOR_TEST);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      gl.drawArrays(gl.TRIANGLES, 0, this.n * 6);
      gl.disable(gl.BLEND);
      gl.enable(gl.DEPTH_TEST);
      gl.enable(gl.CULL_FACE);
      g3.calls++;
    }

    tinted(col) {
      let t = this.tints.get(col);
      if (t) return t;
      if (this.tints.size > 24) this.tints.clear();
      t = document.createElement('canvas');
      t.width = SHEET_W;
      t.height = SHEET_H;
      const g = t.getContext('2d');
      g.drawImage(this.sheet(), 0, 0);
      g.globalCompositeOperation = 'source-in';
      g.fillStyle = U.hex(col);
      g.fillRect(0, 0, SHEET_W, SHEET_H);
      this.tints.set(col, t);
      return t;
    }

    show2D(ctx) {
      const cw = ctx.canvas ? ctx.canvas.width : this.w, ch = ctx.canvas ? ctx.canvas.height : this.h;
      const q = this.q;
      ctx.save();
      ctx.imageSmoothingEnabled = false;
      ctx.scale(cw / this.w, ch / this.h);
      for (let k = 0; k < this.n; k++) {
        const i = k * 16;
        const col = q[i + 12];
        ctx.globalAlpha = q[i + 13];
        const upright = q[i + 1] === q[i + 3] && q[i] === q[i + 6];
        const block = q[i + 8] === BLOCK[0] && q[i + 9] === BLOCK[1] && q[i + 10] === BLOCK[2] &&
          q[i + 11] === BLOCK[3];
        if (block) {
          ctx.fillStyle = U.hex(col);
          if (upright) {
            ctx.fillRect(q[i], q[i + 1], q[i + 2] - q[i], q[i + 5] - q[i + 1]);
          } else {
            ctx.beginPath();
            ctx.moveTo(q[i], q[i + 1]);
            for (let c = 1; c < 4; c++) ctx.lineTo(q[i + c * 2], q[i + c * 2 + 1]);
            ctx.closePath();
            ctx.fill();
          }
          continue;
        }
        const sw = q[i + 10] - q[i + 8], sh = q[i + 11] - q[i + 9];
        if (upright) {
          ctx.drawImage(this.tinted(col), q[i + 8], q[i + 9], sw, sh,
            q[i], q[i + 1], q[i + 2] - q[i], q[i + 5] - q[i + 1]);
        } else {
          const ang = Math.atan2(q[i + 3] - q[i + 1], q[i + 2] - q[i]);
          const w = Math.hypot(q[i + 2] - q[i], q[i + 3] - q[i + 1]);
          const h = Math.hypot(q[i + 6] - q[i], q[i + 7] - q[i + 1]);
          ctx.save();
          ctx.translate(q[i], q[i + 1]);
          ctx.rotate(ang);
          ctx.drawImage(this.tinted(col), q[i + 8], q[i + 9], sw, sh, 0, 0, w, h);
          ctx.restore();
        }
      }
      ctx.restore();
    }
  }
  UI.ORD = [0, 1, 2, 0, 2, 3];

