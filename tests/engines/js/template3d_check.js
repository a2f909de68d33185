// Plays the new-game 3D page for a few seconds, the same way in the page host's checks and in
// Chromium: it starts, shows its title, takes Enter, moves the block with the arrow keys, and
// reports the tier and plan texts. The results go to window.templateCheck and into #out.
(function () {
  'use strict';
  const M3 = window.Mur3D, $ = (id) => document.getElementById(id);
  const R = window.templateCheck = { lines: [], passed: 0, failed: 0, done: false };
  function check(name, ok, got) {
    if (ok) { R.passed++; R.lines.push('PASS ' + name); } else { R.failed++; R.lines.push('FAIL ' + name + ': ' + got); }
  }
  function key(type, k) { window.dispatchEvent(new KeyboardEvent(type, { key: k, code: k })); }
  function after(ms, fn) { setTimeout(fn, ms); }
  function waitReady(fn) {
    if (window.TumbleStats && window.TumbleStats.ready) fn();
    else after(50, () => waitReady(fn));
  }
  waitReady(function () {
    after(2000, function () {
      check('title shows', !$('title').classList.contains('hidden') && $('title').querySelector('.item').classList.contains('on'),
        $('title').className);
      key('keydown', 'Enter');
      key('keyup', 'Enter');
      after(200, function () {
        check('Enter plays', $('title').classList.contains('hidden'), $('title').className);
        key('keydown', 'ArrowRight');
        after(1000, function () {
          key('keyup', 'ArrowRight');
          const st = window.TumbleStats, kept = JSON.parse(localStorage.getItem('newgame:tune') || 'null');
          check('tier', st.tier === '3D rung 1 of 8', st.tier);
          check('frames', st.fps >= 20 && st.fps <= 31, st.fps);
          check('kept', !!(kept && kept.bench && kept.mode === 'gl' && kept.rung === 1), JSON.stringify(kept));
          const probe = M3.probe(), plan = M3.plan(probe, kept && kept.bench);
          const fields = M3.line(probe, kept && kept.bench, plan).split(' | ');
          check('plan', plan.mode === 'flat' && plan.top === 5 && /^WebGL here is software \(/.test(plan.why), JSON.stringify(plan));
          check('line', /^2D rung \d\/5$/.test(fields[5]) && / software$/.test(fields[1]), fields.join(' | '));
          check('canvas', !$('gl').classList.contains('hidden') && $('flat').classList.contains('hidden'), $('gl').className);
          R.lines.push('tier ' + st.tier);
          R.lines.push('line ' + fields.join(' | '));
          R.lines.push(R.passed + ' passed, ' + R.failed + ' failed');
          R.done = true;
          if ($('out')) $('out').textContent = R.lines.join('\n');
        });
      });
    });
  });
})();
