// The menu fixture (fixtures/menus/menu) in Debian's Chromium, headless with its software GPU,
// for comparing a frame's processor time with the player's on the same page:
//   node menu_in_chromium.cjs <hash> <seconds>
// After 2 s to settle, counts the page's frames and the processor time of the browser's every
// process over the given seconds, and prints "frames {n} cpu {ms}".
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, connect, finisher, openPage, framesAndTime } = require('../../support/devtools.cjs');
const { engineFile } = require('../../support/engines.cjs');

const top = path.resolve(__dirname, '..', '..', '..');
const [hash, seconds] = process.argv.slice(2);

// The fixture page with the carried engines beside it, as the player finds them.
const served = fs.mkdtempSync(path.join(os.tmpdir(), 'menu-chromium-'));
fs.cpSync(path.join(top, 'tests', 'fixtures', 'menus', 'menu'), path.join(served, 'menu'), { recursive: true });
for (const e of ['pad.js', 'mur3d.js', 'mur2d.js']) fs.copyFileSync(engineFile(e), path.join(served, e));

const browser = launch('menu-profile-', ['--window-size=1280,720']);
const finish = finisher(browser, [served], process.stderr);
setTimeout(() => finish(1, 'FAIL no figures in 120 s'), 120000);

(async function () {
  const send = await connect(browser.profile);
  await openPage(send, 'file://' + path.join(served, 'menu', 'index.html') + '#' + hash);
  process.stdout.write(await framesAndTime(send, browser, 'drawn', seconds, 2000));
  finish(0, '');
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
