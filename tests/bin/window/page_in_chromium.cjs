// A fixture page in Debian's Chromium, headless, for comparing a frame's processor time with the
// player's on the same page:
//   node page_in_chromium.cjs <folder under tests/fixtures> <game> <hash> <seconds> [flags…]
// (flags go to Chromium: --disable-gpu gives 2D-canvas pages its software canvas; without it
// WebGL pages draw with SwiftShader). After 2 s to settle, counts the page's animation frames and
// the processor time of the browser's every process over the given seconds, and prints
// "frames {n} cpu {ms}".
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, connect, finisher, openPage, framesAndTime } = require('../../support/devtools.cjs');
const { engineFile } = require('../../support/engines.cjs');

const top = path.resolve(__dirname, '..', '..', '..');
const [folder, game, hash, seconds, ...flags] = process.argv.slice(2);

// The game with the carried engines beside it, as the player finds them.
const served = fs.mkdtempSync(path.join(os.tmpdir(), 'page-chromium-'));
fs.cpSync(path.join(top, 'tests', 'fixtures', folder, game), path.join(served, game), { recursive: true });
for (const e of ['pad.js', 'mur3d.js', 'mur2d.js']) fs.copyFileSync(engineFile(e), path.join(served, e));

const browser = launch('page-profile-', ['--window-size=1280,720', ...flags]);
const finish = finisher(browser, [served], process.stderr);
setTimeout(() => finish(1, 'FAIL no figures in 120 s'), 120000);

(async function () {
  const send = await connect(browser.profile);
  await openPage(send, 'file://' + path.join(served, game, 'index.html') + (hash ? '#' + hash : ''));
  await new Promise((r) => setTimeout(r, 1000));
  // Every animation frame counted, whatever the page counts itself.
  await send('Runtime.evaluate', {
    expression: 'window.__counted = 0; (function count() { window.__counted++; requestAnimationFrame(count); })()' });
  process.stdout.write(await framesAndTime(send, browser, 'window.__counted', seconds, 1000));
  finish(0, '');
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
