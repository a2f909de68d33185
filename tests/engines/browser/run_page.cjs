// Opens a page in Debian's Chromium (headless, WebGL through SwiftShader), waits in real time until
// the page's #out holds a line "N passed, N failed" (or the time runs out), and prints #out.
//   node run_page.cjs URL [seconds]
// The page is driven through the DevTools protocol because a game needs animation frames, which
// headless Chromium runs only while the page is open in real time.
'use strict';
const { launch, connect, finisher } = require('../../support/devtools.cjs');

const url = process.argv[2];
const seconds = +(process.argv[3] || 40);
const browser = launch('mur3d-'), { profile } = browser;
const finish = finisher(browser);
setTimeout(() => finish(1, 'FAIL no result in ' + seconds + ' s'), seconds * 1000);

(async function () {
  const send = await connect(profile);
  await send('Page.enable');
  await send('Page.navigate', { url: url });
  for (;;) {
    await new Promise((r) => setTimeout(r, 250));
    const r = await send('Runtime.evaluate', {
      expression: 'document.getElementById("out") ? document.getElementById("out").textContent : ""',
    });
    const text = r.result && typeof r.result.value === 'string' ? r.result.value : '';
    const done = /^(\d+) passed, (\d+) failed$/m.exec(text);
    if (done) finish(+done[2] === 0 ? 0 : 1, text);
  }
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
