// Writes geometry_reference.json: what gl-matrix (3.4.4, from npm, in doubles) works out for random
// orbit cameras and random placed things, for the editor's geometry tests to compare with. Run
// again only when the cases change:
//   npm install gl-matrix@3.4.4 && node make_geometry_reference.cjs node_modules/gl-matrix \
//     > ../fixtures/editor/geometry_reference.json
'use strict';
const path = require('path');
const { glMatrix, mat4, vec3, vec4 } = require(path.resolve(process.argv[2] || 'node_modules/gl-matrix'));
glMatrix.setMatrixArrayType(Array);

let seed = 20261214;
function r(lo, hi) {
  seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
  return lo + ((seed >>> 8) / 16777216) * (hi - lo);
}
const list = (m) => Array.from(m, (v) => (Object.is(v, -0) ? 0 : v));
const DEG = 0.017453292519943295;

// The local matrix of a thing: moved, turned about y, x and z, then sized.
function local(t) {
  const m = mat4.create();
  mat4.translate(m, m, t.at);
  mat4.rotateY(m, m, t.turn[1] * DEG);
  mat4.rotateX(m, m, t.turn[0] * DEG);
  mat4.rotateZ(m, m, t.turn[2] * DEG);
  mat4.scale(m, m, t.size);
  return m;
}

function randomThing() {
  const sign = () => (r(0, 1) < 0.15 ? -1 : 1);
  return {
    at: [r(-40, 40), r(-10, 10), r(-40, 40)],
    turn: [r(-180, 180), r(-180, 180), r(-180, 180)],
    size: [sign() * r(0.05, 5), sign() * r(0.05, 5), sign() * r(0.05, 5)],
  };
}

const cameras = [];
for (let i = 0; i < 500; i++) {
  const c = {
    target: [r(-50, 50), r(-5, 5), r(-50, 50)],
    yaw: r(-7, 7),
    pitch: r(-1.5, 1.5),
    distance: r(0.5, 2000),
    fov: r(0.2, 2),
    width: Math.round(r(1, 2000)),
    height: Math.round(r(1, 1200)),
    point: [r(-60, 60), r(-20, 20), r(-60, 60)],
  };
  const eye = [
    c.target[0] + c.distance * Math.sin(c.yaw) * Math.cos(c.pitch),
    c.target[1] + c.distance * Math.sin(c.pitch),
    c.target[2] + c.distance * Math.cos(c.yaw) * Math.cos(c.pitch),
  ];
  const near = Math.min(1, Math.max(0.02, 0.01 * c.distance)), far = Math.max(30 * c.distance, 600);
  const view = mat4.lookAt(mat4.create(), eye, c.target, [0, 1, 0]);
  const projection = mat4.perspectiveNO(mat4.create(), c.fov, c.width / c.height, near, far);
  const clip = vec4.transformMat4(vec4.create(), [...c.point, 1], mat4.multiply(mat4.create(), projection, view));
  c.view = list(view);
  c.projection = list(projection);
  c.clip = list(clip);
  cameras.push(c);
}

const things = [];
for (let i = 0; i < 500; i++) {
  const parent = randomThing(), child = randomThing();
  const world = mat4.multiply(mat4.create(), local(parent), local(child));
  const point = [r(-3, 3), r(-3, 3), r(-3, 3)];
  things.push({
    parent,
    child,
    point,
    parent_local: list(local(parent)),
    child_local: list(local(child)),
    world: list(world),
    inverse: list(mat4.invert(mat4.create(), world) || mat4.create()),
    moved: list(vec3.transformMat4(vec3.create(), point, world)),
  });
}

process.stdout.write(JSON.stringify({ made_by: 'gl-matrix 3.4.4', cameras, things }) + '\n');
