// Mur2D's looks, plan, governor and game object in the page host, on its fixed clock.
const M2 = window.Mur2D;
const tiers = (lad) => lad.map((t) => t.name + t.fps).join(' ');

Check.test('the exports, in their order, and the guard', function () {
  Check.eq(Object.keys(M2), ['game', 'plan', 'ladder', 'rungFor', 'LOOKS', 'TIERS', 'Governor', 'Control', 'TileMap',
    'SOLID', 'ONEWAY', 'HURT', 'LEFT', 'RIGHT', 'UP', 'DOWN', 'art', 'flip', 'silhouette', 'outline', 'sheet', 'put',
    'Layer', 'gradient', 'reflect', 'dots', 'Particles', 'Light', 'holeOf', 'glowOf', 'font', 'Font', 'Label', 'badge',
    'Menu', 'optionItems', 'Store', 'follow', 'mk', 'ctx', 'U', 'version']);
  Check.eq(M2.version, 1);
  Check.ok(M2.U === Mur3D.U, "Mur3D's small tools");
  Check.eq([M2.SOLID, M2.ONEWAY, M2.HURT, M2.LEFT, M2.RIGHT, M2.UP, M2.DOWN], [1, 2, 4, 1, 2, 4, 8]);
  Check.eq(M2.LOOKS.full, { light: 2, glows: 40, parts: 1, cap: 480, layers: 3, extras: 1, depth: 1, fore: 1, reflect: 1 });
});

Check.test('ladders for each look and pace', function () {
  const cases = [
    ['auto', 'auto', 'light30 full30 light60 full60 rich60'],
    ['full', 'auto', 'full30 full60'],
    ['auto', '30', 'light30 full30 rich30'],
    ['auto', 60, 'light60 full60 rich60'],
    ['rich', '60', 'rich60'],
    ['sparkly', 'fast', 'light30 full30 light60 full60 rich60'],
  ];
  for (const [look, pace, want] of cases) Check.eq(tiers(M2.ladder(look, pace)), want, look + '/' + pace);
  Check.eq(tiers(M2.TIERS), 'light30 full30 light60 full60 rich60');
  Check.eq(M2.ladder('full', 'auto')[1].glows, 40, 'a tier is its look with its pace');
});

Check.test('rungFor takes the richest look allowed, then the faster pace', function () {
  const cases = [
    [M2.TIERS, 'light', 2], [M2.TIERS, 'full', 3], [M2.TIERS, 'rich', 4],
    [M2.ladder('full', 'auto'), 'light', 0], [M2.ladder('auto', '30'), 'full', 1], [M2.ladder('rich', '60'), 'rich', 0],
  ];
  for (const [lad, look, want] of cases) Check.eq(M2.rungFor(lad, look), want, tiers(lad) + ' for ' + look);
});

Check.test('the plan from the probe, the test and the ladder', function () {
  const desktop = { family: 'desktop', webgl1: true, software: false, arch: 'x86-64', memory: 8 };
  const soft = { family: 'software', webgl1: true, software: true };
  const bench = (cpu) => ({ cpu: cpu, hz: 60 });
  const cases = [
    [{ family: 'pi3', webgl1: true }, bench(200), 1, M2.TIERS, { rung: 2, top: 2, why: 'a Pi 3' }],
    [{ family: 'pi3' }, bench(200), 1, M2.ladder('auto', '30'), { rung: 0, top: 1, why: 'a Pi 3' }],
    [{ family: 'mobile', arch: 'arm64', memory: 1 }, bench(5), 1, M2.TIERS, { rung: 2, top: 2, why: 'a small board (1 GB)' }],
    [desktop, bench(61.2), 1, M2.TIERS, { rung: 2, top: 3, why: 'a slow processor (script 61.2 ms)' }],
    [desktop, bench(40), 2, M2.TIERS, { rung: 2, top: 3, why: 'a slow processor (script 80 ms)' }],
    [desktop, bench(8), 1, M2.TIERS, { rung: 4, top: 4, why: 'a fast processor (script 8 ms) and a GPU' }],
    [soft, bench(8), 1, M2.TIERS, { rung: 3, top: 4, why: 'room to spare (script 8 ms)' }],
    [desktop, bench(30), 1, M2.TIERS, { rung: 3, top: 4, why: 'room to spare (script 30 ms)' }],
    [desktop, null, 1, M2.TIERS, { rung: 3, top: 4, why: 'no test' }],
    [desktop, bench(30), 1, M2.ladder('light', 'auto'), { rung: 1, top: 1, why: 'room to spare (script 30 ms)' }],
  ];
  for (const [probe, b, slow, lad, want] of cases) Check.eq(M2.plan(probe, b, slow, lad), want, JSON.stringify([probe, b, slow]));
});

// A governor fed frames at 60 a second (one a refresh) from `from`, each with `work` ms of work
// (a function of the frame's number), and with every `lateEvery`th frame a refresh late.
function feed(gov, from, ms, work, lateEvery) {
  let now = from;
  for (let f = 0; now < from + ms; f++) {
    now += lateEvery && f % lateEvery === lateEvery - 1 ? 2 * 1000 / 60 : 1000 / 60;
    if (gov.tick(now)) gov.work(work(f));
  }
  return now;
}

Check.test('the governor judges by the 90th percentile of the work and by late frames', function () {
  const changes = [];
  const gov = new M2.Governor(M2.TIERS, 3, 4, (r, why) => changes.push(r + ' ' + why));
  let now = feed(gov, 1000, 2100, () => 2);
  Check.eq(changes, [], 'a calm window');
  // Four frames in five at 5 ms and one at 14: the 90th percentile is over 70% of 16.7 ms,
  // though the mean is not.
  feed(gov, now, 2100, (f) => (f % 5 === 4 ? 14 : 5));
  Check.eq(changes, ['2 busy 14.0 ms of 17'], 'busy, from the frames fed');
  Check.eq(gov.p90, 14);

  // One window at a time: frames, late frames and the work of each.
  const iv = 1000 / 60;
  const judged = (g, n, late, works) => {
    g.n = n;
    g.late = late;
    g.nw = works.length;
    g.works.set(works);
    g.judge(0, iv);
  };
  const cases = [
    [100, 7, [2], 'late 7%'],
    [100, 6, [2], ''],
    [100, 0, [11, 11, 11, 11, 11, 11, 11, 11, 11, 12], 'busy 12.0 ms of 17'],
    [100, 0, [11.6], ''],
    [100, 9, [12], 'busy 12.0 ms of 17'],
  ];
  for (const [n, late, works, want] of cases) {
    changes.length = 0;
    const g = new M2.Governor(M2.TIERS, 3, 4, (r, why) => changes.push(why));
    judged(g, n, late, works);
    Check.eq(changes.join(), want, n + ' frames, ' + late + ' late, work ' + works);
  }
  // Three calm windows (no late frames, work under 35%) climb a rung; a drop within two windows
  // of a climb lowers the top below the rung it left; a rung that failed twice is never climbed
  // to again.
  changes.length = 0;
  const g = new M2.Governor(M2.TIERS, 2, 4, (r, why) => changes.push(r + ' ' + why));
  for (let i = 0; i < 3; i++) judged(g, 100, 0, [5.8]);
  Check.eq(changes, ['3 room to spare']);
  judged(g, 100, 0, [13]);
  Check.eq([changes[1], g.top], ['2 busy 13.0 ms of 17', 2]);
  const h = new M2.Governor(M2.TIERS, 3, 4, () => {});
  judged(h, 100, 10, [1]);
  h.set(3, 'back', 0);
  h.quiet = 0;
  judged(h, 100, 10, [1]);
  Check.eq([h.rung, h.top, h.fails[3]], [2, 2, 2], 'failed twice on rung 3');
  for (let i = 0; i < 3; i++) judged(h, 100, 0, [1]);
  h.top = 4;
  for (let i = 0; i < 3; i++) judged(h, 100, 0, [1]);
  Check.eq(h.rung, 2, 'never back to rung 3');
});

Check.test('the game fits the screen at a whole scale, or as big as fits', function () {
  const c = document.createElement('canvas');
  const G = M2.game({ id: 'fit', canvas: c, update() {}, draw() {} });
  const cases = [[1920, 1080, 1, 4, '1920px'], [1280, 720, 1, 2.6666666666666665, '1280px'], [960, 540, 2, 4, '960px'],
    [1000, 562, 1, 2, '960px'], [300, 200, 1, 0.625, '300px']];
  for (const [w, h, d, scale, width] of cases) {
    setScreen(w, h, d);
    Check.eq([G.fit(), c.style.width], [scale, width], w + 'x' + h + ' at ' + d);
  }
  Check.eq([c.style.left, c.style.top], ['0px', '15px'], 'centred');
  Check.eq([c.width, c.height, G.g.imageSmoothingEnabled], [480, 270, false]);
  setScreen(1280, 720, 1);
});

Check.test('the hash words', function () {
  const cases = [
    ['test-demo', { test: true, demo: true, showFps: false }],
    ['fps&slow=3', { showFps: true, slow: 3 }],
    ['latest', { test: false }],
    ['tier=rich&pace=30', { force: 'rich', forcePace: '30' }],
    ['slow=0.5', { slow: 1 }],
  ];
  // The page's address gives its hash from the host.
  for (const [hash, want] of cases) {
    KR.hash = hash;
    const G = M2.game({ id: 'h', update() {}, draw() {} });
    for (const k of Object.keys(want)) Check.eq(G[k], want[k], hash + ' ' + k);
  }
  KR.hash = '';
});

// A started game on the fixed clock, with the box's test kept so no test runs.
function started(id, o) {
  localStorage.setItem('tumble:box', JSON.stringify({ key: M3probe().key, bench: { cpu: 30, hz: 60, draws: null, fill: null } }));
  const G = M2.game(Object.assign({ id: id, update() {}, draw() {} }, o || {}));
  G.start();
  Env.advance(50);
  return G;
}
function M3probe() { return Mur3D.probe(); }

Check.test('started: the tier text, and a kept tuning for the same ladder', function () {
  localStorage.clear();
  const G = started('kept');
  Check.eq([G.ready, TumbleStats.ready], [true, true]);
  Check.eq(TumbleStats.tier, '2D full, 60 fps (rung 3 of 4)');
  Check.eq(G.rows().map((r) => r[0] + ': ' + r[1]),
    ['What it is: a desktop GPU', 'Test: script 30 ms', 'Chose: full at 60: room to spare (script 30 ms)',
      'Now: full, 60 a second wanted, 0 drawn', 'Changes: none yet']);
  G.gov.set(1, 'late 20%', Env.now);
  Check.eq(TumbleStats.tier, '2D full, 30 fps (rung 1 of 4)');
  const kept = JSON.parse(localStorage.getItem('kept:tune2d'));
  Check.eq([kept.ladder, kept.sig, kept.rung, kept.top], ['auto/auto', 'light30 full30 light60 full60 rich60', 1, 4]);
  Check.eq(started('kept').rung, 1, 'the same game starts where it was left');
  // A tuning made under look "full" is not used when the options say "auto".
  localStorage.setItem('other:tune2d', JSON.stringify(Object.assign({}, kept, { ladder: 'full/auto', sig: 'full30 full60', rung: 0 })));
  Check.eq(started('other').rung, 3);
  const F = started('other');
  F.options({ fx: 'full' });
  Check.eq([tiers(F.ladder), F.rung], ['full30 full60', 0], 'chosen again with the look, and its kept tuning');
});

Check.test('a control takes a buffered press once, within 120 ms', function () {
  localStorage.clear();
  const G = started('take'), pad = G.control();
  G.press('a');
  Env.now += 100;
  Check.eq([pad.take('a'), pad.take('a')], [true, false]);
  G.press('a');
  Env.now += 121;
  Check.eq(pad.take('a'), false, 'too old');
  G.press('b', 2);
  Check.eq([G.control(2).take('b'), G.control(1).take('b'), pad.take('b')], [true, false, true], 'per player, and anyone');
  Check.eq([G.label('a'), G.label('b'), G.label('start'), G.label('x')], ['ENTER', 'ESC', 'P', 'X']);
});
