//= Looks and tiers, and the pace a game is drawn at
  // Takes from the files before: M3 (01_start.js).
  // ---------------------------------------------------------------------------------------------
  // Looks and tiers: what a 2D game draws for the box (a game reads its tier and decides what
  // each number means for it), and the pace it is drawn at.

  const LOOKS = {
    light: { light: 4, glows: 6, parts: 0.55, cap: 200, layers: 2, extras: 0, depth: 0, fore: 0, reflect: 0 },
    full: { light: 2, glows: 40, parts: 1, cap: 480, layers: 3, extras: 1, depth: 1, fore: 1, reflect: 1 },
    rich: { light: 1, glows: 90, parts: 1.35, cap: 720, layers: 3, extras: 2, depth: 2, fore: 1, reflect: 1 },
  };
  const RANK = { light: 0, full: 1, rich: 2 };
  const LOOK_NAMES = ['light', 'full', 'rich'];

  function tier(name, fps) { return Object.assign({ name: name, fps: fps }, LOOKS[name]); }

  const TIERS = [tier('light', 30), tier('full', 30), tier('light', 60), tier('full', 60), tier('rich', 60)];

  function paceOf(p) { return p === 60 || p === '60' ? 60 : p === 30 || p === '30' ? 30 : 0; }
  function lookOf(l) { return RANK[l] === undefined ? '' : l; }

  // The tiers, low to high, for a look ("auto", "light", "full", "rich") and a pace ("auto", "60", "30").
  function ladder(look, pace) {
    const l = lookOf(look), p = paceOf(pace);
    if (l && p) return [tier(l, p)];
    if (l) return [tier(l, 30), tier(l, 60)];
    if (p) return LOOK_NAMES.map((n) => tier(n, p));
    return TIERS.map((t) => tier(t.name, t.fps));
  }

  // The best rung whose look is no richer than `look`: the richest such look, then the faster pace.
  function rungFor(lad, look) {
    const most = RANK[look] === undefined ? 2 : RANK[look];
    let best = -1, rank = -1, fps = -1;
    for (let i = 0; i < lad.length; i++) {
      const r = RANK[lad[i].name];
      if (r > most) continue;
      if (r > rank || (r === rank && lad[i].fps > fps)) {
        best = i;
        rank = r;
        fps = lad[i].fps;
      }
    }
    return best < 0 ? 0 : best;
  }

  // Each tier's name and fps, joined with blanks: what a kept rung belongs to.
  function signature(lad) { return lad.map((t) => t.name + t.fps).join(' '); }

  // Where to start and how high to go, from the probe, the processor test and the ladder.
  function plan(probe, bench, slow, lad) {
    const p = probe || {};
    const cpu = bench && typeof bench.cpu === 'number' ? Math.round(bench.cpu * Math.max(1, slow || 1) * 10) / 10 : null;
    const has60 = lad.some((t) => t.fps === 60);
    const arm = /^arm/.test(p.arch || '');
    let want = 'full', top = 'rich', why;
    if (p.family === 'pi3' || (arm && p.memory > 0 && p.memory <= 1)) {
      want = 'light';
      top = has60 ? 'light' : 'full';
      why = p.family === 'pi3' ? 'a Pi 3' : 'a small board (1 GB)';
    } else if (cpu !== null && cpu > 60) {
      want = 'light';
      top = 'full';
      why = 'a slow processor (script ' + cpu + ' ms)';
    } else if (cpu !== null && cpu < 12 && p.webgl1 && !p.software) {
      want = 'rich';
      why = 'a fast processor (script ' + cpu + ' ms) and a GPU';
    } else {
      why = cpu === null ? 'no test' : 'room to spare (script ' + cpu + ' ms)';
    }
    const rung = rungFor(lad, want);
    return { rung: rung, top: Math.max(rung, rungFor(lad, top)), why: why };
  }

  // Mur3D's governor, judged by the frame's own work: the 90th percentile of each window's work
  // over 70% of the frame's interval (or more than 6% late frames) steps down before a stutter
  // shows; a rung that failed twice is never climbed to again.
  const MOST_WORKS = 256;

  class Governor extends M3.Governor {
    constructor(lad, rung, top, change) {
      super(lad, rung, top, change);
      this.works = new Float64Array(MOST_WORKS);
      this.nw = 0;
      this.fails = new Uint8Array(lad.length);
      this.p90 = 0;
    }

    work(ms) {
      super.work(ms);
      if (this.prev >= this.wait && this.nw < MOST_WORKS) this.works[this.nw++] = ms;
    }

    clear(now) {
      super.clear(now);
      this.nw = 0;
    }

    // The value at floor(0.9 n) of the window's sorted work (0 with none).
    percentile() {
      const a = this.works, n = this.nw;
      for (let i = 1; i < n; i++) {
        const v = a[i];
        let j = i - 1;
        while (j >= 0 && a[j] > v) { a[j + 1] = a[j]; j--; }
        a[j + 1] = v;
      }
      return n ? a[Math.floor(0.9 * n)] : 0;
    }

    judge(now, iv) {
      const share = this.late / Math.max(1, this.n), p90 = this.percentile();
      this.p90 = p90;
      this.clear(now);
      if (this.lock) return;
      const busy = p90 > 0.7 * iv;
      if ((busy || share > 0.06) && this.rung > 0) {
        const r = this.rung;
        if (this.fails[r] < 255) this.fails[r]++;
        if (this.fails[r] >= 2 || this.quiet > 0) this.top = Math.min(this.top, r - 1);
        const why = busy ? 'busy ' + p90.toFixed(1) + ' ms of ' + Math.round(iv) : 'late ' + Math.round(share * 100) + '%';
        this.calm = 0;
        this.quiet = 0;
        this.set(r - 1, why, now);
      } else if (share === 0 && p90 < 0.35 * iv) {
        this.calm++;
        if (this.quiet > 0) this.quiet--;
        if (this.calm >= 3 && this.rung < this.top && this.fails[this.rung + 1] < 2) {
          this.calm = 0;
          this.set(this.rung + 1, 'room to spare', now);
          this.quiet = 2;
        }
      } else {
        this.calm = 0;
        if (this.quiet > 0) this.quiet--;
      }
    }
  }

