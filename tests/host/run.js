// Runs one host script test file in the QuickJS-ng command-line interpreter:
//   qjs --std run.js <top of the source tree> <name>   (loads <name>_test.js beside this file)
// Exits 1 when any check fails.
/* global std, scriptArgs: given by qjs --std */

const [, top, name] = scriptArgs;
globalThis.SOURCE_DIR = top;
globalThis.readText = (path) => {
  const text = std.loadFile(path);
  if (text === null) throw new Error("cannot read " + path);
  return text;
};
globalThis.print = (s) => std.out.puts(s + "\n");
const here = top + "/tests/host/";
std.loadScript(here + "check.js");
std.loadScript(here + name + "_test.js");
Check.run(name).then((failed) => {
  std.out.flush();
  std.exit(failed > 0 ? 1 : 0);
}, (e) => {
  print("FAIL " + name + ": " + e);
  std.exit(1);
});
