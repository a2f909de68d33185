//= Tile maps: chunk canvases, and boxes moved through the tiles
  // Takes from the files before: css, ctx, mk, pick (01_start.js).
  // ---------------------------------------------------------------------------------------------
  // Tile maps: tiles drawn into chunk canvases once and copied after, and boxes moved through
  // their solid and one-way tiles.

  const SOLID = 1, ONEWAY = 2, HURT = 4;
  const LEFT = 1, RIGHT = 2, UP = 4, DOWN = 8;
  const CHUNK_TILES = 16;
  const MOST_CHUNKS = 48, MOST_SHAPES = 64;
  const EDGE = 1e-6;
  // Canvases given back by free(), kept for the next level.
  const chunkPool = [], shapePool = [];

  function pooled(pool, side) {
    for (let i = pool.length - 1; i >= 0; i--) {
      const c = pool[i];
      if (c.width === side && c.height === side) {
        pool.splice(i, 1);
        ctx(c).clearRect(0, 0, side, side);
        return c;
      }
    }
    return mk(side, side);
  }

  function giveBack(pool, c, most) { if (c && pool.length < most) pool.push(c); }

  class TileMap {
    constructor(w, h, ts, paint) {
      this.w = Math.max(1, w | 0);
      this.h = Math.max(1, h | 0);
      this.ts = ts > 0 ? ts | 0 : 16;
      this.t = new Uint8Array(this.w * this.h);
      this.flags = new Uint8Array(256);
      this.flags[1] = SOLID;
      this.CS = CHUNK_TILES;
      this.cw = Math.ceil(this.w / this.CS);
      this.ch = Math.ceil(this.h / this.CS);
      this.chunks = new Array(this.cw * this.ch).fill(null);
      this.dirty = new Uint8Array(this.cw * this.ch).fill(1);
      this.paint = typeof paint === 'function' ? paint : null;
      this.outside = 1;
      this.hitX = -1;
      this.hitY = -1;
      this.shapes = new Map();
      this.scratch = null;
    }

    at(x, y) {
      if (y >= this.h) return 0;
      if (x < 0 || x >= this.w || y < 0) return this.outside;
      return this.t[y * this.w + x];
    }

    flag(x, y) { return this.flags[this.at(x, y)]; }

    solidAt(px, py) { return (this.flag(Math.floor(px / this.ts), Math.floor(py / this.ts)) & SOLID) !== 0; }

    set(x, y, k) {
      if (x < 0 || y < 0 || x >= this.w || y >= this.h) return;
      const i = y * this.w + x;
      if (this.t[i] === k) return;
      this.t[i] = k;
      const CS = this.CS;
      const cx0 = Math.max(0, Math.floor((x - 1) / CS)), cx1 = Math.min(this.cw - 1, Math.floor((x + 1) / CS));
      const cy0 = Math.max(0, Math.floor((y - 1) / CS)), cy1 = Math.min(this.ch - 1, Math.floor((y + 1) / CS));
      for (let cy = cy0; cy <= cy1; cy++) {
        for (let cx = cx0; cx <= cx1; cx++) {
          const c = cy * this.cw + cx;
          if (this.chunks[c] && !this.dirty[c]) this.redraw(c, cx, cy, x, y);
          else this.dirty[c] = 1;
          for (const s of this.shapes.values()) s.stale[c] = 1;
        }
      }
    }

    // The tiles from (x0, y0) to (x1, y1) painted into g with tile (ox, oy) at its top left.
    paintTiles(g, x0, y0, x1, y1, ox, oy) {
      if (!this.paint) return;
      const ts = this.ts;
      for (let ty = Math.max(0, y0); ty <= Math.min(this.h - 1, y1); ty++) {
        for (let tx = Math.max(0, x0); tx <= Math.min(this.w - 1, x1); tx++) {
          const k = this.t[ty * this.w + tx];
          if (k) this.paint(g, tx, ty, k, this, (tx - ox) * ts, (ty - oy) * ts);
        }
      }
    }

    // A chunk painted whole: its tiles and a tile round it, whose edges may reach in.
    build1(c, cx, cy) {
      const side = this.CS * this.ts;
      if (!this.chunks[c]) this.chunks[c] = pooled(chunkPool, side);
      const cv = this.chunks[c], g = ctx(cv);
      g.clearRect(0, 0, side, side);
      const x0 = cx * this.CS, y0 = cy * this.CS;
      this.paintTiles(g, x0 - 1, y0 - 1, x0 + this.CS, y0 + this.CS, x0, y0);
      this.dirty[c] = 0;
    }

    // The 3 x 3 tiles round (x, y) drawn again in a chunk: the 5 x 5 tiles round it painted into a
    // scratch canvas and the middle 3 x 3 copied over, so the chunk is what a fresh build makes.
    redraw(c, cx, cy, x, y) {
      const ts = this.ts, side = 5 * ts;
      if (!this.scratch) this.scratch = mk(side, side);
      const sg = ctx(this.scratch);
      sg.clearRect(0, 0, side, side);
      this.paintTiles(sg, x - 2, y - 2, x + 2, y + 2, x - 2, y - 2);
      const g = ctx(this.chunks[c]);
      const dx = (x - 1 - cx * this.CS) * ts, dy = (y - 1 - cy * this.CS) * ts;
      g.clearRect(dx, dy, 3 * ts, 3 * ts);
      g.drawImage(this.scratch, ts, ts, 3 * ts, 3 * ts, dx, dy, 3 * ts, 3 * ts);
    }

    build() {
      for (let cy = 0; cy < this.ch; cy++) for (let cx = 0; cx < this.cw; cx++) this.build1(cy * this.cw + cx, cx, cy);
    }

    // Each chunk in view, at a whole pixel; made first when dirty.
    eachChunk(camX, camY, vw, vh, fn) {
      const S = this.CS * this.ts;
      const cx0 = Math.max(0, Math.floor(camX / S)), cx1 = Math.min(this.cw - 1, Math.floor((camX + vw) / S));
      const cy0 = Math.max(0, Math.floor(camY / S)), cy1 = Math.min(this.ch - 1, Math.floor((camY + vh) / S));
      for (let cy = cy0; cy <= cy1; cy++) {
        for (let cx = cx0; cx <= cx1; cx++) {
          const c = cy * this.cw + cx;
          if (!this.chunks[c] || this.dirty[c]) this.build1(c, cx, cy);
          fn(c, Math.round(cx * S - camX), Math.round(cy * S - camY));
        }
      }
    }

    draw(g, camX, camY, vw, vh) {
      this.eachChunk(camX, camY, pick(vw, 480), pick(vh, 270), (c, x, y) => g.drawImage(this.chunks[c], x, y));
    }

    // The blocks' far faces: each chunk's shape in one colour, drawn smaller towards the middle
    // of the view (k 0.03 to 0.08: how far back), before the tiles.
    drawDepth(g, camX, camY, vw, vh, k, col) {
      vw = pick(vw, 480);
      vh = pick(vh, 270);
      const key = css(pick(col, '#000000'));
      let s = this.shapes.get(key);
      if (!s) {
        s = { list: new Array(this.chunks.length).fill(null), stale: new Uint8Array(this.chunks.length).fill(1) };
        this.shapes.set(key, s);
      }
      const side = this.CS * this.ts, f = 1 - pick(k, 0.05), mx = vw / 2, my = vh / 2, size = side * f;
      this.eachChunk(camX, camY, vw, vh, (c, x, y) => {
        if (!s.list[c] || s.stale[c]) {
          if (!s.list[c]) s.list[c] = pooled(shapePool, side);
          const sg = ctx(s.list[c]);
          sg.globalCompositeOperation = 'source-over';
          sg.clearRect(0, 0, side, side);
          sg.drawImage(this.chunks[c], 0, 0);
          sg.globalCompositeOperation = 'source-in';
          sg.fillStyle = key;
          sg.fillRect(0, 0, side, side);
          sg.globalCompositeOperation = 'source-over';
          s.stale[c] = 0;
        }
        g.drawImage(s.list[c], mx + (x - mx) * f, my + (y - my) * f, size, size);
      });
    }

    // The tile columns and rows a box covers.
    cols(b) { return [Math.floor((b.x - b.w / 2) / this.ts), Math.floor((b.x + b.w / 2 - EDGE) / this.ts)]; }

    rows(b) { return [Math.floor((b.y - b.h) / this.ts), Math.floor((b.y - EDGE) / this.ts)]; }

    // The index of the first tile (rows, then columns) under or touching a box grown by `grow`
    // with one of the flags in mask, or -1.
    touch(b, mask, grow) {
      const gr = pick(grow, 0), ts = this.ts;
      const x0 = Math.max(0, Math.floor((b.x - b.w / 2 - gr) / ts)), x1 = Math.min(this.w - 1, Math.floor((b.x + b.w / 2 + gr) / ts));
      const y0 = Math.max(0, Math.floor((b.y - b.h - gr) / ts)), y1 = Math.min(this.h - 1, Math.floor((b.y + gr) / ts));
      for (let y = y0; y <= y1; y++) {
        for (let x = x0; x <= x1; x++) {
          if (this.flags[this.t[y * this.w + x]] & mask) {
            this.hitX = x;
            this.hitY = y;
            return y * this.w + x;
          }
        }
      }
      return -1;
    }

    // Standing on something: the box's bottom within 0.5 px of a tile row, over a solid tile, or
    // a one-way one unless dropping.
    ground(b, drop) {
      const ts = this.ts, row = Math.round(b.y / ts);
      if (Math.abs(b.y - row * ts) > 0.5) return false;
      const [x0, x1] = this.cols(b);
      return this.has(x0, row, x1, row, drop ? SOLID : SOLID | ONEWAY);
    }

    // Whether a tile with one of the flags lies among tiles x0..x1 by y0..y1 (rows first); the
    // first found is the tile hit.
    has(x0, y0, x1, y1, mask) {
      for (let y = y0; y <= y1; y++) {
        for (let x = x0; x <= x1; x++) {
          if (this.flag(x, y) & mask) {
            this.hitX = x;
            this.hitY = y;
            return true;
          }
        }
      }
      return false;
    }

    // Moves a box by dx, dy: across first, then up or down, in steps of at most half a tile so
    // nothing passes through a wall. Gives the directions it was stopped in.
    move(b, dx, dy, drop) {
      const ts = this.ts, half = ts / 2;
      let hit = 0;
      dx = +dx || 0;
      dy = +dy || 0;
      const nx = Math.ceil(Math.abs(dx) / half);
      for (let i = 0; i < nx; i++) {
        const sx = dx / nx, [r0, r1] = this.rows(b);
        if (sx > 0) {
          const from = Math.floor((b.x + b.w / 2 - EDGE) / ts), to = Math.floor((b.x + sx + b.w / 2 - EDGE) / ts);
          if (to > from && this.has(to, r0, to, r1, SOLID)) {
            b.x = to * ts - b.w / 2;
            hit |= RIGHT;
            break;
          }
        } else {
          const from = Math.floor((b.x - b.w / 2) / ts), to = Math.floor((b.x + sx - b.w / 2) / ts);
          if (to < from && this.has(to, r0, to, r1, SOLID)) {
            b.x = (to + 1) * ts + b.w / 2;
            hit |= LEFT;
            break;
          }
        }
        b.x += sx;
      }
      const ny = Math.ceil(Math.abs(dy) / half);
      for (let i = 0; i < ny; i++) {
        const sy = dy / ny, [c0, c1] = this.cols(b);
        if (sy > 0) {
          const from = Math.floor((b.y - EDGE) / ts), to = Math.floor((b.y + sy - EDGE) / ts);
          // A row entered, or the top of the row it is in by less than 0.01 (a box resting on it).
          const onTop = b.y <= to * ts + 0.01;
          if ((to > from || onTop) &&
              (this.has(c0, to, c1, to, SOLID) || (onTop && !drop && this.has(c0, to, c1, to, ONEWAY)))) {
            b.y = to * ts;
            hit |= DOWN;
            break;
          }
        } else {
          const top = b.y - b.h, from = Math.floor(top / ts), to = Math.floor((top + sy) / ts);
          if (to < from && this.has(c0, to, c1, to, SOLID)) {
            b.y = (to + 1) * ts + b.h;
            hit |= UP;
            break;
          }
        }
        b.y += sy;
      }
      return hit;
    }

    // Gives the chunk canvases and shapes back for the next level.
    free() {
      for (let i = 0; i < this.chunks.length; i++) {
        giveBack(chunkPool, this.chunks[i], MOST_CHUNKS);
        this.chunks[i] = null;
        this.dirty[i] = 1;
      }
      for (const s of this.shapes.values()) for (const c of s.list) giveBack(shapePool, c, MOST_SHAPES);
      this.shapes.clear();
    }
  }

