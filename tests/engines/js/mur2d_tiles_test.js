// Mur2D's tile maps, sprites and backgrounds, drawn into the page host's own 2D canvases.
const M2 = window.Mur2D;

// A 40 x 20 map of 16-px tiles: a floor of solid tiles on row 10, a one-way ledge at (5..7, 6)
// and a wall at column 20 above the floor.
function level() {
  const m = new M2.TileMap(40, 20, 16);
  m.flags[2] = M2.ONEWAY;
  for (let x = 0; x < 40; x++) m.t[10 * 40 + x] = 1;
  for (let x = 5; x <= 7; x++) m.t[6 * 40 + x] = 2;
  for (let y = 0; y < 10; y++) m.t[y * 40 + 20] = 1;
  return m;
}

Check.test('at: beyond the map is outside, except below, which is nothing', function () {
  const m = level();
  const cases = [[-1, 5, 1], [40, 5, 1], [3, -1, 1], [3, 20, 0], [-5, 25, 0], [3, 10, 1], [6, 6, 2], [3, 3, 0]];
  for (const [x, y, want] of cases) Check.eq(m.at(x, y), want, x + ',' + y);
  m.outside = 9;
  Check.eq([m.at(-1, 0), m.at(0, 99)], [9, 0]);
  Check.eq([m.solidAt(3 * 16 + 5, 10 * 16 + 1), m.solidAt(3 * 16, 9 * 16 + 15)], [true, false]);
});

Check.test('moving through one-way tiles: land on them from above, drop through, jump through from below', function () {
  const m = level(), top = 6 * 16;
  const b = { x: 6 * 16 + 8, y: top - 20, w: 10, h: 14 };
  Check.eq(m.move(b, 0, 30), M2.DOWN, 'falling onto the ledge');
  Check.eq(b.y, top);
  Check.eq(m.ground(b, false), true);
  Check.eq([m.ground(b, true), m.move(b, 0, 4, true), b.y], [false, 0, top + 4], 'dropping through');
  const up = { x: 6 * 16 + 8, y: top + 30, w: 10, h: 14 };
  Check.eq([m.move(up, 0, -40), up.y], [0, top - 10], 'up through it, never stopped');
  const fall = { x: 6 * 16 + 8, y: top + 4, w: 10, h: 14 };
  Check.eq([m.move(fall, 0, 100), fall.y], [M2.DOWN, 10 * 16], 'from inside the ledge it falls on to the floor');
});

Check.test('a dash of 40 px into a wall 20 px away stops flush against it', function () {
  const m = level(), b = { x: 20 * 16 - 20 - 5, y: 10 * 16, w: 10, h: 14 };
  Check.eq(m.move(b, 40, 0), M2.RIGHT);
  Check.eq(b.x + b.w / 2, 20 * 16, 'its right edge on the wall');
  Check.eq([m.hitX, m.hitY], [20, 9]);
  const back = { x: 21 * 16 + 20 + 5, y: 10 * 16, w: 10, h: 14 };
  Check.eq([m.move(back, -40, 0), back.x - back.w / 2], [M2.LEFT, 21 * 16]);
  const head = { x: 3 * 16, y: 10 * 16, w: 10, h: 14 };
  m.set(3, 8, 1);
  Check.eq([m.move(head, 0, -40), head.y - head.h], [M2.UP, 9 * 16], 'stopped under a block');
  Check.eq(m.touch({ x: 6 * 16 + 8, y: 6 * 16, w: 10, h: 14 }, M2.ONEWAY, 0.5), 6 * 40 + 6, 'touching the ledge');
  Check.eq(m.touch({ x: 100, y: 50, w: 4, h: 4 }, M2.SOLID), -1);
});

// A paint whose tiles reach a pixel over their edges, in see-through colours, so their order shows.
function paint(g, tx, ty, k, map, px, py) {
  g.fillStyle = k === 1 ? 'rgba(200, 80, 40, 0.6)' : 'rgba(40, 160, 220, 0.5)';
  g.fillRect(px - 1, py - 1, map.ts + 2, map.ts + 2);
  g.fillStyle = '#ffffff';
  g.fillRect(px + 1, py + 1, 1, 1);
}

Check.test('setting a tile on a chunk edge redraws both chunks as a fresh build would', function () {
  const tiles = (m) => {
    for (let y = 0; y < 20; y++) for (let x = 0; x < 36; x++) m.t[y * 36 + x] = (x * 7 + y * 3) % 5 === 0 ? 0 : 1 + ((x + y) & 1);
  };
  const a = new M2.TileMap(36, 20, 4, paint);
  tiles(a);
  a.build();
  for (const [x, y, k] of [[15, 7, 2], [16, 7, 0], [15, 15, 1], [16, 16, 2], [31, 3, 0]]) a.set(x, y, k);
  Check.eq(Array.from(a.dirty), [0, 0, 0, 0, 0, 0], 'drawn chunks are drawn again, not marked');
  const b = new M2.TileMap(36, 20, 4, paint);
  tiles(b);
  for (const [x, y, k] of [[15, 7, 2], [16, 7, 0], [15, 15, 1], [16, 16, 2], [31, 3, 0]]) b.t[y * 36 + x] = k;
  b.build();
  for (let c = 0; c < a.chunks.length; c++) {
    const pa = a.chunks[c].getContext('2d').px, pb = b.chunks[c].getContext('2d').px;
    let same = pa.length === pb.length;
    for (let i = 0; same && i < pa.length; i++) same = pa[i] === pb[i];
    Check.ok(same, 'chunk ' + c + ' as built fresh');
  }
  const fresh = new M2.TileMap(36, 20, 4, paint);
  fresh.set(1, 1, 2);
  Check.eq(Array.from(fresh.dirty), [1, 1, 1, 1, 1, 1], 'chunks not drawn yet are only marked');
});

// The pixels of a canvas as rows of characters: "#" opaque, "." clear.
function shape(c) {
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, rows = [];
  for (let y = 0; y < c.height; y++) {
    let r = '';
    for (let x = 0; x < c.width; x++) r += d[(y * c.width + x) * 4 + 3] ? (d[(y * c.width + x) * 4] > 128 ? 'R' : '#') : '.';
    rows.push(r);
  }
  return rows;
}

Check.test('sprites: art, flip, outline, and put facing left turning in place', function () {
  const pal = { r: '#ff0000', k: '#000000' };
  const a = M2.art(['rkk', 'k', '.kq'], pal);
  Check.eq(shape(a), ['R##', '#..', '.#.'], 'unknown characters are clear');
  Check.eq(shape(M2.flip(a)), ['##R', '..#', '.#.']);
  Check.eq(shape(M2.outline(M2.art(['k'], pal), '#00ff00')), ['.#.', '###', '.#.']);
  const s = M2.sheet([['rkkk', 'kk..']], pal, { ax: 1, ay: 2 });
  const c = M2.mk(12, 4), g = M2.ctx(c);
  M2.put(g, s, 0, 5, 3, 1);
  Check.eq(shape(c).slice(1, 3), ['....R###....', '....##......'], 'facing right: its anchor (1, 2) at (5, 3)');
  g.clearRect(0, 0, 12, 4);
  M2.put(g, s, 0, 5, 3, -1);
  Check.eq(shape(c).slice(1, 3), ['..###R......', '....##......'], 'facing left: mirrored about the same point');
  g.clearRect(0, 0, 12, 4);
  M2.put(g, s, 7, 5, 3, 1, true);
  Check.eq(shape(c).slice(1, 3), ['....RRRR....', '....RR......'], 'the flash copy, frame 7 of 1');
});

Check.test('a layer repeats across the view from its own offset; a gradient is a colour a row', function () {
  const L = new M2.Layer(10, 2, (g) => { g.fillStyle = '#ff0000'; g.fillRect(0, 0, 1, 2); }, { k: 0.5, y: 1 });
  const c = M2.mk(25, 4), g = M2.ctx(c);
  L.draw(g, 8, 0, 25);
  Check.eq(shape(c)[1], '......R.........R........', 'from x = -(8 x 0.5 mod 10)');
  g.clearRect(0, 0, 25, 4);
  L.draw(g, -6, 0, 25);
  Check.eq(shape(c)[2], '...R.........R.........R.', 'one width further left when positive');
  const grad = M2.gradient(1, 4, ['#000000', '#ff0000']).getContext('2d').getImageData(0, 0, 1, 4).data;
  Check.eq([grad[0], grad[4], grad[8], grad[12]], [32, 96, 159, 223]);
});
