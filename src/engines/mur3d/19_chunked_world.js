//= Paths, chunked worlds and land: a world too big to hold at once, made in chunks
  // Takes from the files before: Mesh (03_meshes.js); pick (04_shaders.js); sortNear
  // (18_paths_and_chunks.js).
  // Chunk indexes run from -2048 to 2047 each way; past them is outside the world, so that two
  // chunks never share a key.
  const CHUNK_SPAN = 2048;

  // A chunked world (Stream to games): too big to hold at once, its chunks made as the eye comes
  // near, a step a frame, in two meshes shared by all of them, and given back as it leaves.
  class Stream {
    constructor(o) {
      this.o = o || {};
      this.cell = pick(this.o.cell, 32);
      this.near = pick(this.o.near, 2);
      this.keep = pick(this.o.keep, 1);
      this.map = new Map();
      this.list = [];
      this.order = [];
      this.job = null;
      this.base = new Mesh(4096);
      this.glow = new Mesh(512);
      this.cx = NaN;
      this.cz = NaN;
      this.made = 0;
      this.steps = 0;
      this.dirty = [];
      this.more = true;
      this.g3 = null;
    }

    key(ix, iz) { return (iz + CHUNK_SPAN) * 4096 + ix + CHUNK_SPAN; }

    inside(ix, iz) { return ix >= -CHUNK_SPAN && ix < CHUNK_SPAN && iz >= -CHUNK_SPAN && iz < CHUNK_SPAN; }

    update(g3, x, z) {
      this.g3 = g3;
      const cx = Math.floor(x / this.cell), cz = Math.floor(z / this.cell);
      const moved = cx !== this.cx || cz !== this.cz;
      this.cx = cx;
      this.cz = cz;
      if (!this.job && (moved || this.dirty.length || this.more)) {
        this.job = this.next();
        this.more = !!this.job;
      }
      if (this.job) this.work(g3, false);
      if (moved) this.prune();
    }

    // A chunk comes into being: open to the game, or blank (done at once) where the world has none.
    make(ix, iz) {
      const c = { ix: ix, iz: iz, x0: ix * this.cell, z0: iz * this.cell, x1: (ix + 1) * this.cell, z1: (iz + 1) * this.cell,
        h: null, state: 0, step: 0, d: 0, x: 0, y: 0, z: 0, r: 0, data: null, again: false, blank: false };
      if (this.o.has && !this.o.has(ix, iz)) {
        c.blank = true;
        c.state = 4;
      } else if (this.o.open) {
        this.o.open(c);
      }
      this.map.set(this.key(ix, iz), c);
      this.list.push(c);
      return c;
    }

    next() {
      while (this.dirty.length) {
        const c = this.dirty.shift();
        if (this.map.get(this.key(c.ix, c.iz)) === c) {
          c.state = 0;
          c.step = 0;
          return c;
        }
      }
      const R = this.near;
      for (;;) {
        let best = null, bx = 0, bz = 0, bd = Infinity;
        for (let dz = -R; dz <= R; dz++) {
          for (let dx = -R; dx <= R; dx++) {
            const ix = this.cx + dx, iz = this.cz + dz, d = dx * dx + dz * dz;
            if (d >= bd || !this.inside(ix, iz)) continue;
            const c = this.map.get(this.key(ix, iz));
            if (c && c.state === 4) continue;
            best = c || null; bx = ix; bz = iz; bd = d;
          }
        }
        if (bd === Infinity) return null;
        const c = best || this.make(bx, bz);
        if (c.state !== 4) return c;
      }
    }

    work(g3, all) {
      const c = this.job, o = this.o;
      if (!c) return;
      this.steps++;
      if (c.state === 0) {
        this.base.reset();
        this.glow.reset();
        c.state = 1;
        c.step = 0;
      } else if (c.state === 1) {
        if (o.build(c, this.base, this.glow, c.step++)) c.state = 2;
      } else if (c.state === 2) {
        const m = this.base;
        if (o.light && m.lit < m.n) {
          const n = m.n;
          if (!all) m.n = Math.min(n, m.lit + pick(o.verts, 1600));
          m.light(o.light, { shade: o.shade, sky: o.sky });
          m.n = n;
        }
        if (!o.light || m.lit >= m.n) {
          if (this.glow.n) m.add(this.glow, true);
          m.lit = m.n;
          c.state = 3;
        }
      } else if (c.state === 3) {
        // The old mesh goes only now, so a chunk built again shows it until the new one is up.
        const old = c.h;
        c.h = this.base.n ? g3.upload(this.base) : null;
        if (old) g3.free(old);
        if (c.h) { c.x = c.h.x; c.y = c.h.y; c.z = c.h.z; c.r = c.h.r + 2; }
        c.state = 4;
        c.again = false;
        this.made++;
        this.job = null;
        this.more = true;
      }
    }

    fill(g3, x, z) {
      this.g3 = g3;
      this.cx = Math.floor(x / this.cell);
      this.cz = Math.floor(z / this.cell);
      for (let made = 0; made < 400; made++) {
        if (!this.job) this.job = this.next();
        if (!this.job) break;
        while (this.job) this.work(g3, true);
      }
      this.more = true;
      this.prune();
    }

    pending(ix, iz) {
      if (this.dirty.length) return true;
      const cx = ix === undefined ? this.cx : ix, cz = iz === undefined ? this.cz : iz, R = this.near;
      for (let dz = -R; dz <= R; dz++) {
        for (let dx = -R; dx <= R; dx++) {
          if (!this.inside(cx + dx, cz + dz)) continue;
          const c = this.map.get(this.key(cx + dx, cz + dz));
          if (!c || c.state !== 4) return true;
        }
      }
      return false;
    }

    remake(x, z) {
      const c = this.at(x, z);
      if (!c || c.blank || c.again) return;
      c.again = true;
      this.dirty.push(c);
    }

    at(x, z) {
      const ix = Math.floor(x / this.cell), iz = Math.floor(z / this.cell);
      if (!this.inside(ix, iz)) return null;
      return this.map.get(this.key(ix, iz)) || null;
    }

    draw(g3, x, z, far) {
      const order = this.order;
      order.length = 0;
      for (const c of this.list) {
        if (!c.h) continue;
        c.d = Math.hypot(c.x - x, c.z - z) - c.r;
        if (c.d < far && g3.sees(c.x, c.y, c.z, c.r)) order.push(c);
      }
      sortNear(order);
      for (const c of order) g3.still(c.h);
      return order.length;
    }

    // Gives chunks further than near + keep from the eye's back.
    prune() {
      const R = this.near + this.keep;
      for (let i = this.list.length - 1; i >= 0; i--) {
        const c = this.list[i];
        if (Math.abs(c.ix - this.cx) <= R && Math.abs(c.iz - this.cz) <= R) continue;
        this.drop(c);
        this.list.splice(i, 1);
      }
    }

    drop(c) {
      if (c.h && this.g3) this.g3.free(c.h);
      c.h = null;
      this.map.delete(this.key(c.ix, c.iz));
      if (this.job === c) this.job = null;
      const d = this.dirty.indexOf(c);
      if (d >= 0) this.dirty.splice(d, 1);
      if (!c.blank && this.o.close) this.o.close(c);
    }

    unload() {
      for (const c of this.list) {
        if (c.h && this.g3) this.g3.free(c.h);
        c.h = null;
        if (!c.blank) c.state = 0;
        c.again = false;
      }
      this.dirty.length = 0;
      this.job = null;
      this.more = true;
    }

    free() {
      for (const c of this.list) this.drop(c);
      this.list.length = 0;
      this.map.clear();
      this.job = null;
      this.more = true;
    }
  }

