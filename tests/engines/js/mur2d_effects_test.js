// Mur2D's particles, light, font and menus in the page host.
const M2 = window.Mur2D;

Check.test('a burst of 3 at a share of 0.55 makes 1 or 2, the 0.65 by chance', function () {
  const p = new M2.Particles(100);
  p.k = 0.55;
  const made = [0, 0, 0, 0];
  for (let i = 0; i < 400; i++) made[p.emit(10, 10, 3)]++;
  Check.eq([made[0], made[3]], [0, 0]);
  Check.ok(made[1] > 90 && made[2] > 200, 'ones and twos: ' + made);
  p.clear();
  p.k = 1;
  p.cap = 4;
  p.emit(0, 0, 6, { life: 1 });
  p.step(0.01);
  Check.eq([p.alive, p.next], [4, 2], 'at most the cap at once, wrapping');
});

Check.test('particles fade through the sheet\'s strengths and keep to their brightness', function () {
  const d = M2.dots(['#ff0000', '#00ff00']);
  Check.eq([d.c.width, d.c.height, d.n], [48, 8, 2]);
  const px = d.c.getContext('2d').getImageData(0, 0, 48, 8).data, at = (x, y) => Array.from(px.slice((y * 48 + x) * 4, (y * 48 + x) * 4 + 4));
  Check.eq([at(0, 0), at(12, 0), at(36, 0), at(40, 2), at(4, 4), at(41, 6)],
    [[255, 0, 0, 255], [255, 0, 0, 184], [255, 0, 0, 56], [0, 0, 0, 0], [0, 255, 0, 255], [0, 0, 0, 0]]);
  const p = new M2.Particles(4, d), c = M2.mk(20, 10), g = M2.ctx(c);
  p.emit(5.4, 5.4, 1, { v: 0, s: 1, c: 1, life: 1 });
  p.emit(15, 5, 1, { v: 0, s: 1, bright: true, life: 1 });
  p.life[0] = p.full[0] = 1;
  p.draw(g, 0, 0, false);
  const seen = c.getContext('2d').getImageData(0, 0, 20, 10).data;
  Check.eq([seen[(5 * 20 + 5) * 4 + 1], seen[(5 * 20 + 15) * 4]], [255, 0], 'green at (5, 5), not the bright one');
  p.step(0.7);
  g.clearRect(0, 0, 20, 10);
  p.draw(g, 0, 0, false);
  Check.eq(c.getContext('2d').getImageData(5, 5, 1, 1).data[3], 117, 'at 30% of its life, the third strength');
});

Check.test('holes and glows', function () {
  const h = M2.holeOf(10, false).getContext('2d').getImageData(0, 0, 20, 20).data;
  const alpha = (x, y) => h[(y * 20 + x) * 4 + 3];
  Check.eq([alpha(10, 10), alpha(13, 10), alpha(0, 0), alpha(19, 19)], [255, 255, 0, 0], 'solid within 0.4 r, clear beyond r');
  Check.ok(alpha(16, 10) > 0 && alpha(16, 10) < 255, 'smooth between');
  const d = M2.holeOf(10, true).getContext('2d').getImageData(0, 0, 20, 20).data;
  const steps = new Set();
  for (let i = 3; i < d.length; i += 4) steps.add(d[i]);
  Check.eq(Array.from(steps).sort((a, b) => a - b), [0, 43, 85, 128, 170, 213, 255], 'seven steps when dithered');
  const gl = M2.glowOf(8, 0x00ff80, 0.5).getContext('2d').getImageData(0, 0, 16, 16).data;
  Check.eq([gl[(8 * 16 + 8) * 4 + 1], gl[(8 * 16 + 8) * 4 + 3], gl[3]], [255, 128, 0], 'its colour, at most maxA');
});

function lightOn(scale) {
  const G = { w: 480, h: 270, tier: { light: scale, glows: 6 } };
  const L = new M2.Light(G);
  L.begin('#000000', true);
  return L;
}

Check.test('a hole is cut no bigger than the largest made: 76 at scale 2, 38 at scale 4', function () {
  const alphaAt = (L, x, y) => L.g.getImageData(x, y, 1, 1).data[3];
  const a = lightOn(2);
  Check.eq([a.w, a.h, a.dither], [240, 135, true]);
  Check.ok(a.cut(240, 135, 300, 1));
  Check.eq([alphaAt(a, 120 + 29, 67), alphaAt(a, 120 - 77, 67)], [0, 255], 'radius 76 map pixels');
  Check.ok(alphaAt(a, 120 + 60, 67) < 255, 'still open 60 out');
  const b = lightOn(4);
  Check.eq([b.w, b.h, b.dither], [120, 68, false]);
  b.cut(240, 135, 300, 1);
  Check.eq([alphaAt(b, 60 + 14, 34), alphaAt(b, 60 + 39, 34)], [0, 255], 'radius 38 at scale 4');
  Check.eq(b.cut(-500, 100, 20, 1), false, 'wholly off the map');
});

Check.test('glows beyond the tier\'s count in a frame are skipped', function () {
  const L = lightOn(2), c = M2.mk(480, 270), g = M2.ctx(c), spot = M2.glowOf(4, 0xffffff, 1);
  L.glowBegin(g);
  const drawn = [];
  for (let i = 0; i < 8; i++) drawn.push(L.glow(g, 20 + 30 * i, 50, spot, 1));
  Check.eq(drawn, [true, true, true, true, true, true, false, false]);
  L.glowEnd(g);
  L.glowBegin(g);
  Check.eq([L.glow(g, -40, 50, spot, 1), L.glow(g, 20, 50, spot, 1)], [false, true], 'off screen skipped; a new frame counts again');
  Check.eq(g.globalCompositeOperation, 'lighter');
  L.glowEnd(g);
  Check.eq(g.globalCompositeOperation, 'source-over');
  L.pulse(100, 100, 40, 0.5);
  L.step(0.25);
  Check.eq(L.pulseList.filter((p) => p.on).length, 1);
  L.step(0.3);
  Check.eq(L.pulseList.filter((p) => p.on).length, 0, 'a pulse lasts its life');
});

Check.test('the font: widths, the fixed colours, and text at whole pixels', function () {
  const f = M2.font;
  Check.eq([f.width('A B'), f.width('AB', 2), f.width(''), f.width('1')], [15, 22, 0, 3]);
  Check.eq([f.colour('#ece8f4'), f.colour('#08060e'), f.colour('#ff9a3c'), f.colour(5)], [0, 7, 6, 5]);
  const made = f.colour('#123456');
  Check.eq([made >= 8, f.colour('#123456')], [true, made], 'more colours made once by name');
  const c = M2.mk(12, 8), g = M2.ctx(c);
  Check.eq(f.text(g, '1 ', 1, 0, 3), 9, 'the x after it: 3 + 1 for the 1, 4 for the blank');
  const d = g.getImageData(0, 0, 12, 8).data, on = (x, y) => d[(y * 12 + x) * 4 + 3] > 0;
  Check.eq([on(1, 0), on(2, 0), on(2, 1), on(1, 6), on(3, 6), on(4, 0)], [false, true, true, true, true, false], 'the 1 in red');
  Check.eq(Array.from(d.slice((1 * 12 + 2) * 4, (1 * 12 + 2) * 4 + 3)), [232, 70, 60]);
  Check.eq(f.wrap('A BB CCC DDDD', 21), ['A BB', 'CCC', 'DDDD']);
  Check.eq(f.code('\u25c0', 0), 20);
});

// A game whose menu is worked directly: the game is not started, so nothing else runs.
function menuOf(screens, o) {
  const G = M2.game({ id: 'menu', update() {}, draw() {} });
  const chosen = [];
  const m = new M2.Menu(G, Object.assign({ top: 'title', screens: screens, choose: (it) => chosen.push(it.t), sound() {} }, o || {}));
  G.menu = m;
  return { G, m, chosen };
}

Check.test('a menu skips its gaps and wraps', function () {
  const { m } = menuOf({ title: { items: [{ t: 'ONE' }, { gap: true, t: 'HEADING' }, { t: 'THREE' }, { t: 'FOUR' }] } });
  m.show('title');
  Check.eq(m.i, 0);
  m.move(1);
  Check.eq(m.i, 2, 'down from the first lands on the third');
  m.move(-1);
  Check.eq(m.i, 0);
  m.move(-1);
  Check.eq(m.i, 3, 'wrapping');
  m.show('title', 1);
  Check.eq(m.i, 2, 'a focus on a gap moves on');
  Check.ok(m.top() > 0, 'the top screen shows');
});

Check.test('a menu worked by buttons: options change clamped, choose, back', function () {
  const { G, m, chosen } = menuOf({
    title: { items: [{ t: 'PLAY', act: 'play' }, { t: 'LOCKED', off: true }] },
    options: { title: 'OPTIONS', back: 'title', items: M2.optionItems() },
  });
  m.show('title');
  Check.eq(m.button('a', 'press'), true);
  Check.eq(chosen, ['PLAY']);
  m.button('down', 'press');
  m.button('a', 'press');
  Check.eq(chosen, ['PLAY'], 'an item that is off is not chosen');
  Check.eq(m.button('x', 'release'), true, 'releases are taken silently');
  m.show('options');
  Check.eq(m.list.map((it) => it.t), ['MUSIC', 'SOUNDS', 'RUMBLE', 'SCREEN SHAKE', 'LOOK', 'FRAMES']);
  m.button('right', 'press');
  Check.eq(G.opts.music, 7, 'an option of the game\'s own options changes them');
  for (let i = 0; i < 6; i++) m.button('right', 'repeat');
  Check.eq(G.opts.music, 10, 'clamped');
  m.i = 5;
  m.button('a', 'press');
  m.button('a', 'press');
  Check.eq(G.opts.pace, '30', 'choosing an option steps it on');
  m.button('a', 'press');
  Check.eq(G.opts.pace, 'auto', 'wrapping');
  Check.eq(m.valueText(m.list[0]), '\u001b'.repeat(10), 'pips up to the last value');
  m.button('b', 'press');
  Check.eq(m.at, 'title');
  m.hide();
  Check.eq([m.button('a', 'press'), m.top()], [false, 0], 'nothing shows');
});

Check.test('a menu worked by taps, on a touch screen', function () {
  TumblePad.touch.shown = true;
  const { G, m, chosen } = menuOf({
    title: { items: [{ t: 'PLAY' }, { t: 'OPTIONS' }] },
    options: { back: 'title', items: [{ t: 'RUMBLE', k: 'rumble', vals: [0, 1], names: { 0: 'OFF', 1: 'ON' } },
      { t: 'SHAKE', k: 'shake', vals: [0, 1, 2], names: { 0: 'OFF', 1: 'GENTLE', 2: 'FULL' } }] },
  });
  const c = M2.mk(480, 270), g = M2.ctx(c);
  m.show('title');
  m.draw(g);
  Check.eq([m.lh, m.box.w], [17, 236], 'rows of 17 on a touch screen');
  m.tap(240, m.itemsY + 17 + 8);
  Check.eq([m.i, chosen], [1, ['OPTIONS']], 'a row is focused and chosen');
  m.show('options');
  m.draw(g);
  const [v0, v1] = m.spans[1], y = m.itemsY + 17 + 8;
  m.tap(v0 - 5, y);
  Check.eq(G.opts.shake, 1, 'from 6 px left of the value to its middle: back one');
  m.tap(v1, y);
  Check.eq(G.opts.shake, 2, 'beyond its middle: on one');
  m.tap(v1, y);
  Check.eq(G.opts.shake, 0, 'wrapping');
  m.tap(m.backAt.x + 1, m.backAt.y + 1);
  Check.eq(m.at, 'title', 'the back button');
  m.show('options');
  m.draw(g);
  m.tap(5, 5);
  Check.eq(m.at, 'title', 'a tap outside the panel goes back');
  TumblePad.touch.shown = false;
  m.draw(g);
  Check.eq(m.lh, 12, 'touch gone: the panel is arranged again');
});

Check.test('saves and the camera', function () {
  localStorage.setItem('save1', JSON.stringify({ opts: { music: 2 }, best: 9, extra: 1 }));
  const s = new M2.Store('save1', () => ({ opts: { music: 6, sound: 8 }, best: 0 }));
  Check.eq(s.data, { opts: { music: 2, sound: 8 }, best: 9, extra: 1 }, 'laid over a level deep');
  s.data.best = 12;
  Check.eq(s.save(), true);
  Check.eq(JSON.parse(localStorage.getItem('save1')).best, 12);
  s.wipe();
  Check.eq(JSON.parse(localStorage.getItem('save1')), { opts: { music: 6, sound: 8 }, best: 0 });
  const cam = { x: 0, y: 0, w: 100, h: 50 };
  M2.follow(cam, 1000, 25, 10, { maxW: 400, maxH: 50 });
  Check.eq([cam.x, cam.y], [300, 0], 'kept inside the level');
  const free = { x: 0, y: 0, w: 100, h: 50 };
  M2.follow(free, 150, 25, Math.log(2) / 6);
  Check.near([free.x, free.y], [50, 0], 1e-9, 'half way at k 6');
});
