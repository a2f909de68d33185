// Serves a games folder on 127.0.0.1 and plays one game's page in Debian's Chromium (headless,
// WebGL through SwiftShader) with the page hash "gl", then prints what window.krSceneBuilt holds
// once the page has built its scene, or "FAIL {why}".
//   node play_in_chromium.cjs GAMES_FOLDER GAME_ID
'use strict';
const fs = require('fs');
const path = require('path');
const { launch, connect, close } = require('../../support/devtools.cjs');
const { serve } = require('../../support/serve_folder.cjs');

const root = path.resolve(process.argv[2]);
const id = process.argv[3];
const browser = launch('scene-road-');
const { profile } = browser;
let server = null;
function finish(line, code) {
  console.log(line);
  if (server) server.close();
  close(browser, [], () => process.exit(code));
}
setTimeout(() => finish('FAIL no result in 60 s', 1), 60000);

(async function () {
  try {
    server = await serve(root);
    const problems = [];
    const send = await connect(profile, (event) => {
      if (event.method === 'Runtime.exceptionThrown') {
        const d = event.params.exceptionDetails;
        problems.push('exception ' + ((d.exception && d.exception.description) || d.text));
      }
    });
    await send('Runtime.enable');
    await send('Page.navigate', { url: `http://127.0.0.1:${server.address().port}/${id}/index.html#gl` });
    let built;
    for (let i = 0; i < 80 && built === undefined; i++) {
      await new Promise((r) => setTimeout(r, 250));
      const r = await send('Runtime.evaluate', { expression: 'window.krSceneBuilt', returnByValue: true });
      if (r.result && r.result.type !== 'undefined') built = r.result.value;
    }
    if (problems.length) finish('FAIL ' + problems.join('; '), 1);
    else finish(built === undefined ? 'FAIL the scene was not built in 20 s' : String(built), 0);
  } catch (e) {
    finish('FAIL ' + (e && e.stack || e), 1);
  }
})();
