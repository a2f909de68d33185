// Serves each web export on 127.0.0.1 and opens its top index.html in Debian's Chromium (headless,
// WebGL through SwiftShader), which the page sends on to the game. For each folder prints one line:
//   ok {the path the browser landed on}
//   FAIL {why}
// A folder fails on any answer of 400 or more (favicon.ico aside), any exception thrown in the page,
// or a game whose window.TumbleStats isn't ready within 10 s.
//   node open_web_exports.cjs FOLDER...
'use strict';
const fs = require('fs');
const path = require('path');
const { launch, connect, close } = require('../../../support/devtools.cjs');
const { serve } = require('../../../support/serve_folder.cjs');

const browser = launch('web-export-');
const { profile } = browser;
function finish(code) {
  close(browser, [], () => process.exit(code));
}
setTimeout(() => { console.log('FAIL no result in 60 s'); finish(1); }, 60000);

(async function () {
  let problems = [];
  const send = await connect(profile, (event) => {
    if (event.method === 'Network.responseReceived') {
      const r = event.params.response;
      if (r.status >= 400 && !r.url.endsWith('/favicon.ico')) problems.push(r.status + ' ' + r.url);
    } else if (event.method === 'Runtime.exceptionThrown') {
      const d = event.params.exceptionDetails;
      problems.push('exception ' + ((d.exception && d.exception.description) || d.text));
    }
  });
  await send('Page.enable');
  await send('Network.enable');
  await send('Runtime.enable');
  let status = 0;
  for (const folder of process.argv.slice(2)) {
    const server = await serve(path.resolve(folder));
    problems = [];
    await send('Page.navigate', { url: 'http://127.0.0.1:' + server.address().port + '/index.html' });
    let ready = false, landed = '';
    for (let i = 0; i < 40 && !ready; i++) {
      await new Promise((r) => setTimeout(r, 250));
      const r = await send('Runtime.evaluate', {
        expression: 'JSON.stringify([!!(window.TumbleStats && window.TumbleStats.ready), location.pathname])',
      });
      if (r.result && typeof r.result.value === 'string') [ready, landed] = JSON.parse(r.result.value);
    }
    if (!ready) problems.push('not ready in 10 s at ' + landed);
    console.log(problems.length ? 'FAIL ' + problems.join('; ') : 'ok ' + landed);
    if (problems.length) status = 1;
    server.close();
  }
  finish(status);
})().catch((e) => { console.log('FAIL ' + (e && e.stack || e)); finish(1); });
