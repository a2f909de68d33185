// Writes the answers of the reference packages for the world-building cases as a script that sets
// this.WORLD_REFS (see make_world_refs.sh).
import { createRequire } from 'module';
import fs from 'fs';
import path from 'path';

const work = process.argv[2];
const require = createRequire(path.join(work, 'node_modules', 'x.js'));
const hull = require('monotone-convex-hull-2d');
const pkg = (name) => JSON.parse(fs.readFileSync(path.join(work, 'node_modules', name, 'package.json'), 'utf8')).version;

// Point sets for the laid hulls: plain, collinear points on edges, repeated points, too few.
const hullCases = [
  [[0, 0], [4, 0], [4, 3], [0, 3], [2, 1], [1, 2]],
  [[0, 0], [1, 0], [2, 0], [3, 0], [3, 1], [3, 2], [0, 2], [1.5, 2], [0, 1]],
  [[1, 1], [1, 1], [5, 1], [5, 1], [3, 4], [3, 4], [3, 2]],
  [[-2.5, 0.5], [0.25, -3], [2, 2.75], [-1, 1.5], [1.75, -1.25], [0, 0], [-2, -2], [2.5, 0]],
  [[0, 0], [1, 1], [2, 2], [3, 3]],
  [[0, 0], [1, 0]],
];
const hulls = hullCases.map((pts) => [pts, hull(pts).map((i) => pts[i])]);

const out = {
  made: 'monotone-convex-hull-2d ' + pkg('monotone-convex-hull-2d') + ', cardinal-spline-js ' + pkg('cardinal-spline-js') +
    ', d3-contour ' + pkg('d3-contour') + ', python corner hash',
  hulls: hulls,
  hashes: JSON.parse(fs.readFileSync(path.join(work, 'hashes.json'), 'utf8')),
};
process.stdout.write('// Made by tests/engines/references/make_world_refs.sh from ' + out.made + '.\n');
process.stdout.write('// Do not edit; make it again.\n');
process.stdout.write('this.WORLD_REFS = ' + JSON.stringify(out, null, 1) + ';\n');
