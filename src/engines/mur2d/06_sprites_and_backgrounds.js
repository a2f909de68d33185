//= Sprites from rows of characters, and backgrounds
  // Takes from the files before: ctx, mk, pick, pixelsOf, putPixels, rgbOf (01_start.js).
  // ---------------------------------------------------------------------------------------------
  // Sprites from rows of characters, flipped, in silhouette and outlined, in sheets.

  // A canvas from rows of characters, each a colour from pal ("." and blanks are clear, as is any
  // character pal lacks), as wide as the longest row.
  function art(rows, pal) {
    rows = rows || [];
    const h = rows.length;
    let w = 0;
    for (const r of rows) w = Math.max(w, String(r).length);
    const c = mk(w, h), bytes = new Uint8Array(c.width * c.height * 4), cols = Object.create(null);
    for (let y = 0; y < h; y++) {
      const r = String(rows[y]);
      for (let x = 0; x < r.length; x++) {
        const ch = r[x];
        if (ch === '.' || ch === ' ' || !pal || pal[ch] === undefined || pal[ch] === null) continue;
        const rgb = cols[ch] || (cols[ch] = rgbOf(pal[ch])), i = (y * c.width + x) * 4;
        bytes[i] = rgb[0];
        bytes[i + 1] = rgb[1];
        bytes[i + 2] = rgb[2];
        bytes[i + 3] = 255;
      }
    }
    return putPixels(c, bytes);
  }

  function flip(src) {
    const w = src.width, h = src.height, from = pixelsOf(src), bytes = new Uint8Array(w * h * 4);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4, j = (y * w + (w - 1 - x)) * 4;
        bytes[j] = from[i];
        bytes[j + 1] = from[i + 1];
        bytes[j + 2] = from[i + 2];
        bytes[j + 3] = from[i + 3];
      }
    }
    return putPixels(mk(w, h), bytes);
  }

  // The sprite's shape in one colour (white by default).
  function silhouette(src, col) {
    const rgb = rgbOf(pick(col, '#ffffff')), from = pixelsOf(src), bytes = new Uint8Array(from.length);
    for (let i = 0; i < from.length; i += 4) {
      if (!from[i + 3]) continue;
      bytes[i] = rgb[0];
      bytes[i + 1] = rgb[1];
      bytes[i + 2] = rgb[2];
      bytes[i + 3] = from[i + 3];
    }
    return putPixels(mk(src.width, src.height), bytes);
  }

  // Two pixels bigger: a one-pixel edge (black by default) round the sprite.
  function outline(src, col) {
    const s = silhouette(src, pick(col, '#000000')), c = mk(src.width + 2, src.height + 2), g = ctx(c);
    g.drawImage(s, 1, 0);
    g.drawImage(s, 1, 2);
    g.drawImage(s, 0, 1);
    g.drawImage(s, 2, 1);
    g.drawImage(src, 1, 1);
    return c;
  }

  function sheet(frames, pal, o) {
    o = o || {};
    const r = (frames || []).map((f) => (Array.isArray(f) ? art(f, pal) : f));
    const fr = r.map((f) => silhouette(f, pick(o.flash, '#ffffff')));
    const w = r.length ? r[0].width : 0, h = r.length ? r[0].height : 0;
    return { r: r, l: r.map(flip), fr: fr, fl: fr.map(flip), w: w, h: h, ax: pick(o.ax, w >> 1), ay: pick(o.ay, h) };
  }

  // Frame f of a sheet at whole pixels with its anchor at (x, y); facing left, the mirrored frame
  // with the anchor mirrored, so the sprite turns in place.
  function put(g, s, f, x, y, face, flash) {
    const n = s.r.length;
    if (!n) return;
    const i = (((Math.floor(f) || 0) % n) + n) % n, left = face < 0;
    const c = left ? (flash ? s.fl : s.l)[i] : (flash ? s.fr : s.r)[i];
    g.drawImage(c, Math.round(x - (left ? s.w - s.ax : s.ax)), Math.round(y - s.ay));
  }

  // ---------------------------------------------------------------------------------------------
  // Backgrounds: strips that scroll at their own pace, a sky, still water.

  class Layer {
    constructor(w, h, paint, o) {
      o = o || {};
      this.w = Math.max(1, w | 0);
      this.h = Math.max(1, h | 0);
      this.k = pick(o.k, 0.5);
      this.ky = pick(o.ky, 0);
      this.y = pick(o.y, 0);
      this.c = mk(this.w, this.h);
      if (paint) paint(ctx(this.c), this.w, this.h);
    }

    draw(g, camX, camY, vw) {
      vw = pick(vw, 480);
      let x = -((camX * this.k) % this.w);
      if (x > 0) x -= this.w;
      x = Math.round(x);
      const y = Math.round(this.y - (camY || 0) * this.ky);
      for (; x < vw; x += this.w) g.drawImage(this.c, x, y);
    }
  }

  // A canvas filled top to bottom through the colours, evenly spaced: a colour a row.
  function gradient(w, h, stops) {
    const c = mk(w, h), g = ctx(c), cols = (stops || []).map(rgbOf), n = cols.length;
    for (let y = 0; y < c.height && n; y++) {
      const t = n === 1 ? 0 : (y + 0.5) / c.height * (n - 1), i = Math.min(n - 2, Math.floor(t)), f = t - Math.max(0, i);
      const a = cols[Math.max(0, i)], b = cols[Math.min(n - 1, i + 1)];
      g.fillStyle = 'rgb(' + Math.round(a[0] + (b[0] - a[0]) * f) + ',' + Math.round(a[1] + (b[1] - a[1]) * f) + ',' +
        Math.round(a[2] + (b[2] - a[2]) * f) + ')';
      g.fillRect(0, y, c.width, 1);
    }
    return c;
  }

  let water = null;

  // Still water: the strip of the picture above y (h high, clipped to the canvas) mirrored under
  // it in slices of 4 rows at alpha, each flipped whole and, with a time t, swaying across.
  function reflect(g, x, y, w, h, alpha, t) {
    const cv = g.canvas;
    x = Math.round(x);
    y = Math.round(y);
    w = Math.round(w);
    h = Math.min(Math.round(h), y, cv.height - y);
    if (!(w > 0) || !(h > 0)) return;
    if (!water || water.width < w || water.height < h) water = mk(Math.max(w, water ? water.width : 0), Math.max(h, water ? water.height : 0));
    const wg = ctx(water);
    wg.clearRect(0, 0, water.width, water.height);
    wg.drawImage(cv, x, y - h, w, h, 0, 0, w, h);
    g.save();
    g.imageSmoothingEnabled = false;
    g.globalAlpha = pick(alpha, 0.5);
    for (let r = 0; r < h; r += 4) {
      const rows = Math.min(4, h - r);
      const sway = t === undefined || t === null ? 0 : Math.round(Math.sin(2.2 * t + 0.45 * (y + r)) * (1 + r / 12));
      // Source rows h - r - rows .. h - r of the strip, upside down at y + r.
      g.setTransform(1, 0, 0, -1, 0, 2 * (y + r) + rows);
      g.drawImage(water, 0, h - r - rows, w, rows, x + sway, y + r, w, rows);
    }
    g.restore();
  }

