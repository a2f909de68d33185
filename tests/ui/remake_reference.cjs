// Remakes tests/fixtures/ui/screen.rle: the fixed screen of tests/ui/paint/screen.h drawn by
// Chromium's 2D canvas from the same quads the painter draws. The GPU test writes those quads to
// build/ui-screen/screen.json (this script runs it first); one Chromium run draws them all.
//   tools/build && tools/in-root node tests/ui/remake_reference.cjs
// Boxes are fillRect, letters are the atlas's glyph cells tinted and drawn unsmoothed, pictures
// are drawn with smoothing off (nearest) or on at low quality (bilinear). Quad edges are moved to
// pixel centres, the GPU's rule for which pixels a rectangle covers.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { launch, connect, finisher } = require('../support/devtools.cjs');

const top = path.resolve(__dirname, '..', '..');
const out = path.join(top, 'build', 'ui-screen');
const fixture = path.join(top, 'tests', 'fixtures', 'ui', 'screen.rle');

spawnSync(path.join(top, 'build', 'tests', 'ui', 'paint', 'test_ui_paint'), ['--gtest_filter=UiScreen.*'],
  { stdio: 'ignore' });
const json = fs.readFileSync(path.join(out, 'screen.json'));

// FNV-1a 64 of the quads' text, as ui::id_hash computes it: the test checks the reference is theirs.
let hash = 0xcbf29ce484222325n;
for (const byte of json) hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;

// Runs in the page: draws the screen and answers its pixels as RGB in base64.
function drawScreen(s) {
  const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  const canvasOf = (w, h) => { const c = document.createElement('canvas'); c.width = w; c.height = h; return c; };
  const screen = canvasOf(s.width, s.height);
  const g = screen.getContext('2d', { willReadFrequently: true });
  g.fillStyle = 'rgb(' + s.clear.join(',') + ')';
  g.fillRect(0, 0, s.width, s.height);
  const atlas = bytes(s.atlas);
  const tinted = new Map();
  const tint = (r, gr, b) => {
    const key = r + ',' + gr + ',' + b;
    if (!tinted.has(key)) {
      const c = canvasOf(128, 128);
      const x = c.getContext('2d');
      const image = x.createImageData(128, 128);
      for (let i = 0; i < atlas.length; i++) image.data.set([r, gr, b, atlas[i]], i * 4);
      x.putImageData(image, 0, 0);
      tinted.set(key, c);
    }
    return tinted.get(key);
  };
  const pictures = s.pictures.map((p) => {
    const c = canvasOf(p.width, p.height);
    const x = c.getContext('2d');
    const image = x.createImageData(p.width, p.height);
    image.data.set(bytes(p.rgba));
    x.putImageData(image, 0, 0);
    return c;
  });
  const centre = (edge) => Math.ceil(edge - 0.5);
  for (const batch of s.batches) {
    g.save();
    g.beginPath();
    g.rect(...batch.scissor);
    g.clip();
    for (const [x0, y0, x1, y1, u0, v0, u1, v1, r, gr, b, a] of batch.quads) {
      const X0 = centre(x0), Y0 = centre(y0), W = centre(x1) - X0, H = centre(y1) - Y0;
      if (W <= 0 || H <= 0) continue;
      if (batch.picture < 0 && u0 === u1 && v0 === v1) {
        g.fillStyle = 'rgba(' + r + ',' + gr + ',' + b + ',' + a / 255 + ')';
        g.fillRect(X0, Y0, W, H);
      } else if (batch.picture < 0) {
        g.globalAlpha = a / 255;
        g.imageSmoothingEnabled = false;
        g.drawImage(tint(r, gr, b), u0 * 128, v0 * 128, (u1 - u0) * 128, (v1 - v0) * 128, X0, Y0, W, H);
        g.globalAlpha = 1;
      } else {
        if (r !== 255 || gr !== 255 || b !== 255 || a !== 255) throw new Error('a tinted picture');
        const p = s.pictures[batch.picture];
        g.imageSmoothingEnabled = !p.nearest;
        g.imageSmoothingQuality = 'low';
        g.drawImage(pictures[batch.picture], u0 * p.width, v0 * p.height, (u1 - u0) * p.width, (v1 - v0) * p.height,
          X0, Y0, W, H);
      }
    }
    g.restore();
  }
  const rgba = g.getImageData(0, 0, s.width, s.height).data;
  let text = '';
  for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
  return JSON.stringify({ rgb: btoa(text), png: screen.toDataURL('image/png') });
}

const browser = launch('ui-screen-profile-'), { profile } = browser;
const finish = finisher(browser);
setTimeout(() => finish(1, 'FAIL no picture in 60 s'), 60000);

(async function () {
  const send = await connect(profile);
  const screen = JSON.parse(json.toString('utf8'));
  const answer = await send('Runtime.evaluate', {
    expression: '(' + drawScreen.toString() + ')(' + JSON.stringify(screen) + ')', returnByValue: true,
  });
  if (!answer.result || answer.result.type !== 'string') throw new Error(JSON.stringify(answer));
  const drawn = JSON.parse(answer.result.value);
  const rgb = Buffer.from(drawn.rgb, 'base64');
  // Runs of one colour: count (1 to 255), red, green, blue.
  const runs = [];
  for (let p = 0; p < rgb.length;) {
    let count = 1;
    while (count < 255 && p + count * 3 < rgb.length && rgb.compare(rgb, p, p + 3, p + count * 3, p + count * 3 + 3) === 0) count++;
    runs.push(count, rgb[p], rgb[p + 1], rgb[p + 2]);
    p += count * 3;
  }
  const header = Buffer.from('KUIRLE1 ' + screen.width + ' ' + screen.height + ' ' + hash.toString(16).padStart(16, '0') + '\n');
  fs.mkdirSync(path.dirname(fixture), { recursive: true });
  fs.writeFileSync(fixture, Buffer.concat([header, Buffer.from(runs)]));
  fs.writeFileSync(path.join(out, 'chromium.png'), Buffer.from(drawn.png.split(',')[1], 'base64'));
  finish(0, 'wrote ' + path.relative(top, fixture) + ' (' + (header.length + runs.length) + ' bytes) and build/ui-screen/chromium.png');
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
