// Records the pictures of js/world_pictures_page.js as Chromium draws them (headless, its own 2D
// canvas) into tests/engines/js/world_pictures.js, for the page host's canvas to be compared with.
//   tools/in-root node tests/engines/references/record_world_pictures.cjs
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { launch, connect, finisher } = require('../../support/devtools.cjs');
const { engineFile } = require('../../support/engines.cjs');

const top = path.resolve(__dirname, '..', '..', '..');
const js = path.join(top, 'tests', 'engines', 'js');
const served = fs.mkdtempSync(path.join(os.tmpdir(), 'world-pictures-'));
fs.copyFileSync(engineFile('mur3d.js'), path.join(served, 'mur3d.js'));
fs.copyFileSync(path.join(js, 'world_pictures_page.js'), path.join(served, 'world_pictures_page.js'));
fs.writeFileSync(path.join(served, 'index.html'), '<!doctype html><script src="mur3d.js"></script>' +
  '<script src="world_pictures_page.js"></script><script>window.pictures = JSON.stringify(worldPictures());</script>');
const browser = launch('world-pictures-');
const { profile } = browser;
const version = execFileSync('chromium', ['--version']).toString().trim();

const finish = finisher(browser, [served]);

(async function () {
  const send = await connect(profile);
  await send('Page.enable');
  await send('Page.navigate', { url: 'file://' + path.join(served, 'index.html') });
  let text = null;
  for (let i = 0; i < 100 && !text; i++) {
    await new Promise((r) => setTimeout(r, 100));
    const r = await send('Runtime.evaluate', { expression: 'window.pictures || null', returnByValue: true });
    text = r.result && r.result.value;
  }
  if (!text) return finish(1, 'FAIL no pictures');
  const pictures = JSON.parse(text);
  let out = '// Made by tests/engines/references/record_world_pictures.cjs: the pictures of world_pictures_page.js\n' +
    '// as ' + version + ' draws them (RGBA, base64). Do not edit; make it again.\nthis.WORLD_PICTURES = {\n';
  for (const name of Object.keys(pictures)) {
    const [w, h, bytes] = pictures[name];
    out += ' ' + name + ': [' + w + ', ' + h + ', "' + Buffer.from(bytes).toString('base64') + '"],\n';
  }
  fs.writeFileSync(path.join(js, 'world_pictures.js'), out + '};\n');
  finish(0, 'wrote tests/engines/js/world_pictures.js');
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
