// The engines as the build makes them into build/engines/ (cmake/Engines.cmake: mur3d.js and
// mur2d.js joined from their source folders under src/engines/, pad.js as it is), for scripts
// that serve or run them beside a browser or node: `engineFile('mur3d.js')` is the made file's
// whole path, and throws, saying so, when the build hasn't made it.
'use strict';
const fs = require('fs');
const path = require('path');

const made = path.resolve(__dirname, '..', '..', 'build', 'engines');

function engineFile(name) {
  const file = path.join(made, name);
  if (!fs.existsSync(file)) throw new Error(file + ': not made yet (tools/build joins the engines)');
  return file;
}

module.exports = { engineFile };
