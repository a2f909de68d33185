// Builds the same scene with the scene builder in V8 (node, as a browser runs it) and in
// QuickJS-ng (the page host's engine) and compares what the two give: every vertex position
// within 1e-4, normals and colours within 1, and the world matrices within 1e-5.
//   node compare_engines.cjs <source folder> <qjs>
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { execFileSync } = require('child_process');
const { engineFile } = require('../../support/engines.cjs');

const source = process.argv[2];
const qjs = process.argv[3] || 'qjs';
const files = ['tests/engines/js/stub_document.js', engineFile('mur3d.js'), 'host/scene.js',
  'tests/editor/builder/models_fixture.js', 'tests/editor/builder/build_dump.js'].map((f) => path.resolve(source, f));

let v8 = '';
const context = { console: { log: (line) => { v8 = line; } }, atob: (t) => Buffer.from(t, 'base64').toString('latin1') };
vm.createContext(context);
for (const file of files) vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
const args = [];
for (const file of files) args.push('-I', file);
const quick = execFileSync(qjs, args.concat(['-e', '0']), { encoding: 'utf8', maxBuffer: 1 << 26 }).trim();

const a = JSON.parse(v8), b = JSON.parse(quick);
const problems = [];
if (a.built !== b.built || a.built !== 30) problems.push(`built ${a.built} in V8, ${b.built} in QuickJS-ng`);
for (const name of ['mesh', 'lamps']) {
  if (a[name].length !== b[name].length) {
    problems.push(`${name}: ${a[name].length} vertices in V8, ${b[name].length} in QuickJS-ng`);
    continue;
  }
  a[name].forEach((v, i) => {
    const w = b[name][i];
    for (let k = 0; k < v.length; k++) {
      const tolerance = k < 3 ? 1e-4 : 1;
      if (!(Math.abs(v[k] - w[k]) <= tolerance)) {
        problems.push(`${name} vertex ${i}, value ${k}: ${v[k]} in V8, ${w[k]} in QuickJS-ng`);
        break;
      }
    }
  });
}
a.worlds.forEach((m, i) => m.forEach((x, k) => {
  if (!(Math.abs(x - b.worlds[i][k]) <= 1e-5)) problems.push(`world ${i}, element ${k}: ${x} and ${b.worlds[i][k]}`);
}));
if (a.mesh.length === 0) problems.push('nothing was built');
for (const p of problems.slice(0, 20)) console.log('FAIL ' + p);
console.log(`scene builder in V8 and QuickJS-ng: ${problems.length ? 0 : 1} passed, ${problems.length ? 1 : 0} failed`);
process.exit(problems.length ? 1 : 0);
