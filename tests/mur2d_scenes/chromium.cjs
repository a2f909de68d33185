// Draws Mur2D pages in Debian's Chromium (headless, its software 2D canvas) and writes each page's
// game canvas (#c) as a binary PPM, on a clock of its own that moves only when told:
//   node chromium.cjs scenes <page folder> <out folder> <scene>…   each scene drawn at load
//   node chromium.cjs page <game folder> <out file> <ms> [hash] [WxH]
//                                                                   a game after ms of 60 Hz frames,
//                                                                   with a page address hash, in a
//                                                                   window of W x H
//   node chromium.cjs work <game folder> <hash> <ms>                prints the game's mean work a
//                                                                   frame (TumbleStats) over ms of
//                                                                   the browser's own clock, from 2 s
// The page is served from a copy of its games folder with the carried engines beside it, as the
// player finds them. One browser serves every page of a run.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch, connect, finisher } = require('../support/devtools.cjs');
const { engineFile } = require('../support/engines.cjs');

const [mode, folder, out, ...rest] = process.argv.slice(2);

// Time, timers and animation frames of the page's own, moved by __advance(ms): every 1000/60 ms
// the due timers run, then the frames asked for, as the page host's tick runs them.
const clock = `(() => {
  let now = 0, next = 1, timers = [], frames = [];
  Object.defineProperty(performance, 'now', { value: () => now });
  const epoch = Date.now();
  Date.now = () => epoch + now;
  const later = (every) => (fn, ms, ...args) => {
    const id = next++;
    timers.push({ id, at: now + Math.max(0, +ms || 0), every: every ? Math.max(1, +ms || 0) : 0, fn, args });
    return id;
  };
  const drop = (id) => { timers = timers.filter((t) => t.id !== id); frames = frames.filter((f) => f.id !== id); };
  window.setTimeout = later(false);
  window.setInterval = later(true);
  window.clearTimeout = window.clearInterval = window.cancelAnimationFrame = drop;
  window.requestAnimationFrame = (fn) => { const id = next++; frames.push({ id, fn }); return id; };
  window.__advance = (ms) => {
    const end = now + ms, step = 1000 / 60;
    while (now + step <= end + 1e-9) {
      now += step;
      for (let due = timers.filter((t) => t.at <= now); due.length; due = timers.filter((t) => t.at <= now)) {
        due.sort((a, b) => a.at - b.at || a.id - b.id);
        const t = due[0];
        if (t.every) t.at += t.every; else timers = timers.filter((x) => x !== t);
        if (typeof t.fn === 'function') t.fn(...t.args);
      }
      const run = frames;
      frames = [];
      for (const f of run) f.fn(now);
    }
  };
})();`;

const read = `(() => {
  const c = document.getElementById('c'), w = c.width, h = c.height;
  const d = c.getContext('2d').getImageData(0, 0, w, h).data;
  let s = '';
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  return JSON.stringify({ w, h, rgb: btoa(s) });
})()`;

function ppm(file, got) {
  const header = Buffer.from('P6\n' + got.w + ' ' + got.h + '\n255\n', 'ascii');
  fs.writeFileSync(file, Buffer.concat([header, Buffer.from(got.rgb, 'base64')]));
}

// The games folder copied with the engines beside its games.
const served = fs.mkdtempSync(path.join(os.tmpdir(), 'mur2d-chromium-'));
const page = path.join(served, path.basename(folder));
fs.cpSync(folder, page, { recursive: true });
for (const e of ['pad.js', 'mur3d.js', 'mur2d.js']) fs.copyFileSync(engineFile(e), path.join(served, e));

const browser = launch('mur2d-profile-', ['--disable-gpu']), { profile } = browser;
const finish = finisher(browser, [served], process.stderr);
setTimeout(() => finish(1, 'FAIL no pictures in 100 s'), 100000);

(async function () {
  const send = await connect(profile);
  await send('Page.enable');
  if (mode !== 'work') await send('Page.addScriptToEvaluateOnNewDocument', { source: clock });
  const value = async (expression) => {
    const r = await send('Runtime.evaluate', { expression, returnByValue: true });
    return r.result ? r.result.value : undefined;
  };
  const open = async (hash, ready) => {
    // A page of its own each time: a change of hash alone would keep the page.
    await send('Page.navigate', { url: 'about:blank' });
    await send('Page.navigate', { url: 'file://' + path.join(page, 'index.html') + hash });
    for (let i = 0; i < 200; i++) {
      if (await value(ready)) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error(hash + ': the page did not get ready');
  };
  if (mode === 'scenes') {
    fs.mkdirSync(out, { recursive: true });
    for (const scene of rest) {
      await open('#scene=' + scene, `window.sceneDrawn === '${scene}'`);
      ppm(path.join(out, scene + '.ppm'), JSON.parse(await value(read)));
    }
  } else if (mode === 'work') {
    await open('#' + out, "document.readyState === 'complete'");
    const end = Date.now() + (+rest[0] || 0);
    await new Promise((r) => setTimeout(r, 2000));
    let work = 0, samples = 0;
    while (Date.now() < end) {
      work += +(await value('window.TumbleStats ? TumbleStats.workMs : 0'));
      samples++;
      await new Promise((r) => setTimeout(r, 100));
    }
    const stats = JSON.parse(await value('JSON.stringify(window.TumbleStats)'));
    process.stdout.write('the game\'s work ' + (work / Math.max(1, samples)).toFixed(2) + ' ms a frame; ' + stats.tier + ', ' + stats.fps + ' fps\n');
  } else {
    const [hash, size] = rest.slice(1);
    if (size) {
      const [width, height] = size.split('x').map(Number);
      await send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    }
    await open(hash ? '#' + hash : '', "document.readyState === 'complete'");
    await value(`__advance(${+rest[0] || 0})`);
    ppm(out, JSON.parse(await value(read)));
  }
  finish(0, '');
})().catch((e) => finish(1, 'FAIL ' + (e && e.stack || e)));
