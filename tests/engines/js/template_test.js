// The new-game 3D page (its script as the build cuts it from the maker's template, with
// template3d_check.js playing it) in the page's own document with #gl, ticked by a fake clock: the
// same checks as in Chromium (browser/template3d.html.in).
Check.test('the new-game 3D page plays with #gl', function () {
  Env.advance(9000);
  const R = window.templateCheck;
  Check.ok(R.done, 'the check finished');
  for (const l of R.lines) if (l.indexOf('FAIL') === 0) Check.ok(false, l);
  Check.eq(R.failed, 0);
  Check.ok(R.lines.indexOf('line llvmpipe (LLVM 19.1.7, 256 bits) | WebGL1 yes WebGL2 no software | 4 cores 8 GB | draws \u2013 fill \u2013 | cpu 0 ms 60 Hz | 2D rung 4/5') >= 0,
    R.lines.join('\n'));
  // The block moved right with the arrow key: its model matrix went along x.
  const gl = document.getElementById('gl').getContext('webgl');
  const moved = gl.log.filter((c) => c[0] === 'uniformMatrix4fv' && c[1] && c[1].name === 'uM' && c[3] && c[3][12] > 3);
  Check.ok(moved.length > 0, 'the block moved');
  Check.ok(gl.log.filter((c) => c[0] === 'drawArrays').length > 200, 'frames were drawn');
});
