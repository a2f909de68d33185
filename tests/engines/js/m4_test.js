// M4 against gl-matrix's results (m4_reference.js), the plane test, and the small tools.
(function () {
  const M4 = Mur3D.M4, U = Mur3D.U, out = () => new Float32Array(16);

  Check.test('M4 matches gl-matrix to 1e-5', function () {
    const R = M4_REFERENCE;
    for (const c of R.persp) Check.near(M4.persp(out(), ...c.args), c.out, 1e-5, 'persp ' + c.args);
    for (const c of R.ortho) Check.near(M4.ortho(out(), ...c.args), c.out, 1e-5, 'ortho ' + c.args);
    for (const c of R.look) Check.near(M4.look(out(), ...c.args), c.out, 1e-5, 'look ' + c.args);
    for (const c of R.mul) Check.near(M4.mul(out(), c.a, c.b), c.out, 1e-4, 'mul');
    for (const c of R.model) Check.near(M4.model(out(), ...c.args), c.out, 1e-5, 'model ' + c.args);
  });

  Check.test('M4.mul may write into either input; look takes arrays too', function () {
    const c = M4_REFERENCE.mul[0];
    const a = Float32Array.from(c.a), b = Float32Array.from(c.b);
    Check.near(M4.mul(a, a, Float32Array.from(c.b)), c.out, 1e-4, 'into a');
    Check.near(M4.mul(b, Float32Array.from(c.a), b), c.out, 1e-4, 'into b');
    const l = M4_REFERENCE.look[0].args;
    Check.near(M4.look(out(), l.slice(0, 3), l.slice(3, 6), l.slice(6, 9)), M4_REFERENCE.look[0].out, 1e-5);
    Check.eq(Array.from(M4.ident(out())), [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
  });

  Check.test('planes and sees cull what lies outside the view', function () {
    const view = M4.look(out(), 0, 0, 0, 0, 0, -1, 0, 1, 0), proj = M4.persp(out(), 1, 1, 0.1, 100);
    const planes = M4.planes(new Float32Array(24), M4.mul(out(), proj, view));
    const cases = [[0, 0, -10, 1, true], [0, 0, 10, 1, false], [0, 0, -200, 1, false], [0, 0, -200, 150, true],
      [30, 0, -10, 1, false], [30, 0, -10, 30, true], [0, 0, -0.05, 0, false]];
    for (const [x, y, z, r, seen] of cases) Check.eq(M4.sees(planes, x, y, z, r), seen, 'sees ' + [x, y, z, r]);
    for (let i = 0; i < 6; i++) Check.near(Math.hypot(planes[i * 4], planes[i * 4 + 1], planes[i * 4 + 2]), 1, 1e-6);
  });

  Check.test('U tools', function () {
    Check.near(U.wrap(3 * Math.PI / 2), -Math.PI / 2, 1e-12, 'wrap');
    Check.near(U.wrap(-3 * Math.PI / 2), Math.PI / 2, 1e-12, 'wrap');
    Check.near(U.wrap(0.5), 0.5, 1e-12);
    Check.eq([1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 101, 111, 112].map(U.ord),
      ['1st', '2nd', '3rd', '4th', '11th', '12th', '13th', '21st', '22nd', '23rd', '101st', '111th', '112th']);
    Check.eq([U.time(0), U.time(5.25), U.time(65.3), U.time(600), U.time(59.96), U.time(Infinity), U.time(NaN), U.time(1e8)],
      ['0:00.0', '0:05.3', '1:05.3', '10:00.0', '1:00.0', '\u2013', '\u2013', '\u2013']);
    Check.eq([U.hex(0x0a0b0c), U.hex('#FF8000'), U.hex(0)], ['#0a0b0c', '#ff8000', '#000000']);
    Check.eq(U.esc('<a href="x">&</a>'), '&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;');
    Check.eq(U.shade(0x804020, 2), 0xff8040);
    Check.eq(U.shade('#804020', 0.5), 0x402010);
    Check.eq(U.mix(0x000000, 0xffffff, 0.5), 0x808080);
    Check.near(U.rgb01(0xff8000), [1, 128 / 255, 0], 1e-12);
    Check.eq([U.clamp(5, 0, 1), U.clamp(-5, 0, 1), U.lerp(2, 4, 0.25)], [1, 0, 2.5]);
    Check.near(U.TAU, 2 * Math.PI, 0);
  });

  Check.test('U.rand and Mesh.rnd are one generator, the same from the same seed', function () {
    const a = U.rand(42), b = U.rand(42), m = new Mur3D.Mesh();
    m.seed = 42;
    for (let i = 0; i < 20; i++) {
      const x = a();
      Check.eq(x, b());
      Check.eq(x, m.rnd());
      Check.ok(x >= 0 && x < 1, 'in 0..1');
    }
    Check.ok(U.rand(1)() !== U.rand(2)(), 'seeds differ');
  });

  Check.test('px and hexRGB', function () {
    const bytes = new Uint8Array(new Uint32Array([Mur3D.px(10, 20, 30)]).buffer);
    Check.eq(Array.from(bytes), [10, 20, 30, 255], 'canvas byte order');
    Check.eq(Mur3D.hexRGB('#102030'), [16, 32, 48]);
    Check.eq(Mur3D.hexRGB(0x102030), [16, 32, 48]);
  });
})();
