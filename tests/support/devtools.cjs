// Drives a headless Chromium with real WebGL (SwiftShader): `launch` starts it with a fresh
// profile and a debugging port; `connect` waits for the port, attaches to its page and gives a
// function that sends one DevTools command and resolves with its result; the page's events go to
// `onEvent` when one is given.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

function launch(prefix) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const chrome = spawn('chromium', ['--headless', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-gpu-sandbox', '--remote-debugging-port=0', '--user-data-dir=' + profile, 'about:blank'],
  { stdio: ['ignore', 'ignore', 'pipe'] });
  chrome.stderr.resume();
  return { chrome, profile };
}

async function port(profile) {
  const file = path.join(profile, 'DevToolsActivePort');
  for (let i = 0; i < 200; i++) {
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

module.exports = { launch, connect };
