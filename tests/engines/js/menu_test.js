// Input with the box's echo keys, menus worked by buttons and taps, and slots, in the page's own
// document (host/page.js) with a stand-in controller library.
const M3 = window.Mur3D;

// A controller library that reads nothing until a check says otherwise.
const handlers = [], named = { joined: [], left: [] }, pressed = [];
window.TumblePad = {
  real: false, active: false, connected: false,
  on(h, f) { if (typeof h === 'function') handlers.push(h); else named[h].push(f); },
  held: () => false,
  stick: () => ({ x: 0.5, y: 0 }),
  label: (b) => (b === 'a' ? '\u2715' : b),
  players: [{ n: 1 }, { n: 2 }],
  player: (n) => ({ n: n }),
  touch: { onTap: [], press(b) { pressed.push(b); }, can: () => true },
};
const TP = window.TumblePad;
const emit = (b, how, n) => handlers.forEach((h) => h(b, how, { n: n }));
const $ = (id) => document.getElementById(id);

// When the game's top screen showed, for every Input made here (they all stay listening).
let shown = 0;
function inputWith() {
  const got = [];
  const input = new M3.Input({
    keys: { Enter: 'a', Escape: 'back', ArrowLeft: 'left', KeyX: 'x' },
    on: (b, how, who) => got.push([b, how, who]), top: () => shown,
    joined: (n) => got.push(['joined', n]),
  });
  return { input: input, got: got };
}

Check.test('a controller\'s press that the box echoes as Enter comes once', function () {
  const { input, got } = inputWith();
  TP.real = true;
  TP.connected = true;
  Env.now = 10000;
  emit('a', 'press', 1);
  Env.now += 20;
  Check.eq(KRHost.key('keydown', 'Enter', 'Enter', false), true, 'the key\'s default is prevented');
  Env.now += 20;
  KRHost.key('keyup', 'Enter', 'Enter', false);
  input.tick(Env.now + 30);
  Check.eq(got, [['a', 'press', 1]], 'waiting');
  input.tick(Env.now + 100);
  Check.eq(got, [['a', 'press', 1]], 'the echo is dropped');
  Check.eq(input.held('a'), false);
  named.joined.forEach((f) => f({ n: 2 }));
  Check.eq(got[1], ['joined', 2]);
  TP.real = false;
  TP.connected = false;
});

Check.test('a remote\'s arrow with no controller in use comes through after about 60 ms', function () {
  const { input, got } = inputWith();
  TP.real = true;
  TP.active = false;
  Env.now = 20000;
  KRHost.key('keydown', 'ArrowLeft', 'ArrowLeft', false);
  KRHost.key('keydown', 'ArrowLeft', 'ArrowLeft', true);
  input.tick(Env.now + 40);
  Check.eq(got, []);
  input.tick(Env.now + 61);
  Check.eq(got, [['left', 'press', 0]], 'one press, the repeat is not queued');
  Check.ok(input.held('left') && input.key('left'));
  TP.active = true;
  KRHost.key('keyup', 'ArrowLeft', 'ArrowLeft', false);
  input.tick(Env.now + 200);
  Check.eq(got.length, 1, 'a controller in use now: the key is taken for its echo');
  TP.real = false;
  TP.active = false;
});

Check.test('keys without a controller, and back on the top screen', function () {
  const { input, got } = inputWith();
  Env.now = 30000;
  KRHost.key('keydown', 'x', 'KeyX', false);
  KRHost.key('keydown', 'x', 'KeyX', true);
  KRHost.key('keyup', 'x', 'KeyX', false);
  Check.eq(got, [['x', 'press', 0], ['x', 'repeat', 0], ['x', 'release', 0]]);
  Check.eq(KRHost.key('keydown', 'q', 'KeyQ', false), false, 'a key with no action is left alone');
  shown = Env.now - 600;
  Check.eq(KRHost.key('keydown', 'Escape', 'Escape', false), false, 'back on the top screen is the box\'s');
  Check.eq(got.length, 3);
  shown = Env.now - 300;
  KRHost.key('keydown', 'Escape', 'Escape', false);
  shown = 0;
  KRHost.key('keydown', 'Escape', 'Escape', false);
  Check.eq(got.slice(3), [['back', 'press', 0], ['back', 'press', 0]], 'too soon after, or on an inner screen: the game\'s');
  KRHost.event('blur');
  Check.eq(input.held('back'), false, 'losing focus lets go');
  Check.eq([input.label('a', { a: 'Enter' }), input.kbd('a', { a: '<Enter>' })], ['Enter', '<kbd>&lt;Enter&gt;</kbd>']);
  TP.connected = true;
  Check.eq([input.pad(), input.label('a'), input.players(), input.stick().x], [true, '\u2715', [1, 2], 0.5]);
  TP.connected = false;
});

const PAGE = '<div id="title" class="screen"><div class="menu"><div class="item" data-do="play">Play</div>' +
  '<div class="item" data-do="opts">Options</div><div class="item" data-do="quit">Quit</div></div></div>' +
  '<div id="opts" class="screen hidden"><div class="menu"></div></div>' +
  '<div id="grid" class="screen hidden"><div class="item">1</div><div class="item">2</div><div class="item">3</div>' +
  '<div class="item">4</div><div class="item">5</div><div class="item">6</div></div>';

function menu() {
  document.body.innerHTML = '';
  KRHost.page(PAGE);
  const log = { sounds: [], chose: [], changed: [], backs: 0 };
  const m = new M3.Menu({
    top: 'title', sound: (n) => log.sounds.push(n), choose: (el, act, screen) => log.chose.push([act, screen]),
    screens: {
      title: {},
      opts: {
        back: 'title', values: { vol: 10, mode: 'a' }, changed: (k, v) => log.changed.push([k, v]),
        options: [{ k: 'vol', name: 'Volume', vals: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10] },
          { k: 'mode', name: 'Mode', vals: ['a', 'b', 'c'], names: { a: 'Alpha', b: 'Beta', c: 'Gamma' } }],
        touch: [['y', 'Map']],
      },
      grid: { grid: 3, back: () => log.backs++ },
    },
  });
  return { m: m, log: log };
}
const onItems = () => Array.from(document.querySelectorAll('.screen:not(.hidden) .item.on')).map((e) => e.textContent);

Check.test('menu navigation by buttons', function () {
  const { m, log } = menu();
  Env.now = 40000;
  m.show('title');
  Check.eq([$('title').classList.contains('hidden'), $('opts').classList.contains('hidden')], [false, true]);
  Check.eq(onItems(), ['Play']);
  Check.eq(m.top(), 40000);
  Check.eq(m.button('down', 'press'), true);
  Check.eq(m.button('up', 'repeat'), true);
  m.button('up', 'press');
  Check.eq([onItems(), log.sounds], [['Play'], ['move', 'move']], 'no move sound at the top');
  m.button('down', 'press');
  m.button('a', 'release');
  Check.eq(log.chose, [], 'only presses choose');
  m.button('a', 'press');
  Check.eq([log.chose, log.sounds.slice(-1)], [[['opts', 'title']], ['ok']]);
  m.button('b', 'press');
  Check.eq(log.sounds.length, 4, 'a screen with no way back ignores B');
  m.show('grid');
  Check.eq(m.top(), 0, 'another screen shows');
  m.button('down', 'press');
  m.button('right', 'press');
  Check.eq(onItems(), ['5']);
  m.button('b', 'press');
  Check.eq(log.backs, 1, 'a back function is called');
  m.hide();
  Check.eq(m.button('a', 'press'), false, 'nothing showing takes no button');
});

Check.test('options screens', function () {
  const { m, log } = menu();
  m.show('opts');
  const texts = () => Array.from(document.querySelectorAll('#opts .item')).map((e) => e.textContent);
  Check.eq(texts(), ['Volume \u25c0 \u25ae\u25ae\u25ae\u25ae\u25ae\u25ae\u25ae\u25ae\u25ae\u25ae \u25b6', 'Mode \u25c0 Alpha \u25b6']);
  m.button('right', 'press');
  Check.eq(log.changed, [], 'right on the last value stays');
  m.button('left', 'repeat');
  Check.eq([log.changed, texts()[0]], [[['vol', 9]], 'Volume \u25c0 \u25ae\u25ae\u25ae\u25ae\u25ae\u25ae\u25ae\u25ae\u25ae\u25af \u25b6']);
  m.button('down', 'press');
  m.button('a', 'press');
  m.button('a', 'press');
  m.button('a', 'press');
  Check.eq(log.changed.slice(1), [['mode', 'b'], ['mode', 'c']], 'A steps on and stops at the last');
  Check.eq(onItems(), ['Mode \u25c0 Gamma \u25b6'], 'the focus stays on the option');
  // Taps: on the left half of the value, one back, wrapping.
  const bar = document.querySelector('#opts .tumble-tbar');
  Check.ok(bar && bar.textContent === '\u25c0 BackMap', 'the touch bar: ' + (bar && bar.textContent));
  const box = KRHost.El.prototype.getBoundingClientRect;
  KRHost.El.prototype.getBoundingClientRect = () => ({ left: 100, top: 0, width: 60, height: 20, right: 160, bottom: 20 });
  const tap = (target, x) => TP.touch.onTap.some((f) => f({ kind: 'tap', x: x, y: 5, dx: 0, dy: 0, target: target }));
  const valueOf = (i) => document.querySelectorAll('#opts .item')[i].querySelector('b');
  m.o.screens.opts.values.mode = 'a';
  m.show('opts', true);
  Check.ok(tap(valueOf(1), 110), 'taken');
  Check.eq(log.changed.slice(-1), [['mode', 'c']], 'left half on the first value wraps to the last');
  tap(valueOf(1), 150);
  Check.eq(log.changed.slice(-1), [['mode', 'a']], 'right half wraps forward');
  KRHost.El.prototype.getBoundingClientRect = box;
  tap(document.querySelector('#opts .tumble-tbtn[data-b="y"]'), 0);
  Check.eq(pressed, ['y']);
  tap(document.querySelector('#opts .tumble-tbtn[data-b="back"]'), 0);
  Check.eq(m.at, 'title', 'the bar\'s back button goes back');
  Check.eq(tap($('opts'), 0), false, 'a tap outside the showing screen is not taken');
});

Check.test('a tilt option where the touch screen can tilt', function () {
  Check.eq(M3.tiltOption(), { k: 'tilt', name: 'Tilt', vals: [0, 1], names: { 0: 'Off', 1: 'On' } });
  const can = TP.touch.can;
  TP.touch.can = () => false;
  Check.eq(M3.tiltOption('Lean'), null);
  TP.touch.can = can;
});

Check.test('slots', function () {
  document.body.innerHTML = '';
  KRHost.page('<div id="g"></div><div id="w"></div>');
  const s = new M3.Slots({
    grid: $('g'), worn: $('w'), size: 3, items: ['sword', null, 'x<y'],
    places: [['head', 'Head'], ['hand', 'Hand']], wearing: (k) => (k === 'hand' ? 'sword' : null),
    show: (it) => ({ title: it, kind: 'K', mark: '+1', emblem: '<i>*</i>', col: it === 'sword' ? 0x336699 : undefined }),
  });
  s.render();
  const slots = document.querySelectorAll('#g .slot');
  Check.eq(slots.length, 3);
  Check.eq([slots[0].className, slots[1].className, slots[0].dataset.do, slots[2].dataset.i], ['slot item', 'slot item empty', 'slot', '2']);
  Check.eq([slots[0].textContent, slots[2].textContent], ['Ksword+1*', 'Kx<y+1*']);
  Check.ok($('g').innerHTML.indexOf('x&lt;y') > 0, 'texts are escaped');
  Check.ok(slots[0].getAttribute('style').indexOf('#336699') >= 0);
  const worn = document.querySelectorAll('#w .slot');
  Check.eq([worn[0].className, worn[0].textContent, worn[1].className], ['slot worn-head empty', 'Head', 'slot worn-hand']);
});
