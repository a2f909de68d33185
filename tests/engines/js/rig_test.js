// Bodies on a rig: where a pose puts the joints, mirrored poses, mixed poses, clips, and a bound body
// moved by its skin against the same pose built directly.
(function () {
  const { Rig, Skin, Mesh } = Mur3D;

  // A small body in the rig's pose: a box on every joint and a held stick.
  function build(rig, m) {
    for (let j = 0; j < rig.n; j++) {
      rig.at(m, j);
      m.box(0, -0.1, 0, 0.1, 0.2, 0.08, 0x806040);
    }
    rig.attach(m, 'handR', 0, -0.05, 0.05, 0.3, 0.2, 0.1, 1.5);
    m.box(0, 0, 0, 0.04, 0.6, 0.04, 0x404040);
    m.at(0, 0, 0);
    m.disc(0.5, 6, 0, 0x202020);
  }

  Check.test('an empty pose builds the body as the table stands', function () {
    const rig = new Rig();
    Check.eq(rig.n, 15);
    Check.eq(rig.joints.map((j) => j[0]).join(' '),
      'hips chest head armR foreR handR armL foreL handL legR shinR footR legL shinL footL');
    rig.pose({});
    Check.near(rig.where('hips'), [0, 0.95, 0], 1e-9);
    Check.near(rig.where('head'), [0, 1.57, 0], 1e-9);
    Check.near(rig.where('armR'), [-0.21, 1.49, 0], 1e-9);
    Check.near(rig.where('handR'), [-0.21, 1.49 - 0.57, 0], 1e-9, 'the hands 0.3 + 0.27 under the shoulders');
    Check.near(rig.where('handL'), [0.21, 0.92, 0], 1e-9);
    Check.near(rig.where('footL'), [0.1, 0.95 - 0.03 - 0.87, 0], 1e-9);
    Check.eq(rig.joint('armL'), 6);
    Check.eq(rig.joint(3), 3);
    Check.throws(() => rig.joint('tail'), 'the rig has no joint "tail"');
    Check.throws(() => rig.joint(15), 'the rig has no joint "15"');
  });

  Check.test('size, breadth, the root lowered and leaning', function () {
    const rig = new Rig();
    rig.pose({}, 2, 1.44);
    Check.near(rig.where('head'), [0, 3.14, 0], 1e-9, 'size s');
    Check.near(rig.where('armL'), [0.21 * 1.44 * 2, 2.98, 0], 1e-9, 'arms set out by bulk');
    Check.near(rig.where('legL'), [0.1 * 1.2 * 2, 1.84, 0], 1e-9, 'legs by its root');
    rig.pose({ y: -0.2, lean: 0.3 });
    const drop = Math.abs(Math.sin(0.3)) * 0.1;
    Check.near(rig.where('hips'), [0, 0.75 - drop, 0], 1e-9);
    // Leaning forward takes the head forward (+z) and down.
    const head = rig.where('head');
    Check.near(head, [0, 0.75 - drop + 0.62 * Math.cos(0.3), 0.62 * Math.sin(0.3)], 1e-9);
  });

  Check.test('the two sides read alike: a swing raises both arms, a turn mirrors', function () {
    const rig = new Rig();
    rig.pose({ armR: [0.5, 0, 0], armL: [0.5, 0, 0] });
    const r = rig.where('handR'), l = rig.where('handL');
    Check.near(l, [0.21, 1.49 - 0.57 * Math.cos(0.5), 0.57 * Math.sin(0.5)], 1e-9, 'swung forward and up');
    Check.near(r, [-l[0], l[1], l[2]], 1e-9);
    // Roll and turn too: a point held off each hand lands mirrored.
    rig.pose({ armR: [0.5, 0.4, 0.3], armL: [0.5, 0.4, 0.3], foreR: [0.7, 0, 0.2], foreL: [0.7, 0, 0.2] });
    const m = new Mesh(64);
    rig.attach(m, 'handL', 0.1, -0.05, 0.07, 0, 0, 0, 1);
    const pl = [m.t[9], m.t[10], m.t[11]];
    rig.attach(m, 'handR', -0.1, -0.05, 0.07, 0, 0, 0, 1);
    Check.near([m.t[9], m.t[10], m.t[11]], [-pl[0], pl[1], pl[2]], 1e-9);
    Check.ok(rig.where('handL')[0] > 0.21, 'rolled out');
    // A turn on a spine joint is not mirrored: the chest turns the same way for both names.
    rig.pose({ chest: [0, 0, 0.3] });
    Check.near(rig.where('armL'), [0.21 * Math.cos(0.3), 1.49, -0.21 * Math.sin(0.3)], 1e-9);
  });

  Check.test('mirror swaps the sides and turns the middle the other way', function () {
    const rig = new Rig();
    Check.eq(rig.mirror({ armR: [0.4, 0.2, 0], chest: [0.1, 0.2, 0.3] }), { armL: [0.4, 0.2, 0], chest: [0.1, -0.2, -0.3] });
    Check.eq(rig.mirror({ y: -0.1, lean: 0.2, hips: [0.1, 0.2, 0], legL: [1, 2, 3], footR: [4, 5, 6] }),
      { y: -0.1, lean: 0.2, hips: [0.1, -0.2, 0], legR: [1, 2, 3], footL: [4, 5, 6] });
    // A joint in the middle that is no spine (a tail) and a name the rig lacks turn the same way.
    const tailed = new Rig(Rig.HUMAN.concat([['tail', 0, 0, 0, -0.2, '']]));
    Check.eq(tailed.mirror({ tail: [0.3, 0.4, 0.5], cape: [0, 1, -1] }), { tail: [0.3, -0.4, -0.5], cape: [0, -1, 1] });
    const P = { armR: [1, 2, 3] };
    tailed.mirror(P)['armL'][0] = 9;
    Check.eq(P.armR, [1, 2, 3], 'a copy');
  });

  Check.test('mix writes into the same pose each time', function () {
    Check.eq(Rig.mix({ legR: [1, 0, 0] }, {}, 0.5), { legR: [0.5, 0, 0] });
    const out = Rig.mix({ armL: [0, 1, 0], y: -0.4 }, { armL: [1, 0, 0], lean: 0.2 }, 0.25);
    Check.near(out.armL, [0.25, 0.75, 0], 1e-12);
    Check.near([out.y, out.lean], [-0.3, 0.05], 1e-12);
    const arm = out.armL;
    const again = Rig.mix({ head: [0.2, 0, 0] }, { head: [0.4, 0, 0] }, 0.5, out);
    Check.ok(again === out && out.armL === arm, 'the same objects');
    Check.eq(out.armL, [0, 0, 0], 'a joint neither names goes back to zero');
    Check.eq([out.y, out.lean], [0, 0]);
    Check.near(out.head, [0.3, 0, 0], 1e-12);
  });

  Check.test('clips by name, in number order', function () {
    Check.eq(Rig.clips({ walk1: {}, walk2: {}, idle1: {}, walk10: {} }), { walk: ['walk1', 'walk2', 'walk10'], idle: ['idle1'] });
    Check.eq(Rig.clips({ walk1: {}, walk: {}, sit: {}, 12: {}, run02: {}, run1: {} }),
      { 12: ['12'], walk: ['walk', 'walk1'], sit: ['sit'], run: ['run1', 'run02'] });
    Check.eq(Rig.clips({}), {});
  });

  Check.test('a bound body moved by its skin is the pose built directly', function () {
    const rig = new Rig();
    const P = { y: -0.1, lean: 0.25, chest: [0.2, 0.1, -0.3], armR: [0.9, 0.3, 0.2], foreR: [1.1, 0, 0.4],
      armL: [-0.4, 0.5, 0], legL: [0.6, 0, 0.1], shinL: [-0.8, 0, 0], head: [0, 0.2, 0.4] };
    let built = null;
    const skin = rig.bind((m) => { built = m; rig.pose({}, 1.1, 1.2); build(rig, m); });
    Check.ok(skin instanceof Skin && skin.rig === rig && skin.mesh === built);
    Check.eq(skin.n, built.n);
    Check.ok(!Object.prototype.hasOwnProperty.call(built, 'at') && rig.binding === null, 'the binding is over');
    rig.pose(P, 1.1, 1.2);
    const moved = skin.pose();
    const direct = new Mesh(2048);
    build(rig, direct);
    Check.eq(moved.n, direct.n);
    Check.near(Array.from(moved.f.subarray(0, moved.n * 5)).filter((_, i) => i % 5 < 3),
      Array.from(direct.f.subarray(0, direct.n * 5)).filter((_, i) => i % 5 < 3), 1e-5, 'places');
    let worst = 0;
    for (let v = 0; v < moved.n; v++) {
      for (let k = 12; k < 20; k++) {
        const a = k < 16 ? moved.i8[v * 20 + k] : moved.u8[v * 20 + k], b = k < 16 ? direct.i8[v * 20 + k] : direct.u8[v * 20 + k];
        worst = Math.max(worst, Math.abs(a - b));
      }
    }
    Check.ok(worst <= 2, 'normals and colours within rounding: ' + worst);
    // The disc, built after the mesh's own at, has no joint: it stays where it was built.
    const last = moved.n - 1;
    Check.eq(skin.joint[last], -1);
    Check.near([moved.f[last * 5 + 1]], [0], 0);
  });

  Check.test('a vertex built before any joint stays where it was built', function () {
    const rig = new Rig();
    const skin = rig.bind((m) => {
      m.tri(0, 0, 0, 1, 0, 0, 0, 0, 1, 0xffffff);
      rig.at(m, 'head');
      m.tri(0, 0, 0, 0.1, 0, 0, 0, 0.1, 0, 0xffffff);
    }, 16);
    Check.eq(Array.from(skin.joint), [-1, -1, -1, 2, 2, 2]);
    rig.pose({ chest: [1, 0, 0] });
    const m = skin.pose();
    Check.near(Array.from(m.f.subarray(0, 15)).filter((_, i) => i % 5 < 3), [0, 0, 0, 1, 0, 0, 0, 0, 1], 0);
    Check.near([m.f[15], m.f[16], m.f[17]], rig.where('head'), 1e-6);
  });

  Check.test('a sized joint turns normals and keeps them in a byte', function () {
    const rig = new Rig([['root', -1, 0, 0, 0, '']]);
    rig.pose({}, 3);
    const skin = rig.bind((m) => { rig.at(m, 0); m.tri(0, 0, 0, 0, 0, 1, 1, 0, 0, 0xffffff); }, 8);
    rig.pose({ lean: Math.PI / 2 }, 3);
    const m = skin.pose();
    Check.eq([m.i8[12], m.i8[13], m.i8[14]], [0, 0, 127], 'up leans to +z; 3 x 127 is not stored');
  });

  Check.test('the binding ends when the builder throws', function () {
    const rig = new Rig();
    let m = null;
    Check.throws(() => rig.bind((mesh) => { m = mesh; rig.at(mesh, 'hips'); throw new Error('broken body'); }), 'broken body');
    Check.ok(m && m.at === Mesh.prototype.at && !Object.prototype.hasOwnProperty.call(m, 'at'), 'the mesh\'s own at is back');
    Check.eq(rig.binding, null);
    // Afterwards at places parts where the joint is again.
    const q = new Mesh(8);
    rig.at(q, 'head');
    Check.near([q.t[9], q.t[10], q.t[11]], [0, 1.57, 0], 1e-9);
  });
})();
