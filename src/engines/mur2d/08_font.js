//= The pixel font: Mur3D's glyphs in one atlas a colour
  // Takes from the files before: css, ctx, M3, mk, pick, putPixels, rgbOf (01_start.js).
  // ---------------------------------------------------------------------------------------------
  // The pixel font: Mur3D's glyphs, one atlas a colour (a strip of 6-pixel cells, 7 high). The
  // first eight colours are made at once, so their places are fixed.

  const COLOURS = ['#ece8f4', '#8c879c', '#ffd27a', '#e8463c', '#7ad8f0', '#8ed66a', '#ff9a3c', '#08060e'];
  const INK = 7;

  class Font {
    constructor() {
      this.L = new M3.Letters();
      this.atlases = [];
      this.places = Object.create(null);
      for (const c of COLOURS) this.colour(c);
    }

    // The place of a colour's atlas, made once.
    colour(col) {
      if (typeof col === 'number' && col >= 0 && col < this.atlases.length && Number.isInteger(col)) return col;
      const key = css(col);
      const known = this.places[key];
      if (known !== undefined) return known;
      const L = this.L, n = L.rows.length, c = mk(6 * n, 7), bytes = new Uint8Array(c.width * 7 * 4), rgb = rgbOf(key);
      L.rows.forEach((rows, g) => {
        rows.forEach((bits, y) => {
          for (let x = 0; x < 5; x++) {
            if (!(bits & (16 >> x))) continue;
            const i = (y * c.width + 6 * g + x) * 4;
            bytes[i] = rgb[0];
            bytes[i + 1] = rgb[1];
            bytes[i + 2] = rgb[2];
            bytes[i + 3] = 255;
          }
        });
      });
      this.atlases.push(putPixels(c, bytes));
      this.places[key] = this.atlases.length - 1;
      return this.atlases.length - 1;
    }

    code(s, i) { return this.L.code(String(s), i); }

    // Draws s with its top left at (x, y), sc pixels a font pixel; gives the x after it.
    text(g, s, x, y, col, sc) {
      s = String(s);
      sc = Math.max(1, Math.round(pick(sc, 1)));
      x = Math.round(x);
      y = Math.round(y);
      const L = this.L, atlas = this.atlases[this.colour(pick(col, 0))], smooth = g.imageSmoothingEnabled;
      g.imageSmoothingEnabled = false;
      for (let i = 0; i < s.length; i++) {
        const cell = L.cell(s, i);
        if (cell < 0 || s.charCodeAt(i) === 32) {
          x += 4 * sc;
          continue;
        }
        const w = L.GW[cell];
        g.drawImage(atlas, 6 * cell + L.GX[cell], 0, w, 7, x, y, w * sc, 7 * sc);
        x += (w + 1) * sc;
      }
      g.imageSmoothingEnabled = smooth;
      return x;
    }

    width(s, sc) { return this.L.width(String(s), Math.max(1, Math.round(pick(sc, 1)))); }

    // The text in ink offset by sc, then in its colour.
    shadow(g, s, x, y, col, sc) {
      const k = Math.max(1, Math.round(pick(sc, 1)));
      this.text(g, s, x + k, y + k, INK, k);
      return this.text(g, s, x, y, col, k);
    }

    center(g, s, cx, y, col, sc, shadow) {
      const x = Math.round(cx - this.width(s, sc) / 2);
      return shadow === false ? this.text(g, s, x, y, col, sc) : this.shadow(g, s, x, y, col, sc);
    }

    // Lines of whole words no wider than maxW (a longer word stands alone).
    wrap(s, maxW, sc) {
      const words = String(s).split(/\s+/).filter((w) => w.length), lines = [];
      let line = '';
      for (const w of words) {
        const next = line ? line + ' ' + w : w;
        if (line && this.width(next, sc) > maxW) {
          lines.push(line);
          line = w;
        } else {
          line = next;
        }
      }
      if (line) lines.push(line);
      return lines;
    }
  }

  const font = new Font();

  // A line of text kept in its own canvas, drawn again only when it changes (a game's numbers).
  class Label {
    constructor(w, h, sc) {
      this.sc = Math.max(1, Math.round(pick(sc, 1)));
      this.c = mk(w, pick(h, 9 * this.sc));
      this.g = ctx(this.c);
      this.key = null;
      this.w = 0;
    }

    set(s, col, shadow) {
      const key = String(s) + '\u0000' + css(pick(col, 0)) + '\u0000' + (shadow !== false);
      if (key === this.key) return this;
      this.key = key;
      this.g.clearRect(0, 0, this.c.width, this.c.height);
      if (shadow === false) font.text(this.g, s, 0, 0, pick(col, 0), this.sc);
      else font.shadow(this.g, s, 0, 0, pick(col, 0), this.sc);
      this.w = font.width(s, this.sc);
      return this;
    }

    draw(g, x, y) { g.drawImage(this.c, Math.round(x), Math.round(y)); }
  }

  // Draws a rectangle with its corners cut by one pixel.
  function cutRect(g, x, y, w, h) {
    g.fillRect(x + 1, y, w - 2, 1);
    g.fillRect(x, y + 1, w, h - 2);
    g.fillRect(x + 1, y + h - 1, w - 2, 1);
  }

  // A button's label in a dark badge; gives the x after it.
  function badge(g, G, b, x, y, col) {
    const t = G.label(b), w = font.width(t) + 5;
    g.fillStyle = '#2a2236';
    cutRect(g, Math.round(x), Math.round(y), w, 9);
    font.text(g, t, Math.round(x) + 3, Math.round(y) + 1, pick(col, 0), 1);
    return Math.round(x) + w + 2;
  }

