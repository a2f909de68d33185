// Runs one page test file with QuickJS-ng's interpreter:
//   qjs --std tests/page/run.js <source folder> <file>...   (files named from the source folder)
// Loads the assertion helper, the stand-ins and host/page.js as global scripts on a fresh global,
// then the files given (the test file last), runs its groups and exits 1 when a check failed.
const [top, ...files] = scriptArgs.slice(1);
const out = print;
globalThis.SAY = (line) => out(line);
// A text file of the checkout, for tests that read fixture pages.
globalThis.readText = (path) => {
  const text = std.loadFile(top + "/" + path);
  if (text === null) throw new Error("cannot read " + path);
  return text;
};
// A text run as a global script of its own, as the page host runs a page's scripts.
globalThis.runScript = (text) => std.evalScript(text);
const load = (path) => (0, eval)(readText(path));
// The page clock's own script replaces the stand-in's once the checkout has it.
const clock = std.loadFile(top + "/host/clock.js") === null ? [] : ["host/clock.js"];
try {
  for (const path of ["tests/page/check.js", "tests/page/standins.js", ...clock, "host/page.js", ...files]) load(path);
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
