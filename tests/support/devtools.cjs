// Drives a headless Chromium with real WebGL (SwiftShader): `launch` starts it with a fresh
// profile, a debugging port and any flags of the caller's (say --disable-gpu for its software 2D
// canvas); `connect` waits for the port, attaches to its page and gives a function that sends one
// DevTools command and resolves with its result, the page's events going to `onEvent` when one is
// given; `finisher` ends a run.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// Chromium runs in a process group of its own, so that its helpers end with it; its own temporary
// files (the folder of its single-instance socket, which a stopped Chromium leaves behind) go into
// its profile, which goes when the run ends.
function launch(prefix, flags) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const tmp = path.join(profile, 'tmp');
  fs.mkdirSync(tmp);
  const chrome = spawn('chromium', ['--headless', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-gpu-sandbox', '--remote-debugging-port=0', '--user-data-dir=' + profile, ...(flags || []), 'about:blank'],
  { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, TMPDIR: tmp }, detached: true });
  chrome.stderr.resume();
  return { chrome, profile };
}

// Removes a profile folder a killed Chromium may still be writing into: tried again a few times,
// and never an error of the caller's (what is left lies in the temporary folder).
function removeProfile(profile) {
  try {
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (e) { /* left behind */ }
}

// Stops the browser and, once every process of its group has ended (its helpers write into the
// profile until then; past 5 s they are killed), removes its profile and the given folders, then
// calls `then`.
function close(browser, folders, then) {
  const group = -browser.chrome.pid;
  const signal = (name) => {
    try {
      process.kill(group, name);
      return true;
    } catch (e) {
      return false;  // none left
    }
  };
  signal('SIGTERM');
  const started = Date.now();
  const wait = () => {
    if (signal(0) && Date.now() - started < 5000) {
      setTimeout(wait, 50);
      return;
    }
    signal('SIGKILL');
    for (const f of [browser.profile].concat(folders || [])) removeProfile(f);
    then();
  };
  wait();
}

// Chromium writes its port once it is up: 60 s at the most, which a start on two cores busy with
// other tests' browsers can take a good part of.
async function port(profile) {
  const file = path.join(profile, 'DevToolsActivePort');
  for (let i = 0; i < 600; i++) {
    if (fs.existsSync(file)) {
      const lines = fs.readFileSync(file, 'utf8').split('\n');
      if (lines[0]) return lines[0];
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('Chromium gave no debugging port');
}

async function connect(profile, onEvent) {
  const p = await port(profile);
  const list = await (await fetch('http://127.0.0.1:' + p + '/json/list')).json();
  const page = list.find((t) => t.type === 'page');
  const ws = new WebSocket(page.webSocketDebuggerUrl);
  let id = 0;
  const waiting = new Map();
  const send = (method, params) => new Promise((resolve) => {
    id++;
    waiting.set(id, resolve);
    ws.send(JSON.stringify({ id: id, method: method, params: params || {} }));
  });
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.id && waiting.has(msg.id)) {
      waiting.get(msg.id)(msg.result || {});
      waiting.delete(msg.id);
    } else if (msg.method && onEvent) {
      onEvent(msg);
    }
  };
  await new Promise((r) => { ws.onopen = r; });
  return send;
}

// The end of a script that drove the browser: finish(code, text) writes the text (to `out`,
// standard output by default), stops the browser and, once it has let go of them, removes its
// profile and the given folders, then exits with the code.
function finisher(browser, folders, out) {
  return function finish(code, text) {
    if (text) (out || process.stdout).write(text + '\n');
    close(browser, folders, () => process.exit(code));
  };
}

const tick = 1000 / 100; // ms a clock tick (USER_HZ)

// The processor time (ms) of a process and every process below it, as /proc tells it now.
function processorTime(top) {
  const parents = new Map();
  const cpu = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = fs.readFileSync('/proc/' + name + '/stat', 'utf8'); } catch (e) { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(+name, +fields[1]);
    cpu.set(+name, (+fields[11] + +fields[12]) * tick);
  }
  let total = 0;
  for (const [pid, ms] of cpu) {
    for (let up = pid; up > 1; up = parents.get(up) || 0) {
      if (up === top) { total += ms; break; }
    }
  }
  return total;
}

// Opens `url` in a 1280 × 720 view of the page `send` speaks to.
async function openPage(send, url) {
  await send('Page.enable');
  await send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
  await send('Page.navigate', { url });
}

// After `settle` ms, the frames the page counts (`counted`: an expression it answers with its
// frames so far) and the browser's processor time over `seconds`, as one line: "frames N cpu MS".
async function framesAndTime(send, browser, counted, seconds, settle) {
  const frames = async () => {
    const r = await send('Runtime.evaluate', { expression: counted, returnByValue: true });
    return r.result ? +r.result.value : 0;
  };
  await new Promise((r) => setTimeout(r, settle));
  const f0 = await frames(), c0 = processorTime(browser.chrome.pid);
  await new Promise((r) => setTimeout(r, (+seconds || 5) * 1000));
  const f1 = await frames(), c1 = processorTime(browser.chrome.pid);
  return 'frames ' + (f1 - f0) + ' cpu ' + (c1 - c0).toFixed(0) + '\n';
}

module.exports = { launch, close, connect, finisher, processorTime, openPage, framesAndTime };
