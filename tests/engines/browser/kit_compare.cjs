// The kit's 49 bench builds made by Chromium's V8 and by QuickJS-ng (the page's own engine, qjs
// here) must be the same meshes: as many vertices, places within 1e-4 (the two engines' Math.sin
// differ in the last bit for a few arguments) and normals, spare bytes and colours within one step.
//   tools/in-root node tests/engines/browser/kit_compare.cjs
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { launch, connect, finisher } = require('../../support/devtools.cjs');
const { engineFile } = require('../../support/engines.cjs');

const top = path.resolve(__dirname, '..', '..', '..');
const engine = engineFile('mur3d.js');
const lines = path.join(top, 'tests', 'engines', 'js', 'kit_lines.js');

// QuickJS-ng's answer.
const documentStub = path.join(top, 'tests', 'engines', 'js', 'stub_document.js');
const qjsOut = execFileSync('qjs', ['--std', '-I', documentStub, '-I', engine, '-I', lines,
  '-e', 'print(JSON.stringify(kitTable()))'], { maxBuffer: 1 << 30 }).toString();
const ours = JSON.parse(qjsOut);

const served = fs.mkdtempSync(path.join(os.tmpdir(), 'kit-compare-'));
fs.copyFileSync(engine, path.join(served, 'mur3d.js'));
fs.copyFileSync(lines, path.join(served, 'kit_lines.js'));
fs.writeFileSync(path.join(served, 'index.html'), '<!doctype html><script src="mur3d.js"></script>' +
  '<script src="kit_lines.js"></script><script>window.kitOut = kitTable();</script>');
const browser = launch('kit-compare-');
const { profile } = browser;

const finish = finisher(browser, [served]);
setTimeout(() => finish(1, 'FAIL no answer from Chromium in 100 s'), 100000);

(async function () {
  const send = await connect(profile);
  await send('Page.enable');
  await send('Page.navigate', { url: 'file://' + path.join(served, 'index.html') });
  let count = 0;
  for (let i = 0; i < 100 && !count; i++) {
    await new Promise((r) => setTimeout(r, 100));
    const r = await send('Runtime.evaluate', { expression: 'window.kitOut ? window.kitOut.length : 0', returnByValue: true });
    count = r.result && r.result.value || 0;
  }
  if (count !== ours.length) return finish(1, 'FAIL Chromium built ' + count + ' things, QuickJS-ng ' + ours.length);
  let failed = 0, worstPlace = 0, bytesOff = 0;
  for (let i = 0; i < count; i++) {
    const r = await send('Runtime.evaluate', { expression: 'JSON.stringify(window.kitOut[' + i + '])', returnByValue: true });
    const [name, n, numbers] = JSON.parse(r.result.value);
    const [, qn, qnumbers] = ours[i];
    if (n !== qn || numbers.length !== qnumbers.length) {
      failed++;
      process.stdout.write('FAIL ' + name + ': ' + n + ' vertices in Chromium, ' + qn + ' in QuickJS-ng\n');
      continue;
    }
    let bad = '';
    for (let k = 0; k < numbers.length; k++) {
      const d = Math.abs(numbers[k] - qnumbers[k]);
      if (k % 11 < 3) {
        worstPlace = Math.max(worstPlace, d);
        if (!(d <= 1e-4)) bad = bad || 'vertex ' + Math.floor(k / 11) + ' place ' + numbers[k] + ' != ' + qnumbers[k];
      } else if (d > 0) {
        bytesOff++;
        if (d > 1) bad = bad || 'vertex ' + Math.floor(k / 11) + ' byte ' + (k % 11 + 9) + ': ' + numbers[k] + ' != ' + qnumbers[k];
      }
    }
    if (bad) { failed++; process.stdout.write('FAIL ' + name + ': ' + bad + '\n'); }
  }
  finish(failed ? 1 : 0, (count - failed) + ' passed, ' + failed + ' failed (largest place difference ' +
    worstPlace.toExponential(2) + ', ' + bytesOff + ' bytes one step apart)');
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
