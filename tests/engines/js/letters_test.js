// Letters, the sheet and the list of quads written on the picture.
(function () {
  const UI = Mur3D.UI;
  const quad = (ui, k) => Array.from(ui.q.subarray(k * 16, k * 16 + 16));

  Check.test('the font table', function () {
    Check.eq(Object.keys(Mur3D.GLYPHS).length, 72);
    Check.eq(Mur3D.GLYPHS['0'], [14, 17, 19, 21, 25, 17, 14]);
    Check.eq(Mur3D.GLYPHS['\x1c'], [0, 14, 10, 10, 10, 14, 0]);
    Check.eq(Mur3D.SPECIAL['\u2715'], 16);
    Check.eq(Mur3D.SPECIAL['\u00D7'], 16);
    const L = new UI().L;
    Check.eq([L.GI[48], L.GI[65], L.GI[93], L.GI[16], L.GI[28], L.GI[97], L.GI[32]], [0, 10, 58, 59, 71, -1, -1]);
    Check.eq([L.GX[1], L.GW[1], L.GX[10], L.GW[10], L.GX[36], L.GW[36]], [1, 3, 0, 5, 1, 2]);
    Check.ok(new UI().L === L, 'one Letters for every list');
  });

  Check.test('codes and widths', function () {
    const L = new UI().L;
    Check.eq(L.width('AB', 2), 22);
    Check.eq(L.width('AB'), 11);
    Check.eq(L.width('A B'), 15, 'a space is 4');
    Check.eq(L.width(''), 0);
    Check.eq(L.width('ab', 2), L.width('AB', 2), 'lower case as capitals');
    Check.eq([L.code('a', 0), L.code('\u2715', 0), L.code('\u25CB', 0), L.code('\u00D7', 0), L.code('\u00B7', 0),
      L.code('\u4E00', 0), L.code('~', 0)], [65, 16, 17, 16, 24, 63, 126]);
    Check.eq(L.width('~'), 3, 'no glyph: 4 less the last 1');
  });

  Check.test('text makes one quad a glyph at whole pixels', function () {
    const ui = new UI();
    ui.begin(320, 180);
    const end = ui.text('1', 10.4, 20.6, 2, 0x00ff00, 0.5);
    Check.eq(ui.n, 1);
    Check.eq(quad(ui, 0), [10, 21, 16, 21, 16, 35, 10, 35, 7, 0, 10, 7, 0x00ff00, 0.5, 0, 0]);
    Check.eq(end, 10 + 4 * 2);
    ui.begin(100, 50);
    ui.text('a\u2715 \u4E00', 0, 0);
    Check.eq(ui.n, 3, 'space makes none');
    Check.eq(quad(ui, 0).slice(8, 12), [60, 0, 65, 7], 'A');
    Check.eq(quad(ui, 1).slice(8, 12), [(59 - 42) * 6, 8, (59 - 42) * 6 + 5, 15], 'the cross');
    Check.eq(quad(ui, 2).slice(8, 12), [41 * 6, 0, 41 * 6 + 5, 7], 'unknown as ?');
    ui.begin();
    ui.text('AB', 100, 0, 1, 0xffffff, 1, 1);
    Check.eq(quad(ui, 1)[2], 100, 'align 1 ends at x');
    ui.begin();
    ui.text('AB', 100, 0, 1, 0xffffff, 1, 0.5);
    Check.eq(quad(ui, 0)[0], Math.round(100 - 5.5));
    ui.begin();
    ui.text('A', 0, 0, 3, 0xffffff, 1, 0, 0x000000);
    Check.eq([ui.n, quad(ui, 0)[0], quad(ui, 0)[1], quad(ui, 0)[12], quad(ui, 1)[0]], [2, 1, 1, 0, 0], 'shade first');
    Check.eq([ui.w, ui.h], [100, 50], 'begin without a size keeps it');
  });

  Check.test('shapes', function () {
    const ui = new UI();
    ui.rect(1, 2, 3, 4, 0x123456);
    Check.eq(quad(ui, 0), [1, 2, 4, 2, 4, 6, 1, 6, 2, 42, 6, 46, 0x123456, 1, 0, 0]);
    ui.frame(0, 0, 10, 8, 2, 0xff);
    Check.eq(ui.n, 5);
    Check.eq([quad(ui, 3).slice(0, 8), quad(ui, 4).slice(0, 8)], [[0, 2, 2, 2, 2, 6, 0, 6], [8, 2, 10, 2, 10, 6, 8, 6]]);
    ui.begin();
    ui.line(0, 0, 10, 0, 2, 0xff);
    Check.eq(quad(ui, 0).slice(0, 8), [0, -1, 10, -1, 10, 1, 0, 1]);
    ui.disc(10, 10, 5, 0xff);
    Check.eq(quad(ui, 1).slice(0, 12), [5, 5, 15, 5, 15, 15, 5, 15, 12, 40, 28, 56]);
    ui.arrow(0, 0, 1, Math.PI / 2, 0xff);
    Check.near(quad(ui, 2).slice(0, 12), [1, -1, 1, 1, -1, 1, -1, -1, 32, 40, 48, 56], 1e-6, 'turned clockwise');
  });

  Check.test('hold and rewind; 600 quads double the room once', function () {
    const ui = new UI();
    ui.begin(320, 180);
    ui.rect(0, 0, 1, 1);
    ui.hold();
    ui.rect(0, 0, 1, 1);
    ui.rewind();
    Check.eq(ui.n, 1);
    for (let i = 0; i < 599; i++) ui.rect(i, 0, 1, 1);
    Check.eq([ui.n, ui.cap, ui.q.length], [600, 1024, 1024 * 16]);
    Check.eq(quad(ui, 599)[0], 598);
  });

  Check.test('the sheet: letters in 6 × 8 cells, the block, the discs and the arrow', function () {
    const ui = new UI();
    const c = ui.sheet();
    Check.eq([c.width, c.height], [256, 128]);
    Check.ok(ui.sheet() === c, 'made once');
    const px = ui.L.pixels();
    const a = (x, y) => px[(y * 256 + x) * 4 + 3];
    Check.eq([a(0, 0), a(1, 0), a(3, 0), a(4, 0), a(5, 0)], [0, 255, 255, 0, 0], '"0" top row 01110');
    Check.eq([a(6, 0), a(7, 0), a(8, 0)], [0, 0, 255], '"1" top row 00100');
    Check.eq([a(1, 11), a(1, 3), a(11 * 6 + 3, 0), a(11 * 6 + 4, 0)], [255, 0, 255, 0], 'cell 42 ("-") starts the second row; "B" is 11110');
    Check.eq([a(0, 40), a(7, 47), a(8, 40), a(4, 44)], [255, 255, 0, 255], 'the block');
    Check.eq([a(20, 48), a(12, 40), a(32, 96), a(0, 64), a(96, 96), a(96, 96 - 29)], [255, 0, 255, 0, 0, 255]);
    Check.eq([a(40, 45), a(40, 53), a(33, 41)], [255, 0, 0], 'the arrowhead and its notch');
    Check.eq(Array.from(px.subarray(0, 4)), [0, 0, 0, 0], 'transparent');
    Check.eq(Array.from(px.subarray(4, 8)), [255, 255, 255, 255], 'white');
    // The discs, the ring and the arrow, against testing each of a pixel's 4 x 4 samples.
    const covered = (x, y, inside) => {
      let hit = 0;
      for (let sy = 0; sy < 4; sy++) for (let sx = 0; sx < 4; sx++) if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) hit++;
      return Math.round((hit / 16) * 255);
    };
    const shapes = [
      [12, 40, 28, 56, (x, y) => Math.hypot(x - 20, y - 48) <= 7.5],
      [0, 64, 64, 128, (x, y) => Math.hypot(x - 32, y - 96) <= 31.5],
      [64, 64, 128, 128, (x, y) => Math.abs(Math.hypot(x - 96, y - 96) - 29.5) <= 2],
      [32, 40, 48, 56, (x, y) => {
        const arrow = [[32, 55], [40, 41], [48, 55], [40, 51]];
        let inside = false;
        for (let i = 0, j = 3; i < 4; j = i++) {
          const [xi, yi] = arrow[i], [xj, yj] = arrow[j];
          if ((yi > y) !== (yj > y) && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
        }
        return inside;
      }],
    ];
    const wrong = [];
    for (const [x0, y0, x1, y1, inside] of shapes) {
      for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) if (a(x, y) !== covered(x, y, inside)) wrong.push([x, y]);
    }
    Check.eq(wrong.slice(0, 5), [], 'every disc, ring and arrow pixel as its samples make it');
    const put = c.getContext('2d').getImageData(0, 0, 256, 128).data;
    Check.eq(put.length, 256 * 128 * 4);
    Check.ok(put.every((v, i) => v === px[i]), 'the canvas holds the pixels');
  });
})();
