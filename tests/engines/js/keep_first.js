// Keeps the Mur3D of the first load for guard_test.js.
window.firstMur3D = window.Mur3D;
