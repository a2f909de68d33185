// Writes the answers of the reference packages for the world-building cases as a script that sets
// this.WORLD_REFS (see make_world_refs.sh).
import { createRequire } from 'module';
import fs from 'fs';
import path from 'path';

const work = process.argv[2];
const require = createRequire(path.join(work, 'node_modules', 'x.js'));
const hull = require('monotone-convex-hull-2d');
const { getCurvePoints } = require('cardinal-spline-js');
const { contours } = require('d3-contour');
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

// Paths: every segment gets the same number of samples (k = max(4, ceil(length / step))), which is
// how the reference samples them; tension 0.5 is the Catmull-Rom spline.
const splineCases = [
  { points: [[0, 0], [10, 0], [10, 10], [0, 10]], step: 2, closed: true, k: 5 },
  { points: [[0, 0], [6, 1], [9, 5], [7, 10], [2, 9]], step: 3, closed: false, k: 4 },
  { points: [[-5, 3], [1, -2], [6, 4], [3, 9], [-4, 8], [-7, 5]], step: 2.5, closed: true, k: 4 },
];
for (const c of splineCases) {
  for (let i = 0; i + (c.closed ? 0 : 1) < c.points.length; i++) {
    const a = c.points[i], b = c.points[(i + 1) % c.points.length];
    if (Math.max(4, Math.ceil(Math.hypot(b[0] - a[0], b[1] - a[1]) / c.step)) !== c.k) throw new Error('uneven case');
  }
}
const splines = splineCases.map((c) => {
  const flat = Array.from(getCurvePoints(c.points.flat(), 0.5, c.k, c.closed));
  // A closed curve ends with its first point again, which a closed path does not repeat.
  const samples = c.closed ? flat.slice(0, c.points.length * c.k * 2) : flat;
  return { points: c.points, step: c.step, closed: c.closed, samples: samples };
});

// The waterline of small grounds: d3-contour's rings (a value at grid place i stands at i + 0.5)
// cut into the pieces inside the grid, in world units (corner i at -half + i * cell).
function contourCase(size, n, water, fn) {
  const N = n + 1, cell = size / n, heights = [];
  for (let j = 0; j < N; j++) for (let i = 0; i < N; i++) heights.push(fn(i, j));
  const [shape] = contours().size([N, N]).thresholds([water])(heights);
  const world = (p) => [-size / 2 + (p[0] - 0.5) * cell, -size / 2 + (p[1] - 0.5) * cell];
  const inside = (p) => p[0] >= 0.5 - 1e-9 && p[0] <= N - 0.5 + 1e-9 && p[1] >= 0.5 - 1e-9 && p[1] <= N - 0.5 + 1e-9;
  const segments = [];
  for (const polygon of shape.coordinates) {
    for (const ring of polygon) {
      for (let k = 0; k + 1 < ring.length; k++) {
        const a = ring[k], b = ring[k + 1];
        if (!inside(a) || !inside(b)) continue;
        // Pieces along the grid's own border are where d3 closes its rings, not the waterline.
        const onBorder = (p, q, axis, v) => Math.abs(p[axis] - v) < 1e-9 && Math.abs(q[axis] - v) < 1e-9;
        if (onBorder(a, b, 0, 0.5) || onBorder(a, b, 0, N - 0.5) || onBorder(a, b, 1, 0.5) || onBorder(a, b, 1, N - 0.5)) continue;
        segments.push([...world(a), ...world(b)]);
      }
    }
  }
  return { size: size, n: n, water: water, heights: heights, segments: segments };
}
const contourCases = [
  contourCase(60, 6, 0.3, (i, j) => 4 - 0.9 * Math.hypot(i - 3.2, j - 2.9) + 0.013),
  contourCase(40, 8, 1.1, (i, j) => Math.sin(i * 0.9) * 3 + Math.cos(j * 0.7) * 2 + 0.017 * i),
];

const out = {
  made: 'monotone-convex-hull-2d ' + pkg('monotone-convex-hull-2d') + ', cardinal-spline-js ' + pkg('cardinal-spline-js') +
    ', d3-contour ' + pkg('d3-contour') + ', python corner hash',
  hulls: hulls,
  splines: splines,
  contours: contourCases,
  hashes: JSON.parse(fs.readFileSync(path.join(work, 'hashes.json'), 'utf8')),
};
process.stdout.write('// Made by tests/engines/references/make_world_refs.sh from ' + out.made + '.\n');
process.stdout.write('// Do not edit; make it again.\n');
process.stdout.write('this.WORLD_REFS = {\n' + Object.keys(out).map((k) => ' ' + k + ': ' + JSON.stringify(out[k])).join(',\n') + '\n};\n');
