// Remakes the browser's pictures of the frame scenes (tests/fixtures/browser_frames/<scene>/chromium.ppm):
// each scene page is opened in Debian's Chromium (headless, WebGL through SwiftShader) and its canvas
// is read back with gl.readPixels in the same task that drew the frame.
//   tools/in-root node tests/browser_frames/remake_fixture.cjs
// Chromium is driven through the DevTools protocol because the scene draws in an animation frame.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, connect, finisher } = require('../support/devtools.cjs');
const { engineFile } = require('../support/engines.cjs');

const top = path.resolve(__dirname, '..', '..');
const fixtures = path.join(top, 'tests', 'fixtures', 'browser_frames');
const scenes = fs.readdirSync(fixtures).filter((n) => fs.existsSync(path.join(fixtures, n, 'index.html'))).sort();

// The pages are served from a copy that holds the carried engine beside them, as the player finds it.
const served = fs.mkdtempSync(path.join(os.tmpdir(), 'frames-'));
fs.cpSync(fixtures, served, { recursive: true });
fs.copyFileSync(engineFile('mur3d.js'), path.join(served, 'mur3d.js'));

const browser = launch('frames-profile-'), { profile } = browser;
const finish = finisher(browser, [served]);
setTimeout(() => finish(1, 'FAIL no pictures in 120 s'), 120000);

// Defined before the page's own scripts: reads the canvas bottom-up as RGBA and keeps it top-down as
// RGB in base64.
const reader = `window.framesOut = function (gl) {
  const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight, rgba = new Uint8Array(w * h * 4);
  gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
  let s = '';
  for (let y = h - 1; y >= 0; y--) for (let x = 0; x < w; x++) {
    const i = (y * w + x) * 4;
    s += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
  }
  window.framesPixels = { w: w, h: h, rgb: btoa(s) };
};`;

(async function () {
  const send = await connect(profile);
  await send('Page.enable');
  await send('Page.addScriptToEvaluateOnNewDocument', { source: reader });
  for (const scene of scenes) {
    await send('Page.navigate', { url: 'file://' + path.join(served, scene, 'index.html') });
    let got = null;
    for (let i = 0; i < 100 && !got; i++) {
      await new Promise((r) => setTimeout(r, 100));
      const r = await send('Runtime.evaluate', { expression: 'JSON.stringify(window.framesPixels || null)' });
      got = JSON.parse(r.result && r.result.value || 'null');
    }
    if (!got) throw new Error(scene + ': the page drew no frame');
    const rgb = Buffer.from(got.rgb, 'base64');
    const header = Buffer.from('P6\n' + got.w + ' ' + got.h + '\n255\n', 'ascii');
    fs.writeFileSync(path.join(fixtures, scene, 'chromium.ppm'), Buffer.concat([header, rgb]));
    process.stdout.write(scene + ': ' + got.w + 'x' + got.h + '\n');
  }
  finish(0, '');
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
