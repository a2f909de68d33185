// The bench's script in Debian's Chromium (headless, WebGL through SwiftShader) with the carried
// Mur3D and host scripts: prints, as one JSON line, the kit's state for every thing at each of its
// details (seed 1, the day's light, the view's turn fixed, a 640 × 360 view at 360 lines), or
// "FAIL {why}".
//   node bench_in_chromium.cjs SOURCE_FOLDER
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, connect, finisher } = require('../support/devtools.cjs');
const { serve } = require('../support/serve_folder.cjs');

const source = path.resolve(process.argv[2]);
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-page-'));
for (const [from, to] of [['src/engines/mur3d.js', 'mur3d.js'], ['host/scene.js', 'scene.js'], ['host/bench.js', 'bench.js']]) {
  fs.copyFileSync(path.join(source, from), path.join(root, to));
}
fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><html><head><title>bench</title></head><body>' +
  '<script src="mur3d.js"></script><script src="scene.js"></script><script src="bench.js"></script></body></html>');

const browser = launch('bench-chromium-');
let server = null;
const done = finisher(browser, [root]);
const finish = (code, text) => {
  if (server) server.close();
  done(code, text);
};
setTimeout(() => finish(1, 'FAIL no result in 120 s'), 120000);

// Every thing at each detail, as the page host's side of the comparison walks them too.
const WALK = `(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  KRBench.show('kit');
  KRBench.view(640, 360, 360);
  const out = [];
  for (const row of KRBench.kitIds()) {
    const details = row[5] ? row[5].split(',').map(Number) : [null];
    for (const detail of details) {
      KRBench.kit.set({ thing: row[0], detail: detail === null ? 1 : detail, seed: 1, row: false, light: 'day', yaw: 0.6 });
      await frame();
      await frame();
      out.push(KRBench.kit.state());
    }
  }
  return JSON.stringify(out);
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
    finish(0, r.result.value);
  } catch (e) {
    finish(1, 'FAIL ' + ((e && e.stack) || e));
  }
})();
