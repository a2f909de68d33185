// Run after mur3d.js was loaded twice, with keep_first.js between the loads.
T.test('a second load keeps the first Mur3D', function () {
  T.ok(window.firstMur3D && window.Mur3D === window.firstMur3D, 'the same global');
  T.ok(window.Mur3D.GL === window.firstMur3D.GL, 'the same renderer');
});
