// The 2D renderer's sky, ground and sprites, baked sprites, and the cameras.
const M3 = window.Mur3D;

// The picture's pixel at x, y as [r, g, b].
function pixelOf(f, x, y) {
  const i = (y * f.w + x) * 4;
  return [f.u8[i], f.u8[i + 1], f.u8[i + 2]];
}

Check.test('looking along the horizon: sky above, fog at the horizon', function () {
  const f = new M3.Flat(new StubCanvas());
  f.size(64, 36);
  f.air({ top: 0x0000ff, horizon: 0x00ff00, fog: 0xff0000 });
  f.draw(0, 2, 0, 0, 0, 0.78);
  Check.eq(f.cam.hz, 18, 'the horizon in the middle');
  const near = pixelOf(f, 10, 17);
  Check.ok(near[0] > 150 && near[2] === 0, 'the row just above the horizon is mostly fog: ' + near);
  const top = pixelOf(f, 10, 0);
  Check.ok(top[0] === 0 && top[2] > 0 && top[1] > 0, 'the top row runs from the horizon colour to the top: ' + top);
  Check.eq(pixelOf(f, 10, 30), [255, 0, 0], 'no ground picture: fog below');
  Check.eq(f.ctx.calls.filter((c) => c[0] === 'putImageData').length, 1);
  // Pitched down, the horizon rises.
  f.draw(0, 2, 0, 0, 0.2, 0.78);
  Check.ok(f.cam.hz < 18, 'horizon row ' + f.cam.hz);
});

Check.test('a camera outside the ground picture sees the outside colour, fogged with distance', function () {
  const f = new M3.Flat(new StubCanvas());
  f.size(64, 36);
  f.air({ fog: 0xffffff, near: 10, far: 100 });
  const g = new StubCanvas(32, 32);
  f.ground(g, 0, 0, 32, 0x204060);
  Check.eq(f.levels.length, 1, 'no smaller copies of a small ground');
  f.draw(1000, 2, 1000, 0, 0.3, 0.78);
  Check.eq(pixelOf(f, 32, 35), [32, 64, 96], 'near: the outside colour');
  const far = pixelOf(f, 32, f.cam.hz + 1);
  Check.ok(far[0] > 32 && far[0] <= 255 && far[0] - 32 > (far[2] - 96), 'far rows fog over: ' + far);
  const big = new M3.Flat(new StubCanvas());
  big.ground(new StubCanvas(512, 512), 0, 0, 100);
  Check.eq(big.levels.map((l) => l.n), [512, 256, 128, 64]);
});

Check.test('projection and the sprite queue', function () {
  const f = new M3.Flat(new StubCanvas());
  f.size(100, 50);
  f.draw(0, 1, 0, 0, 0, 1.0);
  const p = f.project(0, 1, 10, [0, 0, 0, 0]);
  Check.near(p, [50, 25, f.cam.f / 10, 10], 1e-9, 'straight ahead is the middle');
  Check.eq(f.project(0, 1, 0.4, []), null, 'nearer than 0.5');
  Check.ok(f.project(1, 1, 10, [])[0] < 50, '+x is on the viewer\'s left when facing +z');
  const s = (w) => ({ c: new StubCanvas(w, 4), ax: 1, ay: 4, ppu: 8 });
  const a = s(4), b = s(5), c = s(6);
  f.sprite(a, 0, 0, 20, 1);
  f.sprite(b, 0, 0, 40, 1);
  f.sprite(c, 1, 0, 20, 1);
  f.sprite(a, 0, 0, -5, 1);
  f.sprite(a, 0, 0, 500, 1);
  Check.eq(f.qn, 3, 'behind and beyond the fog are dropped');
  f.flush();
  const drawn = f.ctx.calls.filter((x) => x[0] === 'drawImage').map((x) => x[1].width);
  Check.eq(drawn, [5, 4, 6], 'far first, equal depths in the order queued');
  Check.eq(f.qn, 0);
  f.poly([-1, 0, 10, 1, 0, 10, 1, 1, 10, -1, 1, 10], '#ff0000', 0.5);
  f.poly([-1, 0, -10, 1, 0, 10, 1, 1, 10, -1, 1, 10], '#ff0000', 0.5);
  Check.eq(f.qn, 1, 'a shape with a corner behind is dropped');
});

Check.test('baked sprites', function () {
  const m = new M3.Mesh();
  m.box(0, 0, 0, 1, 1, 1, 0x808080);
  const s = M3.bake(m, { yaw: 0.6, pitch: 0.35, ppu: 24 });
  Check.ok(s.faces > 0 && s.faces <= 6, 'a cube from behind shows three faces at most: ' + s.faces + ' triangles');
  Check.ok(s.c.width > 24 && s.c.width <= Math.ceil(1.6 * 24) + 2, 'width ' + s.c.width);
  Check.eq(s.ppu, 24);
  Check.ok(s.ax > 0 && s.ax < s.c.width && s.ay > 0 && s.ay <= s.c.height, 'the origin on the canvas');
  if (s.c.ctx2d) {
    // The harness's canvas records its calls.
    const fills = s.c.ctx2d.calls.filter((x) => x[0] === 'fill').length;
    Check.eq([fills, s.c.ctx2d.calls.filter((x) => x[0] === 'stroke').length], [s.faces, s.faces], 'opaque faces are stroked too');
  } else {
    // A real canvas: the cube covers its origin, and a corner stays clear.
    const d = s.c.getContext('2d').getImageData(0, 0, s.c.width, s.c.height).data;
    const at = (x, y) => d[(y * s.c.width + x) * 4 + 3];
    Check.eq([at(Math.floor(s.ax), Math.floor(s.ay) - 2), at(0, 0)], [255, 0], 'painted where the cube is');
  }
  const glass = new M3.Mesh();
  glass.alpha = 128;
  glass.box(0, 0, 0, 1, 1, 1, 0x808080);
  Check.eq(M3.bake(glass).faces, 12, 'see-through faces are kept even when turned away');
});

Check.test('cameras', function () {
  const cam = M3.camera();
  Check.eq(cam, { x: 0, y: 8, z: -20, tx: 0, ty: 0, tz: 0, yaw: 0, fov: 0.78, roll: 0 });
  Check.near([M3.viewOf(cam).yaw, M3.viewOf(cam).pitch], [0, Math.atan2(8, 20)], 1e-12);
  M3.orbit(cam, 1, 2, 10, 5, Math.PI / 2);
  Check.near([cam.x, cam.y, cam.z, cam.tx, cam.tz, cam.yaw], [11, 5, 2, 1, 2, -Math.PI / 2], 1e-9);
  const c2 = M3.camera();
  M3.chase(c2, { x: 3, z: 4, yaw: 0, y: 2 }, 0.016, 6, 3, 2, true);
  Check.near([c2.x, c2.y, c2.z, c2.tx, c2.ty, c2.tz], [3, 4, -2, 3, 2.2, 6], 1e-9);
});

Check.test('a followed thing: rows, turning, glides', function () {
  const F = new M3.Follow({ eyes: [[10, 8, 1, 1, 0.7, 0.5], [2, 4, 1, 2, 0.9, 0.3]] });
  Check.eq(Array.from(F.at(0.5)), [6, 6, 1, 1.5, 0.8, 0.4]);
  const cam = M3.camera();
  F.follow(cam, 5, 0, 5, 0.016);
  Check.near([cam.x, cam.y, cam.z, cam.tx, cam.ty, cam.tz, cam.fov, cam.near, cam.yaw], [5, 10, 13, 5, 1, 4, 0.7, 0.5, Math.PI], 1e-9);
  F.steer(0.5, 1, 0);
  Check.near(F.turn, -1.2, 1e-9, 'fixed: a push right turns at once');
  Check.near(F.move(0, 1, [])[1], Math.cos(-1.2), 1e-9);
  F.to(1);
  for (let i = 0; i < 30; i++) F.follow(cam, 5, 0, 5, 1 / 60);
  Check.near(F.h, 30 / 60 * 2.5 > 1 ? 1 : 30 / 60 * 2.5, 1e-9, 'glides at 2.5 a second');
  F.follow(cam, 50, 0, 5, 1 / 60);
  Check.eq(F.fx, 50, 'a jump further than snap is followed at once');
  F.zoom(1);
  Check.near(F.zoomGoal, 1.125, 1e-12);
  for (let i = 0; i < 10; i++) F.zoom(1);
  Check.eq(F.zoomGoal, 1.5, 'within the zooms');
});

Check.test('a wall pulls the eye in quickly and lets it out slowly', function () {
  let wall = true;
  const F = new M3.Follow({ mode: 'orbit', eyes: [[1.2, 10, 1, 0, 0.7, 0.5]], blocked: (x, y, z) => wall && z > 5 });
  const cam = M3.camera();
  for (let i = 0; i < 12; i++) F.follow(cam, 0, 0, 0, 1 / 60);
  Check.ok(Math.abs(cam.z - 5) < 0.5, 'pulled to about half: ' + cam.z);
  wall = false;
  for (let i = 0; i < 12; i++) F.follow(cam, 0, 0, 0, 1 / 60);
  Check.ok(cam.z > 5.5 && cam.z < 8, 'let out slowly: ' + cam.z);
  for (let i = 0; i < 600; i++) F.follow(cam, 0, 0, 0, 1 / 60);
  Check.eq([F.pull, cam.z], [1, 10]);
});

Check.test('an action camera swings behind a thing walking across, not one walking at it', function () {
  const run = (heading) => {
    const F = new M3.Follow({ mode: 'action' });
    const cam = M3.camera();
    for (let i = 0; i < 180; i++) {
      F.heading(heading, 1);
      F.follow(cam, 0, 0, 0, 1 / 60);
    }
    return F.turn;
  };
  Check.near(run(0), 0, 1e-9, 'walking straight at the eye');
  const across = run(Math.PI / 2);
  Check.ok(across < -0.2 && across > -Math.PI / 2, 'walking across: round towards behind it (-pi/2): ' + across);
  const F = new M3.Follow({ mode: 'action' });
  const cam = M3.camera();
  F.steer(1 / 60, 1, 0);
  F.follow(cam, 0, 0, 0, 1 / 60);
  Check.ok(F.turn < 0, 'a push right turns the view right');
  Check.eq(F.idle, 0);
});
