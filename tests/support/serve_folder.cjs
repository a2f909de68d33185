// A static web server for one folder on 127.0.0.1: nothing outside the folder is ever served, and
// what isn't a plain file inside it is a 404. `serve(root, headers)` resolves with the listening
// server; the headers, when given, go with every file (say those that make a page cross-origin
// isolated, whose clock is then fine enough to time one call).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.json': 'application/json' };

function serve(root, headers) {
  const server = http.createServer((request, response) => {
    let file;
    try {
      file = path.resolve(root, '.' + decodeURIComponent(new URL(request.url, 'http://x').pathname));
    } catch (e) {
      file = '';
    }
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', ...(headers || {}) });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

module.exports = { serve };
