// The grid renderer with two helpers in a real browser: the same pictures as drawn on the page, a
// third frame in flight counted as missed, and strips of an old picture size dropped. Writes one
// line a check into #out and ends with "N passed, N failed" (run_page.cjs reads it).
(async function () {
  'use strict';
  const lines = [];
  let passed = 0, failed = 0;
  async function check(name, fn) {
    try {
      const why = await fn();
      if (why) { failed++; lines.push('FAIL ' + name + ': ' + why); } else { passed++; lines.push('PASS ' + name); }
    } catch (e) {
      failed++;
      lines.push('FAIL ' + name + ': threw ' + (e && e.stack || e));
    }
  }
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  async function until(cond, ms) {
    for (let t = 0; t < ms && !cond(); t += 5) await wait(5);
    return cond();
  }

  await check('two helpers draw the fixture world to the page\'s own pixels', async function () {
    const W = RayWorld.build();
    if (W.ray.threads(2) !== 2) return 'no helpers';
    const got = [];
    for (const cam of RayWorld.cams) {
      const before = W.ray.fresh;
      RayWorld.draw(W, cam);
      if (!(await until(() => W.ray.fresh > before, 5000))) return 'no picture came back';
      got.push(RayWorld.hash(W.ray.buf));
    }
    W.ray.stop();
    const cells = Array.from(W.m.seen).filter((v) => v).length;
    return got.every((h, i) => h === RayWorld.HASHES[i]) ? (cells > 20 ? '' : 'seen cells ' + cells) :
      'hashes ' + got.join(' ') + ', drawn alone ' + RayWorld.HASHES.join(' ');
  });

  await check('a third frame in flight is missed and the last finished picture stays', async function () {
    const W = RayWorld.build();
    W.ray.threads(2);
    RayWorld.draw(W, RayWorld.cams[0]);
    await until(() => W.ray.fresh === 1, 5000);
    const shown = RayWorld.hash(W.ray.buf);
    W.ray.slow = 4;
    RayWorld.draw(W, RayWorld.cams[1]);
    RayWorld.draw(W, RayWorld.cams[2]);
    RayWorld.draw(W, RayWorld.cams[3]);
    const missed = W.ray.takeMissed(), still = RayWorld.hash(W.ray.buf);
    await until(() => W.ray.fresh === 3, 5000);
    const last = RayWorld.hash(W.ray.buf);
    W.ray.stop();
    return missed !== 1 ? 'missed ' + missed : still !== shown ? 'the picture changed at once' :
      last !== RayWorld.HASHES[2] ? 'the newest finished frame is not shown' : W.ray.takeMissed() !== 0 ? 'missed twice' : '';
  });

  await check('strips of an old size are dropped', async function () {
    const W = RayWorld.build();
    W.ray.threads(2);
    RayWorld.draw(W, RayWorld.cams[0]);
    W.ray.size(64, 36);
    await wait(300);
    const blank = W.ray.buf.every((v) => v === 0);
    RayWorld.draw(W, RayWorld.cams[0]);
    await until(() => W.ray.fresh === 1, 5000);
    W.ray.stop();
    return !blank ? 'an old strip was copied' : W.ray.fresh !== 1 ? 'fresh ' + W.ray.fresh : '';
  });

  lines.push(passed + ' passed, ' + failed + ' failed');
  document.getElementById('out').textContent = lines.join('\n');
})();
