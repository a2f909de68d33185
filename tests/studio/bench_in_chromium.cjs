// The bench's script in Debian's Chromium (headless, WebGL through SwiftShader) with the carried
// Mur3D and host scripts, in one run: the kit's state for every thing at each of its details (seed
// 1, the day's light, the view's turn fixed, a 640 × 360 view at 360 lines) with the picture each
// drew, then a game opened by the expression in OPEN_FILE and its poses state and picture for one
// body and for the line-up. Prints { kit: [states], poses: [body, lineup] } as one JSON line, or
// "FAIL {why}"; the pictures go into PICTURES as kit-{id}-{detail}.ppm, body.ppm and lineup.ppm
// (rows top-down), read back from the bench's own WebGL context.
//   node bench_in_chromium.cjs SOURCE_FOLDER OPEN_FILE PICTURES
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, connect, finisher } = require('../support/devtools.cjs');
const { serve } = require('../support/serve_folder.cjs');
const { engineFile } = require('../support/engines.cjs');

const source = path.resolve(process.argv[2]);
const opening = fs.readFileSync(process.argv[3], 'utf8');
const pictures = path.resolve(process.argv[4]);
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-page-'));
fs.copyFileSync(engineFile('mur3d.js'), path.join(root, 'mur3d.js'));
for (const [from, to] of [['host/scene.js', 'scene.js'], ['host/bench.js', 'bench.js']]) {
  fs.copyFileSync(path.join(source, from), path.join(root, to));
}
// Before Mur3D asks for its context: keep the drawing buffer so its pixels can be read after the
// frame, and keep the context to read them from.
const KEEP = `(() => {
  const get = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, options) {
    const context = get.call(this, kind, Object.assign({}, options, { preserveDrawingBuffer: true }));
    if (context && /webgl/.test(kind)) window.benchGL = context;
    return context;
  };
})();`;
fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><html><head><title>bench</title></head><body>' +
  `<script>${KEEP}</script><script src="mur3d.js"></script><script src="scene.js"></script>` +
  '<script src="bench.js"></script></body></html>');
const browser = launch('bench-chromium-');
let server = null;
const done = finisher(browser, [root]);
const finish = (code, text) => {
  if (server) server.close();
  done(code, text);
};
setTimeout(() => finish(1, 'FAIL no result in 120 s'), 120000);

// Every thing at each detail, then a body and the line-up, as the page host's side walks them
// too. Each picture is the canvas's pixels as RGB, rows top-down, in base64, kept in shots.
const WALK = `(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const shot = (name) => {
    const gl = window.benchGL, w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
    const bound = gl.getParameter(gl.FRAMEBUFFER_BINDING);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    const rgba = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    gl.bindFramebuffer(gl.FRAMEBUFFER, bound);
    let text = '';
    for (let y = h - 1; y >= 0; y--) {
      for (let x = 0; x < w; x++) {
        const at = (y * w + x) * 4;
        text += String.fromCharCode(rgba[at], rgba[at + 1], rgba[at + 2]);
      }
    }
    window.shots.push({ name: name, width: w, height: h, rgb: btoa(text) });
  };
  window.shots = [];
  KRBench.show('kit');
  KRBench.view(640, 360, 360);
  const kit = [];
  for (const row of KRBench.kitIds()) {
    const details = row[5] ? row[5].split(',').map(Number) : [null];
    for (const detail of details) {
      KRBench.kit.set({ thing: row[0], detail: detail === null ? 1 : detail, seed: 1, row: false, light: 'day', yaw: 0.6 });
      await frame();
      await frame();
      kit.push(KRBench.kit.state());
      shot('kit-' + row[0] + '-' + (detail === null ? 1 : detail));
    }
  }
  ${opening};
  KRBench.show('poses');
  const poses = [];
  for (const [name, lineup] of [['body', false], ['lineup', true]]) {
    KRBench.poses.set({ look: 'bob', pose: 'walk1', joint: 'armR', lineup: lineup, yaw: 0.6 });
    await frame();
    await frame();
    poses.push(KRBench.poses.state());
    shot(name);
  }
  return JSON.stringify({ kit: kit, poses: poses });
})()`;

(async function () {
  try {
    server = await serve(root);
    const problems = [];
    const send = await connect(browser.profile, (event) => {
      if (event.method === 'Runtime.exceptionThrown') {
        const d = event.params.exceptionDetails;
        problems.push('exception ' + ((d.exception && d.exception.description) || d.text));
      }
    });
    await send('Runtime.enable');
    await send('Page.navigate', { url: `http://127.0.0.1:${server.address().port}/index.html` });
    let ok = false;
    for (let i = 0; i < 80 && !ok; i++) {
      await new Promise((r) => setTimeout(r, 250));
      const r = await send('Runtime.evaluate', { expression: 'typeof KRBench === "object" && KRBench.ok', returnByValue: true });
      ok = !!(r.result && r.result.value);
    }
    if (!ok) return finish(1, 'FAIL no bench with WebGL in the page ' + problems.join('; '));
    const r = await send('Runtime.evaluate', { expression: WALK, awaitPromise: true, returnByValue: true });
    if (problems.length) return finish(1, 'FAIL ' + problems.join('; '));
    if (!r.result || typeof r.result.value !== 'string') return finish(1, 'FAIL ' + JSON.stringify(r));
    const count = await send('Runtime.evaluate', { expression: 'shots.length', returnByValue: true });
    fs.mkdirSync(pictures, { recursive: true });
    for (let i = 0; i < count.result.value; i++) {
      const got = await send('Runtime.evaluate', { expression: `shots[${i}]`, returnByValue: true });
      const p = got.result.value;
      fs.writeFileSync(path.join(pictures, p.name + '.ppm'),
        Buffer.concat([Buffer.from(`P6\n${p.width} ${p.height}\n255\n`), Buffer.from(p.rgb, 'base64')]));
    }
    finish(0, r.result.value);
  } catch (e) {
    finish(1, 'FAIL ' + ((e && e.stack) || e));
  }
})();
