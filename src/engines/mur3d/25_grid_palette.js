//= The grid-world renderer: its palette and textures
  // Takes from the files before: byte, colourNumber, mod, px, U (01_start.js).
  // ---------------------------------------------------------------------------------------------
  // The grid-world renderer

  // Grid worlds drawn a pixel at a time: a palette of 16 ramps of 16 shades with colormaps, the
  // world's textures, its map of cells and the marks left on walls and floors.
  const RAMPS = 16, LIGHTS = 32, CMAP_TINT = LIGHTS * 256;

  function expand5(v) { return (v << 3) | (v >> 2); }

  class Palette {
    constructor(ramps, glow) {
      this.rgb = new Uint8Array(768);
      this.full = new Uint8Array(256);
      this.cube = new Int16Array(32768).fill(-1);
      this.tintRGB = [[1, 1, 1]];
      this.cmap = null;
      this.fogPx = 0;
      this.ver = 0;
      this.glowAt = null;
      const own = glow || [];
      for (let r = 0; r < RAMPS; r++) {
        const base = (ramps && ramps[r]) || [128, 128, 128];
        for (let s = 0; s < 16; s++) {
          const i = r * 16 + s, k = 0.08 + s / 15 * 1.22;
          for (let c = 0; c < 3; c++) {
            let v = base[c] * Math.min(k, 1);
            if (k > 1) v += (255 - v) * (k - 1) * 0.85;
            this.rgb[i * 3 + c] = byte(v);
          }
          this.full[i] = own.indexOf(r) >= 0 ? 1 : 0;
        }
      }
      this.maps(0x000000, 0);
    }

    color(i) {
      return (this.rgb[i * 3] << 16) | (this.rgb[i * 3 + 1] << 8) | this.rgb[i * 3 + 2];
    }

    // The answer is cached by 5-bit colour and searched with that bucket's own colour, so it is the
    // same whichever colour of the bucket asked first.
    near(r, g, b) {
      const r5 = byte(r) >> 3, g5 = byte(g) >> 3, b5 = byte(b) >> 3, key = (r5 << 10) | (g5 << 5) | b5;
      const hit = this.cube[key];
      if (hit >= 0) return hit;
      const R = expand5(r5), G = expand5(g5), B = expand5(b5);
      let best = 1, bestD = Infinity;
      for (let i = 1; i < 256; i++) {
        if (this.full[i]) continue;
        const dr = this.rgb[i * 3] - R, dg = this.rgb[i * 3 + 1] - G, db = this.rgb[i * 3 + 2] - B;
        const d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestD) { bestD = d; best = i; }
      }
      this.cube[key] = best;
      return best;
    }

    tints(list) {
      this.tintRGB = [[1, 1, 1]].concat(list || []);
    }

    maps(fog, haze) {
      fog = colourNumber(fog || 0);
      haze = haze || 0;
      const fr = (fog >> 16) & 255, fg = (fog >> 8) & 255, fb = fog & 255;
      const T = this.tintRGB.length, cm = new Uint32Array(T * CMAP_TINT);
      for (let t = 0; t < T; t++) {
        const tr = this.tintRGB[t];
        for (let L = 0; L < LIGHTS; L++) {
          const b = Math.pow(L / 31, 1.15), h = (1 - b) * haze, at = t * CMAP_TINT + L * 256;
          for (let i = 0; i < 256; i++) {
            const R = this.rgb[i * 3], G = this.rgb[i * 3 + 1], B = this.rgb[i * 3 + 2];
            cm[at + i] = this.full[i]
              ? px(R, G, B)
              : px(byte(Math.min(255, R * b * tr[0] + fr * h)), byte(Math.min(255, G * b * tr[1] + fg * h)),
                byte(Math.min(255, B * b * tr[2] + fb * h)));
          }
        }
      }
      this.fog = fog;
      this.haze = haze;
      this.fogPx = px(byte(fr * haze), byte(fg * haze), byte(fb * haze));
      this.cmap = cm;
      this.ver++;
      return cm;
    }

    remap(from, to) {
      const out = new Uint8Array(256);
      for (let i = 0; i < 256; i++) out[i] = i;
      for (let k = 0; k < from.length && k < to.length; k++) {
        for (let s = 0; s < 16; s++) out[from[k] * 16 + s] = to[k] * 16 + s;
      }
      out[0] = 0;
      return { px: out };
    }

    ownAt(rgb) {
      if (!this.glowAt) {
        this.glowAt = new Map();
        for (let i = 1; i < 256; i++) {
          if (this.full[i] && !this.glowAt.has(this.color(i))) this.glowAt.set(this.color(i), i);
        }
      }
      const i = this.glowAt.get(rgb);
      return i === undefined ? -1 : i;
    }

    sprite(src) {
      const c = src.c || src, w = c.width, h = c.height;
      const data = c.getContext('2d').getImageData(0, 0, w, h).data, out = new Uint8Array(w * h);
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
          const o = (y * w + x) * 4;
          if (data[o + 3] <= 110) continue;
          const own = this.ownAt((data[o] << 16) | (data[o + 1] << 8) | data[o + 2]);
          out[x * h + y] = own >= 0 ? own : this.near(data[o], data[o + 1], data[o + 2]);
        }
      }
      return {
        w: w, h: h, px: out,
        ax: src.ax === undefined ? w / 2 : src.ax,
        ay: src.ay === undefined ? h : src.ay,
        ppu: src.ppu || 32,
      };
    }
  }

  function texOf(fn, size, keepClear) {
    size = size || 64;
    const px = new Uint8Array(size * size);
    for (let u = 0; u < size; u++) {
      for (let v = 0; v < size; v++) {
        const c = fn(u, v) & 255;
        px[u * size + v] = c === 0 && !keepClear ? 1 : c;
      }
    }
    return { w: size, h: size, px: px };
  }

  const Tex = {
    make(fn, size) { return texOf(fn, size, false); },
    mask(fn, size) { return texOf(fn, size, true); },
    noise(seed) {
      const rnd = U.rand(seed), table = new Float32Array(65536);
      for (let i = 0; i < table.length; i++) table[i] = rnd();
      const at = (x, y) => table[((y & 255) << 8) | (x & 255)];
      const smooth = (t) => t * t * (3 - 2 * t);
      return function (x, y, p) {
        p = p || 8;
        const xi = Math.floor(x), yi = Math.floor(y), sx = smooth(x - xi), sy = smooth(y - yi);
        const x0 = mod(xi, p), x1 = mod(xi + 1, p), y0 = mod(yi, p), y1 = mod(yi + 1, p);
        const top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * sx;
        const bot = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * sx;
        return top + (bot - top) * sy;
      };
    },
    fbm(n, x, y, p, oct) {
      p = p || 8;
      oct = oct || 3;
      let sum = 0, total = 0, w = 0.5, f = 1;
      for (let o = 0; o < oct; o++, w *= 0.5, f *= 2) {
        sum += n(x * f, y * f, p * f) * w;
        total += w;
      }
      return sum / total;
    },
    shade(ramp, k) { return ramp * 16 + U.clamp(Math.round(k * 15), 1, 15); },
  };

