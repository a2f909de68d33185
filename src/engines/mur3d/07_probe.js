//= What the browser offers: the probe, the test, the plan and the governor
  // Takes from the files before: U (01_start.js); M4 (02_matrices.js); Mesh (03_meshes.js).
  // ---------------------------------------------------------------------------------------------
  // What the browser offers (the probe), one measurement of it (the test), the renderer and rung
  // chosen from both (the plan), and the governor that steps rungs to keep the frame rate.

  const DASH = '\u2013', DOT = ' \u00b7 ', TIMES = '\u00d7';

  function perfNow() {
    const p = window.performance;
    return p && p.now ? p.now() : Date.now();
  }

  const NAMES = {
    pi3: 'Raspberry Pi 3 class (VideoCore IV)',
    pi4: 'Raspberry Pi 4 class (VideoCore VI)',
    pi5: 'Raspberry Pi 5 class (VideoCore VII)',
    software: 'software (no GPU)',
    none: 'no WebGL',
    mobile: 'a mobile GPU',
    desktop: 'a desktop GPU',
  };

  // Tested in order; the first that matches names the family.
  const FAMILIES = [
    [/^\s*$/, 'none'],
    [/swiftshader|llvmpipe|softpipe|lavapipe|software|basic render/, 'software'],
    [/\bvc4\b|videocore iv|v3d 2\./, 'pi3'],
    [/v3d 4\.|videocore vi\b/, 'pi4'],
    [/v3d [7-9]\.|videocore vii/, 'pi5'],
    [/mali|adreno|powervr|vivante|lima|panfrost|etnaviv|tegra/, 'mobile'],
  ];

  function family(renderer, vendor) {
    let s = renderer === undefined || renderer === null ? '' : String(renderer);
    if (vendor !== undefined && vendor !== null) s += ' ' + vendor;
    s = s.toLowerCase();
    for (const [re, name] of FAMILIES) if (re.test(s)) return name;
    return 'desktop';
  }

  function archOf(ua) {
    if (!/linux|android|cros/i.test(ua)) return '';
    if (/aarch64|arm64/i.test(ua)) return 'arm64';
    if (/armv\d|\barm\b/i.test(ua)) return 'arm';
    if (/x86_64|x64/i.test(ua)) return 'x86-64';
    return '';
  }

  function letGo(gl) {
    try {
      const ext = gl.getExtension('WEBGL_lose_context');
      if (ext) ext.loseContext();
    } catch (e) { /* the context goes with its canvas anyway */ }
  }

  function glText(gl, what) {
    try {
      const v = gl.getParameter(what);
      return v === undefined || v === null || v === 0 ? '' : String(v);
    } catch (e) {
      return '';
    }
  }

  function probe() {
    const nav = window.navigator || {}, doc = window.document;
    const r = {
      webgl1: false, webgl2: false, renderer: '', vendor: '', masked: '', version: '', glsl: '',
      maxTex: 0, derivatives: false, vao: false, highp: false, caveat: false, software: false,
      family: 'none', name: '', cores: 0, memory: 0, ua: '', chrome: '', arch: '', dpr: 1,
      screen: '', view: '', key: '',
    };
    const canvas = () => doc.createElement('canvas');
    try {
      const g2 = canvas().getContext('webgl2');
      if (g2) {
        r.webgl2 = true;
        letGo(g2);
      }
    } catch (e) { /* no WebGL 2 */ }
    let gl = null;
    try {
      gl = canvas().getContext('webgl', { failIfMajorPerformanceCaveat: true });
    } catch (e) {
      gl = null;
    }
    if (!gl) {
      try {
        const c = canvas();
        gl = c.getContext('webgl') || c.getContext('experimental-webgl');
      } catch (e) {
        gl = null;
      }
      if (gl) r.caveat = true;
    }
    if (gl) {
      r.webgl1 = true;
      r.masked = glText(gl, gl.RENDERER || 0x1F01);
      let info = null;
      try { info = gl.getExtension('WEBGL_debug_renderer_info'); } catch (e) { info = null; }
      r.renderer = (info && glText(gl, info.UNMASKED_RENDERER_WEBGL || 0x9246)) || r.masked;
      r.vendor = (info && glText(gl, info.UNMASKED_VENDOR_WEBGL || 0x9245)) || glText(gl, gl.VENDOR || 0x1F00);
      r.version = glText(gl, gl.VERSION || 0x1F02);
      r.glsl = glText(gl, gl.SHADING_LANGUAGE_VERSION || 0x8B8C);
      try { r.maxTex = +gl.getParameter(gl.MAX_TEXTURE_SIZE || 0x0D33) || 0; } catch (e) { r.maxTex = 0; }
      try { r.derivatives = !!gl.getExtension('OES_standard_derivatives'); } catch (e) { r.derivatives = false; }
      try { r.vao = !!gl.getExtension('OES_vertex_array_object'); } catch (e) { r.vao = false; }
      try {
        const f = gl.getShaderPrecisionFormat(gl.FRAGMENT_SHADER || 0x8B30, gl.HIGH_FLOAT || 0x8DF2);
        r.highp = !!(f && f.precision > 0);
      } catch (e) {
        r.highp = false;
      }
      letGo(gl);
      r.family = family(r.renderer, r.vendor);
    }
    if (r.caveat) r.family = 'software';
    r.software = r.family === 'software' || r.caveat;
    r.name = NAMES[r.family];
    r.cores = +nav.hardwareConcurrency || 0;
    r.memory = +nav.deviceMemory || 0;
    r.ua = String(nav.userAgent || '');
    const ch = /(?:Chrome|Chromium)\/(\d+)/.exec(r.ua);
    r.chrome = ch ? ch[1] : '';
    r.arch = archOf(r.ua);
    r.dpr = +window.devicePixelRatio || 1;
    const sc = window.screen || {};
    r.screen = (sc.width || 0) + TIMES + (sc.height || 0);
    r.view = (window.innerWidth || 0) + TIMES + (window.innerHeight || 0);
    r.key = [r.family, r.renderer, r.chrome, r.cores, r.memory].join('|');
    return r;
  }

  // The fixed script loop of the test, timed.
  function scriptTime() {
    const a = new Float32Array(4096);
    let sum = 0;
    const t0 = perfNow();
    for (let k = 0; k < 600; k++) {
      for (let i = 0; i < 4096; i++) {
        a[i] = a[i] * 0.999 + Math.sqrt(i + k) * 0.001;
        sum += a[i];
      }
    }
    return [Math.round((perfNow() - t0) * 10) / 10, sum];
  }

  const BENCH_RINGS = [[1, 0], [0.9, 0.6], [0.55, 1.1], [0.2, 1.4]];

  function bench(g3, done, step) {
    const start = perfNow();
    const [cpu, sum] = scriptTime();
    const res = { cpu: cpu, draws: null, fill: null, hz: 60, ms: 0, sum: sum };
    if (!g3) {
      setTimeout(function () {
        res.ms = Math.round(perfNow() - start);
        done(res);
      }, 0);
      return;
    }
    const gl = g3.gl, cv = g3.canvas, keepW = cv.width, keepH = cv.height;
    gl.disable(gl.SCISSOR_TEST);
    cv.width = 320;
    cv.height = 180;
    const rock = new Mesh();
    rock.seed = 7;
    rock.jit = 0.12;
    rock.stack(BENCH_RINGS, 14, [0x8a8076, 0x9a9086, 0xaaa096], 0xb8b0a6, 0.06);
    const sheet = new Mesh();
    sheet.alpha = 26;
    sheet.quad(-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0xffffff, 0, 0, 1);
    const hr = g3.upload(rock), hs = g3.upload(sheet);
    g3.light({ fog: 0x9ab0c8, near: 400, far: 900, top: 0x5080c0, horizon: 0x9ab0c8 });
    const M = new Float32Array(16), times = [];
    let phase = -1, load = 0, last = -1, fillHeld = 0, over = false;

    function end() {
      over = true;
      g3.free(hr);
      g3.free(hs);
      cv.width = keepW;
      cv.height = keepH;
      if (res.draws === null) res.draws = 0;
      if (res.fill === null) res.fill = fillHeld || 0.25;
      res.ms = Math.round(perfNow() - start);
      done(res);
    }

    function stepDone(held) {
      if (step) {
        try { step(phase, load, held); } catch (e) { /* a progress bar must not stop the test */ }
      }
      const ran = perfNow() - start;
      times.length = 0;
      last = -1;
      if (phase === -1) {
        phase = 0;
        load = 8;
      } else if (phase === 0) {
        if (held) res.draws = load;
        if (held && load * 2 < 1024 && ran < 1300) {
          load *= 2;
        } else {
          if (res.draws === null) res.draws = 0;
          phase = 1;
          load = 1;
          cv.width = 640;
          cv.height = 360;
        }
      } else {
        if (held) fillHeld = load;
        if (held && load * 2 < 64 && ran < 2400) load *= 2;
        else end();
      }
    }

    function drawScene() {
      g3.begin(0, 6, -22, 0, 0, 0, 1.0, 1, 200);
      if (phase === 0) {
        for (let i = 0; i < load; i++) {
          const a = i * 2.399, d = 3 + Math.sqrt(i) * 1.6;
          M4.model(M, Math.sin(a) * d, 0, Math.cos(a) * d, i, 0, 0, 1);
          g3.lit(hr, M, 1, 1, 1, 0);
        }
      } else if (phase === 1) {
        M4.ident(g3.vp);
        for (let i = 0; i < load; i++) g3.glow(hs, null, 1, 1, 1, 1, 'mix');
      } else {
        g3.sky(false);
      }
    }

    function frame(now) {
      if (last >= 0) {
        const iv = now - last;
        if (phase >= 0 && iv > 150) {
          stepDone(false);
        } else {
          times.push(iv);
          if (times.length >= 8) {
            const s = times.slice(2).sort((x, y) => x - y), med = s[s.length >> 1];
            if (phase === -1) res.hz = U.clamp(Math.round(1000 / med), 24, 240);
            stepDone(med < Math.max(18.5, 1150 / res.hz));
          }
        }
      }
      if (over) return;
      last = now;
      drawScene();
      requestAnimationFrame(frame);
    }
    // A program's first use (linking, and a software GPU's compiling at its first draw) costs once;
    // it is paid before anything is timed, so that it doesn't fail the first step as a slow frame.
    g3.warm(['sky', 'lit', 'glow']);
    for (const p of [0, 1]) {
      phase = p;
      load = 1;
      drawScene();
    }
    phase = -1;
    load = 0;
    requestAnimationFrame(frame);
  }

  const LADDER = {
    gl: [
      [216, 420, 30, 0, 0, 0, 0, 0.4, 2], [360, 560, 30, 0, 1, 0, 0, 0.6, 3],
      [216, 420, 60, 0, 0, 0, 0, 0.4, 2], [270, 480, 60, 0, 1, 0, 0, 0.5, 3],
      [360, 560, 60, 0, 2, 0, 1, 0.6, 4], [540, 640, 60, 0, 2, 0, 1, 0.75, 4],
      [540, 760, 60, 1, 2, 1, 1, 0.9, 4], [720, 900, 60, 1, 2, 1, 1, 1, 4],
      [1080, 1100, 60, 1, 2, 1, 1, 1, 4],
    ].map(([h, far, fps, look, mirror, waves, sun, detail, wakes]) =>
      ({ h: h, far: far, fps: fps, look: look, mirror: mirror, waves: waves, sun: sun, detail: detail, wakes: wakes })),
    flat: [[112, 150, 30, 0.4], [135, 170, 30, 0.5], [160, 190, 30, 0.6], [160, 200, 60, 0.7],
      [200, 240, 60, 0.85], [240, 280, 60, 1]].map(([h, far, fps, detail]) =>
      ({ h: h, far: far, fps: fps, detail: detail })),
    ray: [[108, 30, 0], [135, 30, 0], [108, 60, 0], [120, 60, 0], [135, 60, 0], [150, 60, 0],
      [180, 60, 0], [216, 60, 1], [270, 60, 1], [360, 60, 1]].map(([h, fps, glow]) =>
      ({ h: h, fps: fps, glow: glow })),
  };

  const MODE_WORD = { gl: '3D', ray: 'ray', flat: '2D' };

  // The 2D renderer's start rung from the script time alone.
  function flatStart(t) {
    if (!t) return 1;
    const c = t.cpu;
    return c < 20 ? 4 : c < 45 ? 3 : c < 90 ? 2 : c < 160 ? 1 : 0;
  }

  const FAMILY_PLAN = {
    pi3: [4, 5, 'a Pi 3\'s GPU'], pi4: [6, 7, 'a Pi 4\'s GPU'], pi5: [7, 8, 'a Pi 5\'s GPU'],
    software: [3, 5, 'fast software WebGL'],
  };

  function tested(v) { return v !== undefined && v !== null; }

  function plan(p, t) {
    p = p || {};
    const start2d = flatStart(t);
    if (!p.webgl1) return { mode: 'flat', rung: start2d, top: 5, why: 'no WebGL in this browser' };
    const strong = !!(t && t.draws >= 128 && t.fill >= 8);
    if (p.software && !strong) {
      return { mode: 'flat', rung: start2d, top: 5, why: 'WebGL here is software (' + (p.renderer || 'no GPU') + ')' };
    }
    const fam = p.software ? 'software' : p.family;
    const f = FAMILY_PLAN[fam] || [6, 8, NAMES[fam === 'mobile' ? 'mobile' : 'desktop']];
    let rung = f[0], top = f[1], why = f[2];
    if (t && tested(t.draws)) {
      const pi = /^pi\d$/.test(fam), d = t.draws, fill = tested(t.fill) ? t.fill : 0;
      if (d < 8 || fill < 0.5) {
        rung = Math.min(rung, 2);
        why += ', slow in the test';
      } else if (d < 24 || fill < 1.5) {
        rung = Math.min(rung, 3);
        why += ', modest in the test';
      } else if (!pi && d >= 512 && fill >= 16) {
        rung = Math.max(rung, 8);
        top = 8;
        why += ', strong in the test';
      } else if (!pi && d >= 256 && fill >= 8) {
        rung = Math.max(rung, 7);
        top = 8;
        why += ', good in the test';
      }
    }
    return { mode: 'gl', rung: Math.min(rung, top), top: top, why: why };
  }

  function helpersFor(p) {
    const nav = window.navigator || {};
    const cores = (p && p.cores) || +nav.hardwareConcurrency || 1;
    return cores >= 4 ? Math.min(3, cores - 2) : 0;
  }

  function planRay(p, t, helpers) {
    p = p || {};
    const cpu = t ? t.cpu : 100;
    const n = helpers === undefined || helpers === null ? helpersFor(p) : Math.max(0, helpers | 0);
    const eff = n >= 2 ? cpu / 1.7 : cpu;
    let rung = eff < 12 ? 9 : eff < 30 ? 8 : eff < 60 ? 7 : eff < 110 ? 6 : eff < 180 ? 4 : 2;
    let cap = 9;
    if (p.family === 'pi3') {
      rung = Math.min(rung, 4);
      cap = 6;
    }
    const fx = !!(p.webgl1 && !p.software);
    const show = !fx || p.family === 'pi3' ? 360 : p.family === 'pi4' ? 540 : 1080;
    const why = 'the processor draws it (script ' + cpu + ' ms' +
      (n ? ', ' + n + ' helpers on other cores' : '') + ')' + (fx ? '; the GPU adds the glow' : '');
    return { mode: 'ray', rung: rung, top: Math.min(cap, rung + 2), why: why, fx: fx, helpers: n, show: show };
  }

  function heldRay(lines, fps) {
    if (!lines && !fps) return null;
    let sizes;
    if (lines) {
      sizes = [lines];
    } else {
      sizes = [];
      for (const r of LADDER.ray) if (sizes.indexOf(r.h) < 0) sizes.push(r.h);
      sizes.sort((a, b) => a - b);
    }
    const out = [];
    for (const rate of fps ? [fps] : [30, 60]) {
      for (const h of sizes) out.push({ h: h, fps: rate, glow: h >= 216 ? 1 : 0 });
    }
    return out;
  }

  function fortyOn(hz) {
    if (!(hz > 0) || hz / 40 < 1.95) return false;
    return Math.abs(hz - 40 * Math.round(hz / 40)) <= 1.2;
  }

  function withForty(ladder, hz) {
    if (!fortyOn(hz)) return ladder;
    let last30 = -1, has60 = false;
    for (let i = 0; i < ladder.length; i++) {
      if (ladder[i].fps === 40) return ladder;
      if (ladder[i].fps === 30) last30 = i;
      if (ladder[i].fps === 60) has60 = true;
    }
    if (last30 < 0 || !has60) return ladder;
    const out = ladder.slice();
    out.splice(last30 + 1, 0, Object.assign({}, ladder[last30], { fps: 40 }));
    out.forty = last30 + 1;
    return out;
  }

  function ladderSig(ladder) {
    return ladder.map((r) => (r.h !== undefined ? r.h : r.name) + '@' + r.fps).join(' ');
  }

  function lastRung(mode) {
    return (LADDER[mode] || LADDER.flat).length - 1;
  }

  function rows(p, t, pl) {
    p = p || {};
    const has = (v) => v !== undefined && v !== null && v !== '';
    let gpu = (p.webgl1 ? '1 yes' : '1 no') + DOT + (p.webgl2 ? '2 yes' : '2 no');
    if (p.webgl1) {
      gpu += DOT + 'max texture ' + p.maxTex + (p.derivatives ? DOT + 'derivatives' : '') +
        (p.highp ? DOT + 'highp' : '');
    }
    const proc = (p.cores || '?') + ' cores' + DOT +
      (p.memory ? p.memory + ' GB (as the browser rounds it)' : 'memory not said') +
      (p.arch ? DOT + p.arch : '') + (p.chrome ? DOT + 'Chromium ' + p.chrome : '');
    let test = 'not run yet';
    if (t) {
      test = (tested(t.draws) ? t.draws + ' draws and ' + t.fill + ' screens of fill at 60 fps' + DOT :
        !p.webgl1 || p.software ? 'no GPU to test' + DOT : '') +
        'script ' + t.cpu + ' ms' + DOT + 'screen ' + t.hz + ' Hz' + DOT + ((t.ms || 0) / 1000).toFixed(1) + ' s';
    }
    const chose = pl ? (pl.mode === 'ray' ? 'drawn by the processor' : MODE_WORD[pl.mode] || MODE_WORD.flat) +
      ', rung ' + pl.rung + ' of ' + lastRung(pl.mode) + ' (up to ' + pl.top + '): ' + pl.why : DASH;
    return [
      ['GPU', has(p.renderer) ? p.renderer : DASH],
      ['Made by', has(p.vendor) ? p.vendor : DASH],
      ['What it is', (NAMES[p.family] || DASH) + (p.caveat ? ' (the browser calls it slow)' : '')],
      ['WebGL', gpu],
      ['Processor', proc],
      ['Test', test],
      ['Chose', chose],
    ];
  }

  function line(p, t, pl) {
    p = p || {};
    const or = (v) => (tested(v) ? v : DASH);
    return [
      p.renderer || NAMES.none,
      'WebGL1 ' + (p.webgl1 ? 'yes' : 'no') + ' WebGL2 ' + (p.webgl2 ? 'yes' : 'no') + (p.software ? ' software' : ''),
      (p.cores || '?') + ' cores ' + (p.memory || '?') + ' GB',
      'draws ' + or(t && t.draws) + ' fill ' + or(t && t.fill),
      'cpu ' + or(t && t.cpu) + ' ms ' + or(t && t.hz) + ' Hz',
      pl ? (MODE_WORD[pl.mode] || MODE_WORD.flat) + ' rung ' + pl.rung + '/' + pl.top : '',
    ].join(' | ');
  }

  function freshRan() {
    return { frames: 0, late: 0, worst: 0, secs: 0, work: 0, low: 1e9 };
  }

  // Steps rungs to hold the frame rate: a rung down when frames run late, a rung up after calm.
  class Governor {
    constructor(ladder, rung, top, change) {
      this.ladder = ladder;
      const last = ladder.length - 1;
      this.rung = U.clamp(rung | 0, 0, last);
      this.top = top === undefined || top === null ? last : U.clamp(top | 0, 0, last);
      this.change = change || null;
      this.lock = false;
      this.fps = 0;
      this.workMs = 0;
      this.log = [];
      this.ref = 1000 / 60;
      this.per = 1;
      this.ran = freshRan();
      this.last = -1;
      this.prev = -1;
      this.win = 0;
      this.n = 0;
      this.late = 0;
      this.workSum = 0;
      this.calm = 0;
      this.quiet = 0;
      this.wait = 0;
      this.frames = 0;
      this.fpsAt = -1;
      this.perFps = 0;
    }

    cur() { return this.ladder[this.rung]; }

    tick(now) {
      if (this.prev >= 0) {
        const d = now - this.prev;
        if (d > 0.2 * this.ref && d < 1.6 * this.ref) this.ref += (d - this.ref) * 0.05;
      }
      this.prev = now;
      const fps = this.cur().fps, iv = 1000 / fps;
      const x = (iv - Math.min(4, 0.45 * this.ref)) / this.ref;
      if (fps !== this.perFps || x > this.per + 0.08 || x < this.per - 1.08) {
        this.per = Math.max(1, Math.ceil(x));
        this.perFps = fps;
      }
      if (this.last >= 0 && now - this.last < (this.per - 0.5) * this.ref) return false;
      if (this.last < 0) this.win = now;
      const gap = this.last >= 0 ? now - this.last : iv;
      this.last = now;
      this.frames++;
      if (this.fpsAt < 0) {
        this.fpsAt = now;
      } else if (now - this.fpsAt >= 1000) {
        this.fps = Math.round(this.frames * 1000 / (now - this.fpsAt));
        if (now >= this.wait && this.fps < this.ran.low) this.ran.low = this.fps;
        this.frames = 0;
        this.fpsAt = now;
      }
      const doc = window.document;
      if ((doc && doc.hidden) || gap > 400) {
        this.reset(now);
        return true;
      }
      if (now < this.wait) {
        this.win = now;
        return true;
      }
      const ran = this.ran;
      ran.frames++;
      ran.secs += gap / 1000;
      if (gap > iv + this.ref / 2) ran.late++;
      if (gap > ran.worst) ran.worst = gap;
      this.n++;
      if (gap > 1.5 * iv) this.late++;
      if (now - this.win >= 2000) this.judge(now, iv);
      return true;
    }

    work(ms) {
      if (this.prev >= this.wait) this.workSum += ms;
      this.workMs += (ms - this.workMs) * 0.05;
      if (ms > this.ran.work) this.ran.work = ms;
    }

    miss(k) {
      if (!(k > 0) || this.prev < this.wait) return;
      this.late += k;
      this.ran.late += k;
    }

    clear(now) {
      this.win = now;
      this.n = 0;
      this.late = 0;
      this.workSum = 0;
    }

    reset(now) {
      this.clear(now);
      this.wait = now + 800;
    }

    hold(ms) {
      const now = this.prev >= 0 ? this.prev : perfNow();
      this.wait = Math.max(this.wait, now + (ms === undefined ? 1500 : ms));
      this.clear(now);
    }

    judge(now, iv) {
      const n = Math.max(1, this.n), share = this.late / n, work = this.workSum / n;
      this.clear(now);
      if (this.lock) return;
      if (share > 0.1 && this.rung > 0) {
        if (this.quiet > 0) this.top = this.rung - 1;
        let target = this.rung - 1, why = 'late ' + Math.round(share * 100) + '%';
        if (work > 0.8 * iv) {
          const fps = this.cur().fps;
          for (let r = this.rung - 1; r >= 0; r--) {
            if (this.ladder[r].fps < fps) { target = r; break; }
          }
          why += ', busy ' + Math.round(work) + ' ms';
        }
        this.calm = 0;
        this.quiet = 0;
        this.set(target, why, now);
      } else if (share === 0 && work < 0.5 * iv) {
        this.calm++;
        if (this.quiet > 0) this.quiet--;
        if (this.calm >= 3 && this.rung < this.top) {
          this.calm = 0;
          this.set(this.rung + 1, 'room to spare', now);
          this.quiet = 2;
        }
      } else {
        this.calm = 0;
        if (this.quiet > 0) this.quiet--;
      }
    }

    set(rung, why, now) {
      rung = U.clamp(rung | 0, 0, this.ladder.length - 1);
      if (rung === this.rung) return;
      const old = this.rung;
      if (now === undefined) now = this.prev >= 0 ? this.prev : perfNow();
      this.rung = rung;
      this.log.push((now / 1000).toFixed(1) + 's ' + old + '\u2192' + rung + ' (' + why + ')');
      if (this.log.length > 12) this.log.shift();
      this.wait = now + 1200;
      this.clear(now);
      if (this.change) this.change(rung, why);
    }
  }

