// Runs each block file of a folder as the page does (inside a strict function) and prints the
// value of its constant as JSON, or the error it raised.
"use strict";
const fs = require("fs");
const path = require("path");
const folder = process.argv[2];
const out = [];
for (const file of fs.readdirSync(folder).filter((name) => name.endsWith(".block.js")).sort()) {
  const text = fs.readFileSync(path.join(folder, file), "utf8");
  const name = file.includes("camera") ? "CAMERA" : "PROFILE";
  try {
    out.push({ file, value: new Function("\"use strict\";\n" + text + "\nreturn " + name + ";")() });
  } catch (error) {
    out.push({ file, error: String(error) });
  }
}
process.stdout.write(JSON.stringify(out));
