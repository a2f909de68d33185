// The WebGL renderer on a recording context: what it makes, the calls a frame makes and their
// order, and the members the page host's capture reads.
(function () {
  const { GL, Mesh, M4 } = Mur3D;
  const make = (w, h, opts) => {
    const c = new StubCanvas(w || 64, h || 48);
    const g = new GL(c, opts);
    return { g: g, log: c.gl.log, gl: c.gl };
  };
  const tri = () => {
    const m = new Mesh();
    m.tri(0, 0, 0, 1, 0, 0, 0, 1, 0, 0xffffff);
    return m;
  };
  const names = (log, from) => log.slice(from || 0).map((c) => c[0]);
  const draws = (log, from) => log.slice(from || 0).filter((c) => c[0] === 'drawArrays');

  Check.test('the exports and the members the capture wraps', function () {
    // The carried order of every export; the ones built so far stand in it in that order.
    const order = ['probe', 'family', 'NAMES', 'bench', 'plan', 'rows', 'line', 'LADDER', 'Governor', 'GL', 'Mesh',
      'Flat', 'bake', 'M4', 'px', 'hexRGB', 'Rig', 'Skin', 'Roads', 'Car', 'U', 'Kit', 'Path', 'Chunks', 'Land', 'Trail',
      'Particles', 'camera', 'chase', 'orbit', 'Follow', 'viewOf', 'begin', 'Input', 'Menu', 'Synth', 'game', 'Palette',
      'Tex', 'RayMap', 'Marks', 'Ray', 'Screen', 'planRay', 'heldRay', 'helpersFor', 'wholeSteps', 'ladderSig', 'fortyOn',
      'withForty', 'UI', 'Letters', 'GLYPHS', 'SPECIAL', 'wholeSize', 'Confetti', 'Banners', 'Emblem', 'Stream', 'Slots',
      'touchPaint', 'tiltOption', 'version'];
    const keys = Object.keys(Mur3D);
    Check.eq(keys, order.filter((n) => keys.indexOf(n) >= 0));
    for (const n of ['probe', 'Governor', 'GL', 'Flat', 'Roads', 'Car', 'game', 'Input', 'Menu', 'Synth', 'Palette', 'Tex',
      'RayMap', 'Marks', 'Ray', 'Screen', 'Slots', 'wholeSize', 'version']) {
      Check.ok(keys.indexOf(n) >= 0, n + ' exported');
    }
    Check.eq(Mur3D.version, 5);
    const wrapped = ['upload', 'update', 'free', 'picture', 'texture', 'begin', 'light', 'hold', 'shine', 'wind',
      'mirror', 'still', 'lit', 'moved', 'shadows', 'caster', 'shadowsDone', 'through', 'dome', 'fx', 'bloom',
      'grade', 'glow', 'sea', 'sky', 'water'];
    for (const n of wrapped) Check.ok(Object.prototype.hasOwnProperty.call(GL.prototype, n), 'GL.prototype.' + n);
    Check.ok(Object.prototype.hasOwnProperty.call(Mur3D.UI.prototype, 'show'), 'UI.prototype.show');
    Check.eq(Mur3D.UI.ORD, [0, 1, 2, 0, 2, 3]);
    const { g } = make();
    for (const n of wrapped) Check.ok(!Object.prototype.hasOwnProperty.call(g, n), 'not an own member: ' + n);
  });

  Check.test('internal work goes through upload, update and picture, as a capture wrapping them sees it', function () {
    const seen = [];
    const saved = {};
    for (const name of ['upload', 'update', 'picture']) {
      saved[name] = GL.prototype[name];
      GL.prototype[name] = function () {
        const r = saved[name].apply(this, arguments);
        seen.push([name, arguments[0] && arguments[0].constructor && arguments[0].constructor.name]);
        return r;
      };
    }
    try {
      const { g } = make();
      const m = tri();
      const h = g.upload(m, true);
      g.begin(0, 0, 5, 0, 0, 0, 1, 0.1, 100);
      g.dome(null, 0);
      g.fx(h, m);
      const ui = new Mur3D.UI();
      ui.rect(0, 0, 1, 1);
      ui.show(g);
      Check.eq(seen.map((x) => x[0]), ['upload', 'upload', 'update', 'picture']);
      Check.eq(seen[3][1], 'StubCanvas', 'the letter sheet');
      Check.ok(seen.length === 4 && g.domeH && g.domeH.n === 1152, 'the dome mesh');
    } finally {
      Object.assign(GL.prototype, saved);
    }
  });

  Check.test('making the renderer', function () {
    StubCanvas.noWebGL = true;
    Check.throws(() => new GL(new StubCanvas()), 'no WebGL');
    StubCanvas.noWebGL = false;
    const { g, log, gl } = make(64, 48, { antialias: true });
    Check.eq(gl.options, { antialias: true, alpha: false, depth: true, stencil: false, premultipliedAlpha: false,
      preserveDrawingBuffer: false, powerPreference: 'high-performance' });
    Check.eq(Object.keys(g.P), ['lit', 'glow', 'sky']);
    Check.ok(g.P.lit && g.P.glow && g.P.sky, 'made at once');
    Check.eq(g.P.sky.xy, 0, 'aXY');
    Check.eq([g.flip, g.held, g.windG, g.vh, Array.from(g.tint)], [0, 8, 1.6, 48, [1, 1, 1]]);
    Check.near(g.L.sun, [0.4, 0.8, 0.3], 1e-6);
    Check.eq([Array.from(g.L.fog), g.L.fogCol.length, g.sh.lvp.length, g.vp.length, g.skyVP.length], [[60, 200], 3, 16, 16, 16]);
    const tail = names(log).filter((n) => /^(enable|depthFunc|cullFace|frontFace|pixelStorei)$/.test(n));
    Check.eq(tail, ['enable', 'depthFunc', 'enable', 'cullFace', 'frontFace', 'pixelStorei']);
    Check.eq(callsNamed(log, 'depthFunc')[0][1], gl.LEQUAL);
    Check.eq(callsNamed(log, 'bindAttribLocation').slice(0, 5).map((c) => [c[2], c[3]]),
      [[0, 'aPos'], [0, 'aXY'], [1, 'aNor'], [1, 'aUV'], [2, 'aCol']]);
  });

  Check.test('programs: made on first use, a failure stored as null, can and warm', function () {
    const { g, gl } = make();
    const all = ['lit', 'glow', 'sky', 'sea', 'skySun', 'seaWave', 'still', 'stillWind', 'stillShade',
      'stillWindShade', 'cast', 'move', 'dome', 'water', 'waterRich', 'fx', 'fxDots', 'ui', 'bright', 'blur',
      'glowAdd', 'grade'];
    g.warm(all);
    for (const n of all) Check.ok(g.P[n], n);
    Check.ok(g.can('waves') && g.can('sun') && !g.can('rain'), 'can');
    Check.ok('uLVP' in g.P.stillShade.u && !('uLVP' in g.P.still.u) && 'uWind' in g.P.stillWind.u, 'variants by define');
    Check.ok('uShadeTex' in g.P.stillWindShade.u && 'uWind' in g.P.stillWindShade.u);
    Check.eq([g.prog('nothing'), g.prog('toString')], [null, null]);
    gl.failLink = true;
    Check.eq(g.prog('blur'), g.P.blur, 'a made program is kept');
    const f = make();
    f.gl.failLink = true;
    Check.eq(f.g.prog('grade'), null);
    Check.eq(f.g.failed.grade, 'link');
    Check.eq(f.g.grade({}), false);
    Check.eq(f.g.bloom({}), false);
    Check.eq(f.g.shadows({}), false);
    const nd = new StubCanvas(8, 8);
    nd.getContext = function (kind, o) {
      const c = StubCanvas.prototype.getContext.call(this, kind, o);
      c.noDerivatives = true;
      return c;
    };
    const g2 = new GL(nd);
    Check.eq([g2.derivatives, g2.can('waves'), g2.prog('seaWave')], [false, false, null]);
  });

  Check.test('shared uniforms go once per frame value; hold, shine, mirror and light send again', function () {
    const { g, log } = make();
    const h = g.upload(tri());
    g.begin(0, 2, 10, 0, 0, 0, 1, 0.1, 100);
    let from = log.length;
    g.still(h);
    g.still(h);
    Check.eq(callsNamed(log.slice(from), 'useProgram').length, 1);
    Check.eq(callsNamed(log.slice(from), 'uniformMatrix4fv').length, 1, 'uVP once');
    for (const [what, call] of [['hold', () => g.hold(2)], ['shine', () => g.shine(1, 0.5, 0.5)],
      ['mirror', () => g.mirror(false)], ['light', () => g.light({})], ['wind', () => g.wind(1, 0, 0)]]) {
      call();
      from = log.length;
      g.still(h);
      Check.eq(callsNamed(log.slice(from), 'uniformMatrix4fv').length, 1, what + ' sends again');
    }
    g.hold(0);
    Check.eq(g.held, 8);
    g.hold(-3);
    Check.eq(g.held, 8);
    from = log.length;
    g.still(h);
    const cap = callsNamed(log.slice(from), 'uniform1f').find((c) => c[1].name === 'uCap');
    Check.eq(cap[2], 8);
  });

  Check.test('light: text and numbers, fog sets the air towards the sun until fogSun is given', function () {
    const a = make().g, b = make().g;
    a.light({ sunCol: '#ff8000', fog: '#102030', sun: [0, 2, 0], near: 5, far: 50 });
    b.light({ sunCol: 0xff8000, fog: 0x102030 });
    Check.near(a.L.sunCol, b.L.sunCol, 0);
    Check.near(a.L.sunCol, [1, 128 / 255, 0], 1e-6);
    Check.near(a.L.fogSun, a.L.fogCol, 0);
    Check.near(a.L.sun, [0, 1, 0], 0);
    Check.eq(Array.from(a.L.fog), [5, 50]);
    a.light({ fogSun: 0xffffff });
    a.light({ fog: 0x000000 });
    Check.near([a.L.fogCol, a.L.fogSun].map((v) => Array.from(v)).flat(), [0, 0, 0, 1, 1, 1], 0);
  });

  Check.test('begin: view, projection, sky, counts, split screen', function () {
    const { g, log, gl } = make(200, 100);
    g.light({ fog: 0x336699 });
    const h = g.upload(tri());
    g.begin(1, 2, 3, 4, 0, -5, 0.9, 0.5, 300);
    const clear = callsNamed(log, 'clearColor').pop();
    Check.near(clear.slice(1), [0x33 / 255, 0x66 / 255, 0x99 / 255, 1], 1e-6);
    const view = M4.look(new Float32Array(16), 1, 2, 3, 4, 0, -5, 0, 1, 0);
    const proj = M4.persp(new Float32Array(16), 0.9, 2, 0.5, 300);
    Check.near(g.vp, M4.mul(new Float32Array(16), proj, view), 1e-6, 'vp');
    view[12] = view[13] = view[14] = 0;
    Check.near(g.skyVP, M4.mul(new Float32Array(16), proj, view), 1e-6, 'skyVP');
    Check.eq([Array.from(g.eye), g.fov, g.vh, g.aspect], [[1, 2, 3], Math.fround(0.9) === 0.9 ? 0.9 : 0.9, 100, 2]);
    g.still(h);
    g.lit(h);
    Check.eq([g.calls, g.tris], [2, 2]);
    g.begin(0, 5, 5, 0, 0, 0, 1, 0.1, 100, 0, [0, 50, 100, 50]);
    Check.eq([g.calls, g.tris], [2, 2], 'a view below the top keeps the counts');
    Check.eq(callsNamed(log, 'viewport').pop().slice(1), [0, 0, 100, 50]);
    Check.eq(callsNamed(log, 'enable').pop()[1], gl.SCISSOR_TEST);
    g.begin(0, 5, 5, 0, 0, 0, 1, 0.1, 100, 0, [100, 0, 100, 50]);
    Check.eq([g.calls, g.vh, g.aspect], [0, 50, 2]);
    // A roll leans the camera's up to the screen's right.
    g.begin(0, 0, 0, 0, 0, 10, 1, 0.1, 100, 0.3);
    Check.near([g.view[1], g.view[5]], [-Math.sin(0.3), Math.cos(0.3)], 1e-6, 'up leans to the unrolled right (-x)');
    g.mirror(true);
    Check.eq(g.flip, 1);
    g.begin(0, 0, 0, 0, 0, 10, 1, 0.1, 100);
    Check.eq(g.flip, 0, 'mirror images end with begin');
    Check.eq(callsNamed(log, 'frontFace').pop()[1], gl.CCW);
  });

  Check.test('a handle with no vertices draws nothing and counts no call', function () {
    const { g, log } = make();
    const h = g.upload(new Mesh());
    g.begin(0, 0, 5, 0, 0, 0, 1, 0.1, 100);
    const from = log.length;
    g.still(h); g.lit(h); g.moved(h); g.glow(h); g.fx(h); g.sea(h); g.water(h);
    Check.eq([draws(log, from).length, g.calls], [0, 0]);
    Check.eq([h.n, h.r, typeof h.x], [0, 0, 'number']);
  });

  Check.test('upload, update and free', function () {
    const { g, log, gl } = make();
    const m = tri();
    let from = log.length;
    const h = g.upload(m);
    Check.eq([h.n, h.cap], [3, 3]);
    Check.ok(h.vao && h.buf, 'buffer and vertex-array object');
    const data = callsNamed(log.slice(from), 'bufferData')[0];
    Check.eq([data[2].byteLength, data[3]], [60, gl.STATIC_DRAW]);
    const dyn = new Mesh(1024);
    for (let i = 0; i < 300; i++) dyn.put(i, 0, 0, 0, 1, 0, 1, 1, 1, 255, 0);
    from = log.length;
    const d = g.upload(dyn, true);
    Check.eq(callsNamed(log.slice(from), 'bufferData')[0].slice(2), [1024 * 20, gl.DYNAMIC_DRAW]);
    from = log.length;
    g.update(d, dyn);
    const sent = callsNamed(log.slice(from), 'bufferSubData');
    Check.eq([sent.length, sent[0][2], sent[0][3].byteLength], [1, 0, 512 * 20]);
    g.update(d, dyn);
    Check.ok(callsNamed(log, 'bufferSubData').pop()[3] === sent[0][3], 'the same view next frame');
    const small = new Mesh(300);
    for (let i = 0; i < 300; i++) small.put(i, 0, 0, 0, 1, 0, 1, 1, 1, 255, 0);
    const s = g.upload(small, true);
    g.update(s, small);
    Check.eq(callsNamed(log, 'bufferSubData').pop()[3].byteLength, 300 * 20, 'at most the capacity');
    small.room(100);
    small.n = 400;
    from = log.length;
    g.update(s, small);
    Check.eq(callsNamed(log.slice(from), 'bufferData')[0][2], 600 * 20, 'a grown mesh gets room');
    Check.eq(s.n, 400);
    const fresh = {};
    g.update(fresh, tri());
    Check.ok(fresh.buf && fresh.n === 3, 'a handle never uploaded gets a buffer');
    from = log.length;
    g.free(h);
    Check.eq(names(log, from), ['deleteBuffer', 'deleteVertexArrayOES']);
    Check.eq(h.n, 0);
  });

  Check.test('without the vertex-array extension the attributes are set when the mesh changes', function () {
    const c = new StubCanvas(8, 8);
    c.getContext = function (kind, o) {
      const x = StubCanvas.prototype.getContext.call(this, kind, o);
      x.noVao = true;
      return x;
    };
    const g = new GL(c), log = c.gl.log;
    Check.eq(g.vao, null);
    const a = g.upload(tri()), b = g.upload(tri());
    g.begin(0, 0, 5, 0, 0, 0, 1, 0.1, 100);
    let from = log.length;
    g.still(a); g.still(a);
    Check.eq(callsNamed(log.slice(from), 'vertexAttribPointer').length, 3);
    g.still(b);
    Check.eq(callsNamed(log.slice(from), 'vertexAttribPointer').length, 6);
    const p = callsNamed(log.slice(from), 'vertexAttribPointer').slice(0, 3).map((x) => x.slice(1));
    Check.eq(p, [[0, 3, c.gl.FLOAT, false, 20, 0], [1, 4, c.gl.BYTE, true, 20, 12], [2, 4, c.gl.UNSIGNED_BYTE, true, 20, 16]]);
  });

  Check.test('a frame of the second way: the sun picture first, then the view', function () {
    const { g, log, gl } = make(64, 48);
    const ground = g.upload(tri()), mover = g.upload(tri()), fxm = new Mesh(), fxh = g.upload(fxm, true);
    fxm.put(0, 0, 0, 0, 1, 0, 255, 255, 255, 255, 127);
    const sky = g.texture({ width: 4, height: 4 }, false);
    const start = log.length;
    Check.eq(g.shadows({ x: 3.1, z: -2, size: 512 }), true);
    Check.eq([g.sh.size, g.sh.on, g.sh.n, g.sh.dark, g.sh.bias], [512, false, 0, 0.58, 0.06 / 80]);
    g.caster(mover, M4.model(new Float32Array(16), 1, 2, 3, 0, 0, 0, 1));
    g.caster(new Mesh());
    g.caster(mover);
    Check.eq(g.sh.n, 2, 'only casters with vertices count');
    g.shadowsDone();
    Check.eq(g.sh.on, true);
    g.begin(0, 10, 20, 0, 0, 0, 1, 0.1, 200);
    g.dome(sky, 0.25);
    g.still(ground);
    g.moved(mover, null, 1, 0, 0, 0, 0.5);
    g.fx(fxh, fxm, 0.5);
    Check.eq(g.bloom({ size: 0.25 }), true);
    Check.eq(g.grade({ curve: 0.3 }), true);
    const fb = callsNamed(log.slice(start), 'bindFramebuffer').map((c) => (c[2] ? c[2].kind : null));
    Check.eq(fb.slice(0, 4), ['framebuffer', null, 'framebuffer', null], 'made, drawn into, then back to the canvas');
    const progs = callsNamed(log.slice(start), 'useProgram').map((c) => Object.keys(g.P).find((k) => g.P[k] && g.P[k].p === c[1]));
    Check.eq(progs, ['cast', 'dome', 'stillShade', 'move', 'fxDots', 'bright', 'blur', 'glowAdd', 'grade']);
    const modes = draws(log, start).map((c) => [c[1], c[3]]);
    Check.eq(modes.map((m) => m[0]), [gl.TRIANGLES, gl.TRIANGLES, gl.TRIANGLES, gl.TRIANGLES, gl.TRIANGLES, gl.POINTS,
      gl.TRIANGLE_STRIP, gl.TRIANGLE_STRIP, gl.TRIANGLE_STRIP, gl.TRIANGLE_STRIP, gl.TRIANGLE_STRIP]);
    Check.eq(g.calls, 1 + 1 + 1 + 1 + 4 + 1, 'dome, still, moved, fx, bloom 4, grade 1 since begin');
    Check.eq(g.domeH.n, 8 * 24 * 6);
    Check.ok(g.domeH.vao, 'the dome went through upload');
    // The sun's picture is bound on unit 2 for the shade programs.
    const act = log.slice(start).findIndex((c) => c[0] === 'activeTexture' && c[1] === gl.TEXTURE2 &&
      log[start + log.slice(start).indexOf(c) + 1][2] === g.sh.tex);
    Check.ok(act >= 0, 'unit 2 holds the sun picture');
    // The middle is snapped to whole pixels of the sun's picture.
    const pix = 48 / 512, sun = Array.from(g.L.sun), len = Math.hypot(...sun);
    for (let i = 0; i < 3; i++) sun[i] /= len;
    const lvp = M4.mul(new Float32Array(16), M4.ortho(new Float32Array(16), -24, 24, -24, 24, 40, 120),
      M4.look(new Float32Array(16), Math.round(3.1 / pix) * pix + 80 * sun[0], 80 * sun[1],
        Math.round(-2 / pix) * pix + 80 * sun[2], Math.round(3.1 / pix) * pix, 0, Math.round(-2 / pix) * pix, 0, 1, 0));
    Check.near(g.sh.lvp, lvp, 1e-5, 'the sun looks at the snapped middle');
    Check.near(g.sh.k, 1, 0);
  });

  Check.test('shadows: the sun raised, k from its height, off with null, casters outside draw nothing', function () {
    const { g, log } = make();
    const h = g.upload(tri());
    let from = log.length;
    g.caster(h);
    Check.eq([draws(log, from).length, g.sh.n], [0, 0], 'a caster before shadows');
    g.shadows({ sun: [1, 0, 0] });
    Check.eq(g.sh.k, 0, 'a sun at height 0');
    g.caster(h);
    g.shadowsDone();
    Check.eq([g.sh.n, g.sh.on], [1, false], 'cast but the sun is down');
    from = log.length;
    g.caster(h);
    Check.eq(draws(log, from).length, 0, 'a caster after shadowsDone');
    g.shadows({ sun: [0.2, 1, 0.1] });
    g.caster(h);
    g.shadowsDone();
    Check.eq(g.sh.on, true);
    Check.eq(g.shadows(null), false);
    Check.eq(g.sh.on, false);
    // A low sun is raised so that a metre of height throws at most `cap` metres.
    g.shadows({ sun: [10, 1, 0], cap: 2 });
    const way = [g.sh.v[2], g.sh.v[6], g.sh.v[10]];
    Check.near(way, [2 / Math.sqrt(5), 1 / Math.sqrt(5), 0], 1e-6);
    Check.near(g.sh.k, Math.min(1, 1 / Math.hypot(10, 1) / 0.1), 1e-6);
    // Straight overhead still gives a proper view.
    g.shadows({ sun: [0, 1, 0] });
    Check.ok(g.sh.lvp.every(Number.isFinite) && Math.abs(g.sh.lvp[0]) > 0, 'overhead');
    const before = g.sh.tex;
    g.shadows({ size: 256 });
    Check.ok(g.sh.tex !== before && g.sh.size === 256, 'remade for a new size');
  });

  Check.test('still picks its program by wind and shadows', function () {
    const { g, log } = make();
    const h = g.upload(tri());
    const used = () => {
      const c = callsNamed(log, 'useProgram').pop();
      return Object.keys(g.P).find((k) => g.P[k] && g.P[k].p === c[1]);
    };
    g.begin(0, 0, 5, 0, 0, 0, 1, 0.1, 100);
    g.still(h);
    Check.eq(used(), 'still');
    g.wind(1, 0.5);
    g.still(h);
    Check.eq(used(), 'stillWind');
    g.shadows({});
    g.caster(h);
    g.shadowsDone();
    g.still(h);
    Check.eq(used(), 'stillWindShade');
    g.wind(1, 0);
    g.still(h);
    Check.eq(used(), 'stillShade');
    Check.eq([g.windT, g.windy, g.windG], [1, 0, 1.6]);
  });

  Check.test('bloom and grade passes', function () {
    const { g, log, gl } = make(1280, 720);
    let from = log.length;
    g.bloom({});
    Check.eq(draws(log, from).length, 4);
    Check.eq([g.bl.w, g.bl.h], [320, 180]);
    const vps = callsNamed(log.slice(from), 'viewport').map((c) => c.slice(1));
    Check.eq(vps, [[0, 0, 320, 180], [0, 0, 320, 180], [0, 0, 320, 180], [0, 0, 1280, 720]]);
    const blends = callsNamed(log.slice(from), 'blendFunc').map((c) => c.slice(1));
    Check.eq(blends, [[gl.ONE, gl.ONE]]);
    const cut = callsNamed(log.slice(from), 'uniform2f').filter((c) => c[1].name === 'uCut' || c[1].name === 'uPure');
    Check.eq(cut.map((c) => c.slice(2)), [[0.62, 0.95], [-1, 0]]);
    from = log.length;
    g.bloom({ size: 0.001, wide: 0.5, power: 0.8, pure: [0.3, 0.55] });
    Check.eq([draws(log, from).length, g.bl.w, g.bl.h], [7, 8, 8], 'four passes and three more for the wide glow');
    const powers = callsNamed(log.slice(from), 'uniform1f').filter((c) => c[1].name === 'uPower').map((c) => c[2]);
    Check.near(powers, [0.8, 0.4], 1e-12);
    Check.eq(callsNamed(log.slice(from), 'uniform2f').filter((c) => c[1].name === 'uPure')[0].slice(2), [0.3, 0.55]);
    const after = names(log).slice(-4);
    Check.eq(after, ['disable', 'enable', 'enable', 'depthMask'], 'depth, culling and depth writes on again');
    from = log.length;
    g.grade({ warm: [1, 0.9, 0.8] });
    Check.eq(draws(log, from).length, 1);
    Check.eq(callsNamed(log.slice(from), 'copyTexSubImage2D').length, 1);
    Check.eq(callsNamed(log.slice(from), 'uniform4f').find((c) => c[1].name === 'uGrade').slice(2), [1, 0, 1, 0]);
  });

  Check.test('see-through: glow, fx blending and dot size, sky and water', function () {
    const { g, log, gl } = make(100, 100);
    const h = g.upload(tri());
    g.begin(0, 0, 5, 0, 0, 0, Math.PI / 2, 0.1, 100);
    let from = log.length;
    g.glow(h, null, 1, 1, 1, 1, 'add', 0.5);
    Check.eq(callsNamed(log.slice(from), 'blendFunc')[0].slice(1), [gl.SRC_ALPHA, gl.ONE]);
    Check.near(callsNamed(log.slice(from), 'uniform1f').find((c) => c[1].name === 'uPoint')[2], 0.5 * 100 / 2, 1e-9);
    Check.eq(draws(log, from)[0][1], gl.POINTS);
    from = log.length;
    g.fx(h, null, 0, 1, 2);
    Check.eq(draws(log, from)[0].slice(1), [gl.TRIANGLES, 1, 2]);
    Check.eq(callsNamed(log.slice(from), 'blendFunc')[0].slice(1), [gl.ONE, gl.ONE_MINUS_SRC_ALPHA]);
    Check.eq(callsNamed(log.slice(from), 'depthMask').map((c) => c[1]), [false, true]);
    from = log.length;
    g.sky(true);
    Check.eq(draws(log, from)[0].slice(1), [gl.TRIANGLE_STRIP, 0, 4]);
    const f = callsNamed(log.slice(from), 'uniform3f').find((c) => c[1].name === 'uSkyF');
    Check.near(f.slice(2), [0, 0, -1], 1e-6, 'looking along -z');
    from = log.length;
    g.water(h, null, null, 0, 0, 10, 2500, {});
    Check.eq(callsNamed(log.slice(from), 'enable').length, 0, 'opaque unless the game sees under');
    Check.near(callsNamed(log.slice(from), 'uniform4f').find((c) => c[1].name === 'uSea').slice(2), [0, 0, 10, 500], 1e-9);
    Check.eq(callsNamed(log.slice(from), 'uniform4f').find((c) => c[1].name === 'uLook').slice(2, 4), [0, 0]);
    g.seeUnder = true;
    from = log.length;
    g.water(h, null, null, 0, 0, 10, 1, { rich: true });
    Check.eq(callsNamed(log.slice(from), 'enable')[0][1], gl.BLEND);
    Check.near(callsNamed(log.slice(from), 'uniform4f').find((c) => c[1].name === 'uLook').slice(2), [0.1, 0.62, 0.14, 0.8], 1e-9);
    from = log.length;
    g.sea(h, null, 0, 0, 10, 1, 0.5);
    Check.ok(callsNamed(log.slice(from), 'useProgram')[0][1] === g.P.seaWave.p, 'waves where the renderer can');
    g.through(true);
    Check.eq(callsNamed(log, 'disable').pop()[1], gl.DEPTH_TEST);
    g.through(false);
    Check.eq(callsNamed(log, 'enable').pop()[1], gl.DEPTH_TEST);
    Check.ok(g.sees(0, 0, 0, 1) && !g.sees(0, 0, 50, 1), 'sees');
  });

  Check.test('pictures', function () {
    const { g, log, gl } = make();
    const c = new StubCanvas(4, 4);
    let from = log.length;
    g.picture(c, { repeat: true, nearest: true, rgba: true });
    const p = (name) => callsNamed(log.slice(from), 'texParameteri').find((x) => x[2] === gl[name])[3];
    Check.eq([p('TEXTURE_WRAP_S'), p('TEXTURE_WRAP_T'), p('TEXTURE_MAG_FILTER'), p('TEXTURE_MIN_FILTER')],
      [gl.REPEAT, gl.REPEAT, gl.NEAREST, gl.NEAREST]);
    Check.eq(callsNamed(log.slice(from), 'texImage2D')[0][3], gl.RGBA);
    from = log.length;
    g.picture(c, { round: true, mip: true });
    Check.eq([p('TEXTURE_WRAP_S'), p('TEXTURE_WRAP_T'), p('TEXTURE_MAG_FILTER'), p('TEXTURE_MIN_FILTER')],
      [gl.REPEAT, gl.CLAMP_TO_EDGE, gl.LINEAR, gl.LINEAR_MIPMAP_NEAREST]);
    Check.eq(callsNamed(log.slice(from), 'generateMipmap').length, 1);
    Check.eq(callsNamed(log.slice(from), 'texImage2D')[0][3], gl.RGB);
    from = log.length;
    const bytes = new Uint8ClampedArray(16);
    const t = g.picture(null, { data: [bytes, 2, 2] });
    Check.eq(t.kind, 'texture');
    const up = callsNamed(log.slice(from), 'texImage2D')[0];
    Check.eq([up[3], up[4], up[5], up[9].constructor.name, up[9].buffer === bytes.buffer], [gl.RGBA, 2, 2, 'Uint8Array', true]);
    from = log.length;
    g.texture(c, true);
    Check.eq([p('TEXTURE_MIN_FILTER'), callsNamed(log.slice(from), 'texImage2D')[0][3]], [gl.LINEAR_MIPMAP_NEAREST, gl.RGB]);
  });

  Check.test('UI.show: the sheet as a picture, the vertex bytes, nothing sent again unchanged', function () {
    const { g, log, gl } = make(640, 360);
    const ui = new Mur3D.UI();
    ui.begin(320, 180);
    let from = log.length;
    ui.show(g);
    Check.eq(log.length, from, 'an empty list draws nothing');
    ui.rect(10, 20, 30, 40, 0x102030, 0.5);
    ui.show(g);
    Check.ok(ui.tex && ui.tex.kind === 'texture' && ui.g3 === g, 'the sheet became a picture');
    Check.eq(callsNamed(log.slice(from), 'texImage2D')[0][3], gl.RGBA);
    const sub = callsNamed(log.slice(from), 'bufferSubData');
    Check.eq([sub.length, sub[0][3].byteLength, ui.vu.byteLength], [1, 120, 512 * 6 * 20]);
    const f = new Float32Array(ui.vu.buffer, 0, 30);
    const v = (k) => Array.from(f.subarray(k * 5, k * 5 + 4));
    Check.near([v(0), v(1), v(2), v(3), v(4), v(5)].flat(), [[10, 20, 2 / 256, 42 / 128], [40, 20, 6 / 256, 42 / 128],
      [40, 60, 6 / 256, 46 / 128], [10, 20, 2 / 256, 42 / 128], [40, 60, 6 / 256, 46 / 128],
      [10, 60, 2 / 256, 46 / 128]].flat(), 1e-7, 'corners 0, 1, 2, 0, 2, 3');
    Check.eq(Array.from(ui.vu.subarray(16, 20)), [16, 32, 48, 127]);
    const draw = draws(log, from);
    Check.eq(draw.map((c) => c.slice(1)), [[gl.TRIANGLES, 0, 6]]);
    Check.eq(callsNamed(log.slice(from), 'uniform2f').find((c) => c[1].name === 'uSize').slice(2), [320, 180]);
    from = log.length;
    ui.show(g);
    Check.eq([callsNamed(log.slice(from), 'bufferSubData').length, callsNamed(log.slice(from), 'texImage2D').length], [0, 0],
      'unchanged: nothing sent');
    Check.eq(draws(log, from).length, 1);
    for (let i = 0; i < 599; i++) ui.rect(i, 0, 1, 1);
    from = log.length;
    ui.show(g);
    Check.eq([ui.vu.byteLength, callsNamed(log.slice(from), 'bufferData')[0][2]], [1024 * 120, 1024 * 120]);
  });

  Check.test('UI.show in 2D: blocks fill, letters come from tinted sheets', function () {
    const canvas = new StubCanvas(640, 360), ctx = canvas.getContext('2d');
    const ui = new Mur3D.UI();
    ui.begin(320, 180);
    ui.rect(1, 2, 3, 4, 0xff0000);
    ui.text('A', 0, 0, 1, 0x00ff00);
    ui.arrow(50, 50, 4, 0.5, 0x0000ff);
    ui.show(null, ctx);
    const n = ctx.calls.map((c) => c[0]);
    Check.eq(ctx.calls.find((c) => c[0] === 'scale').slice(1), [2, 2]);
    Check.eq(ctx.calls.find((c) => c[0] === 'fillRect').slice(1), [1, 2, 3, 4]);
    Check.eq(n.filter((x) => x === 'drawImage').length, 2);
    Check.eq(n.filter((x) => x === 'rotate').length, 1);
    Check.eq(ui.tints.size, 2);
  });

  Check.test('the grid screen on WebGL: its own context, crisp blocks, the glow program, state set back after the list', function () {
    const flat = new StubCanvas(8, 8), c = new StubCanvas(8, 8), s = new Mur3D.Screen(flat, c, true), gl = c.gl, log = gl.log;
    Check.ok(s.gl === gl && s.g3.gl === gl && s.g3.canvas === c, 'the screen draws on its own context');
    Check.eq(gl.options, { antialias: false, alpha: false, depth: false, preserveDrawingBuffer: false });
    Check.eq([s.size(40, 20, 120, 60), s.size(40, 20, 120, 60)], [true, false]);
    Check.eq([c.width, c.height, s.u8.length, s.u32.length], [120, 60, 3200, 800]);
    const uniforms = (from) => {
      const out = {};
      for (const k of log.slice(from)) if (/^uniform/.test(k[0])) out[k[1].name] = k.slice(2);
      return out;
    };
    const programs = (from) => callsNamed(log.slice(from), 'useProgram').map((k) => k[1]);
    let from = log.length;
    s.u32[0] = 0xff0000ff;
    s.present(0, 0);
    const up = callsNamed(log.slice(from), 'texSubImage2D')[0];
    Check.eq([up[5], up[6], up[9] === s.u8], [40, 20, true], 'the picture uploaded over the texture');
    Check.eq(draws(log, from).map((k) => k.slice(1)), [[gl.TRIANGLE_STRIP, 0, 4]]);
    Check.near([uniforms(from).uSize, uniforms(from).uSharp].flat(), [40, 20, 1 / 40, 1 / 20, 3, 3, 0.5 - 0.5 / 3, 0.5 - 0.5 / 3],
      1e-9, 'three canvas pixels a picture pixel, one of them blended');
    Check.eq(uniforms(from).uVig, [0]);
    const plain = programs(from)[0];
    from = log.length;
    s.present(0.5);
    Check.ok(programs(from)[0] !== plain, 'a glow has its own program');
    Check.eq([uniforms(from).uGlow, uniforms(from).uVig], [[0.5], [0.35]]);
    from = log.length;
    s.crisp = false;
    s.present(0, 0);
    Check.eq([programs(from)[0] === plain, uniforms(from).uSharp], [true, [1, 1, 0, 0]], 'smooth all through');

    // The list is drawn through g3 with a sheet picked nearest; the next present sets back what it left.
    const ui = new Mur3D.UI();
    ui.begin(120, 60);
    ui.text('A', 1, 1, 1, 0xffffff);
    from = log.length;
    s.show(ui);
    const p = (name) => callsNamed(log.slice(from), 'texParameteri').find((k) => k[2] === gl[name])[3];
    Check.eq([p('TEXTURE_MAG_FILTER'), p('TEXTURE_MIN_FILTER'), ui.g3 === s.g3], [gl.NEAREST, gl.NEAREST, true]);
    Check.eq(draws(log, from).map((k) => k[1]), [gl.TRIANGLES]);
    from = log.length;
    s.present(0, 0);
    Check.eq(callsNamed(log.slice(from), 'disable').map((k) => k[1]).sort(),
      [gl.BLEND, gl.DEPTH_TEST, gl.CULL_FACE, gl.SCISSOR_TEST].sort(), 'blending, depth, culling and scissor off');
    Check.eq(callsNamed(log.slice(from), 'bindBuffer')[0][2], s.quad);
    Check.eq(programs(from), [plain]);

    // A plain program that doesn't link: the 2D canvas.
    const c2 = new StubCanvas(8, 8);
    c2.getContext('webgl').failLink = true;
    const s2 = new Mur3D.Screen(flat, c2, true);
    Check.eq([s2.gl, !!s2.ctx], [null, true]);
  });
})();
