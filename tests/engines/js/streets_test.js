// Streets and cars: the car's gears, reverse, flight and handbrake in a driven table of moments;
// roads' junctions, lookups and ways against a small Dijkstra written here.
(function () {
  const { Car } = Mur3D;
  const drive = (car, seconds, c, w) => {
    const seen = [];
    for (let t = 0; t < seconds * 60; t++) seen.push(Object.assign({}, car.step(1 / 60, c, w)));
    return seen;
  };

  Check.test('pull and tyre curves at their joins', function () {
    Check.near([Car.pull(0), Car.pull(0.25), Car.pull(0.8), Car.pull(1), Car.pull(2), Car.pull(0.7999)], [0.72, 0.92, 1, 0.64, 0.2, 0.92 + 0.145 * 0.5499], 1e-9);
    Check.near([Car.tyre(0.5, 0.82), Car.tyre(1, 0.82), Car.tyre(2, 0.82), Car.tyre(9, 0.82)], [0.75, 1, 0.91, 0.82], 1e-9);
  });

  Check.test('a car at rest: the brake backs it up in reverse, then gas puts it in first', function () {
    const car = new Car();
    const back = drive(car, 2, { brake: 1 });
    Check.eq(back[0].gear, 0, 'reverse at once');
    Check.ok(car.speed < -3 && car.speed >= -9.5, 'backing up at ' + car.speed);
    Check.ok(car.z < -2, 'behind where it stood: ' + car.z);
    const on = drive(car, 4, { gas: 1 });
    Check.eq(on[0].gear, 0, 'the gas brakes while rolling back');
    const first = on.findIndex((s) => s.gear === 1);
    Check.ok(first > 0 && on[first - 1].speed > -0.5 - 0.2, 'first once no longer rolling back');
    Check.ok(car.speed > 10 && car.gear >= 1, 'and away: ' + car.speed + ' in ' + car.gear);
    Check.ok(Math.abs(car.x) < 1e-6 && Math.abs(car.yaw) < 1e-9, 'straight');
  });

  Check.test('gears shift up through the range and the top speed is held near top', function () {
    const car = new Car();
    const run = drive(car, 40, { gas: 1 });
    const gears = Array.from(new Set(run.map((s) => s.gear)));
    Check.eq(gears, [1, 2, 3, 4, 5]);
    Check.ok(car.speed > 55 && car.speed < 62.5, 'flat out at ' + car.speed);
    Check.ok(run.every((s) => s.rev >= 0.12 && s.rev <= 1), 'revs in 0..1');
  });

  Check.test('leaving a crest: air while the ground falls away, then a hit on landing', function () {
    const w = { ground: (x, z) => (z < 10 ? 0 : z < 14 ? -(z - 10) * 2 : -8), grip: () => 1 };
    const car = new Car().reset(0, 0, 0, 0);
    car.vz = 30;
    car.speed = 30;
    const run = drive(car, 2, { gas: 0.5 }, w);
    const most = Math.max.apply(null, run.map((s) => s.air));
    Check.ok(most > 1, 'in the air ' + most + ' s');
    const landed = run.findIndex((s, i) => i > 0 && run[i - 1].air > 0.12 && s.air === 0);
    Check.ok(landed > 0, 'landed');
    Check.ok(run[landed].hit > 8, 'hit ' + run[landed].hit);
    Check.ok(run[landed + 6].hit < run[landed].hit, 'fading');
    Check.near([run[landed].y], [-8], 1e-6);
    const flat = drive(new Car(), 1, { gas: 1 }, w);
    Check.ok(flat.every((s) => s.air === 0 && s.hit === 0), 'no air on the flat');
  });

  Check.test('the handbrake at speed slides the back and the skid rises towards 1', function () {
    const car = new Car();
    car.vz = 25;
    car.speed = 25;
    const run = drive(car, 1.5, { hand: true, steer: -0.6 });
    const top = Math.max.apply(null, run.map((s) => s.skid));
    Check.ok(top > 0.6, 'skid ' + top);
    Check.ok(Math.abs(car.slip) > 0.2, 'sliding at ' + car.slip);
    Check.ok(car.yaw > 0.5, 'turned left: ' + car.yaw);
    const calm = new Car();
    calm.vz = 25;
    calm.speed = 25;
    const plain = drive(calm, 1.5, { steer: -0.1 });
    Check.ok(Math.max.apply(null, plain.map((s) => s.skid)) < 0.1, 'no skid on a gentle turn');
  });
})();
