// The scene builder in QuickJS-ng's interpreter alone (its own bake in script) against each thing
// built and baked on its own.
Check.test('the scene builder builds the meshes things built one by one give, byte for byte', function () {
  Check.eq(builderDifferences(), []);
});
