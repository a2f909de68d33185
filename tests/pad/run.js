// Runs one controller-library test file with QuickJS-ng's interpreter:
//   qjs --std tests/pad/run.js <source folder> <file>...   (files named from the source folder)
// Loads the assertion helper and the page host's stand-ins, the page clock (host/clock.js when the
// checkout has it), host/page.js, then src/engines/pad.js and the controller feed, all as global
// scripts on a fresh global, then the files given; runs their groups and exits 1 when a check failed.
const [top, ...files] = scriptArgs.slice(1);
globalThis.SAY = (line) => print(line);
globalThis.readText = (path) => {
  const text = std.loadFile(top + "/" + path);
  if (text === null) throw new Error("cannot read " + path);
  return text;
};
globalThis.runScript = (text) => std.evalScript(text);
const load = (path) => runScript(readText(path));
const clock = std.loadFile(top + "/host/clock.js") === null ? [] : ["host/clock.js"];
const order = ["tests/page/check.js", "tests/page/standins.js", ...clock, "host/page.js", "src/engines/pad.js", "tests/pad/feed.js"];
try {
  for (const path of [...order, ...files]) load(path);
} catch (e) {
  print("load failed: " + e + "\n" + (e && e.stack));
  std.exit(2);
}
runGroups().then(
  (failed) => std.exit(failed ? 1 : 0),
  (e) => {
    print("runner failed: " + e);
    std.exit(2);
  },
);
