// Runs one overlay test file with QuickJS-ng's interpreter:
//   qjs --std tests/overlay/run.js <source folder> <file>...   (files named from the source folder)
// Loads the page tests' assertion helper and stand-ins, host/page.js, this folder's stand-ins for
// Mur3D and the contexts, then host/tap.js and host/menus.js as the page host loads them after
// Mur3D, then the files given (the test file last); exits 1 when a check failed.
const [top, ...files] = scriptArgs.slice(1);
const out = print;
globalThis.SAY = (line) => out(line);
globalThis.readText = (path) => {
  const text = std.loadFile(top + "/" + path);
  if (text === null) throw new Error("cannot read " + path);
  return text;
};
const load = (path) => (0, eval)(readText(path));
const clock = std.loadFile(top + "/host/clock.js") === null ? [] : ["host/clock.js"];
const menus = std.loadFile(top + "/host/menus.js") === null ? [] : ["host/menus.js"];
const order = [
  "tests/page/check.js", "tests/page/standins.js", ...clock, "host/page.js",
  "tests/overlay/standins.js", "host/tap.js", ...menus, ...files,
];
try {
  for (const path of order) load(path);
} catch (e) {
  out("load failed: " + e + "\n" + e.stack);
  std.exit(2);
}
runGroups().then(
  (failed) => std.exit(failed ? 1 : 0),
  (e) => {
    out("runner failed: " + e);
    std.exit(2);
  },
);
