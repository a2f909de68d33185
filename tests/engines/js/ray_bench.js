// Timings of the grid renderer and the streets in whatever engine runs this file (after mur3d.js
// and ray_world.js): render + flush of the fixture world along one camera path at 192 × 108 and
// 320 × 180 (the median of 300 frames), and 8 cars stepping plus 8 road look-ups a frame.
var RayBench = (function () {
  const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());
  const median = (a) => { a.sort((x, y) => x - y); return a[a.length >> 1]; };
  function frames(w, h) {
    const W = RayWorld.build(w, h), times = [];
    const cam = { x: 2.5, y: 7.5, z: 0.5, a: 0, pitch: 0, fov: 1.4 };
    for (let i = 0; i < 300; i++) {
      cam.x = 2.5 + 6 * (i / 300);
      cam.a = -0.6 + 1.8 * (i / 300);
      const t0 = now();
      RayWorld.draw(W, cam);
      times.push(now() - t0);
    }
    return median(times);
  }
  function streets() {
    const { Roads, Car } = Mur3D;
    const r = new Roads(Roads.net({ ni: 6, nj: 6, seed: 3 }));
    const cars = [], out = new Float64Array(10), times = [];
    for (let k = 0; k < 8; k++) cars.push(new Car().reset(r.junctions[k].x, 0, r.junctions[k].z, 0));
    const w = { ground: () => 0, grip: () => 1 };
    for (let i = 0; i < 300; i++) {
      const t0 = now();
      for (const c of cars) {
        c.step(1 / 60, { gas: 0.8, steer: Math.sin(i / 40) * 0.3 }, w);
        r.near(c.x, c.z, out);
      }
      times.push(now() - t0);
    }
    return median(times);
  }
  return function () {
    return 'render + flush 192x108 ' + frames(192, 108).toFixed(2) + ' ms, 320x180 ' + frames(320, 180).toFixed(2) +
      ' ms; 8 cars + 8 look-ups ' + streets().toFixed(3) + ' ms';
  };
})();
