// Run after mur3d.js was loaded twice, with keep_first.js between the loads.
Check.test('a second load keeps the first Mur3D', function () {
  Check.ok(window.firstMur3D && window.Mur3D === window.firstMur3D, 'the same global');
  Check.ok(window.Mur3D.GL === window.firstMur3D.GL, 'the same renderer');
});
