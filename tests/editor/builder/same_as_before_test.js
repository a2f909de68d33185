// The scene builder in QuickJS-ng's interpreter alone (its own bake in script) against the builder
// before it.
Check.test('the scene builder builds the meshes it built before, byte for byte', function () {
  Check.eq(builderDifferences(), []);
});
