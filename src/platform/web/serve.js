// A small static file server for the browser page, on 127.0.0.1 only: `node serve.js FOLDER [PORT]`.
// Serves FOLDER's own files (no path whose real location lies outside it), gzipped where that pays, with
// validators so a browser's copy is checked instead of sent again.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.ogg': 'audio/ogg',
  '.wav': 'audio/wav',
  '.ttf': 'font/ttf',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
};
// Already compressed inside (PNG, JPEG, Ogg) or not worth it: sent as they are.
const compressible = new Set(['.html', '.js', '.wasm', '.data', '.json', '.webmanifest', '.svg', '.wav', '.ttf']);

// Gzipped copies of files by path, as long as their size and time stay the same.
const gzipped = new Map();
const kGzipCacheBytes = 64 * 1024 * 1024;
let gzippedBytes = 0;

function gzipOf(file, st, fd, done) {
  const key = `${st.size}:${st.mtimeMs}`;
  const hit = gzipped.get(file);
  if (hit && hit.key === key) {
    done(null, hit.body);
    return;
  }
  const body = Buffer.alloc(st.size);
  fs.read(fd, body, 0, st.size, 0, (err, n) => {
    if (err) return done(err);
    if (n !== st.size) return done(Object.assign(new Error('the file changed while read'), { code: 'ENOENT' }));
    zlib.gzip(body, { level: 6 }, (zerr, out) => {
      if (zerr) return done(zerr);
      if (hit) gzippedBytes -= hit.body.length;
      if (gzippedBytes + out.length > kGzipCacheBytes) {
        gzipped.clear();
        gzippedBytes = 0;
      }
      gzipped.set(file, { key, body: out });
      gzippedBytes += out.length;
      done(null, out);
    });
  });
}

// 404 for a file that is not there (or vanished), 403 for one that cannot be read.
function failure(res, err) {
  if (res.headersSent) {
    res.destroy();
    return;
  }
  const code = err && (err.code === 'EACCES' || err.code === 'EPERM') ? 403 : 404;
  res.writeHead(code, { 'Content-Type': 'text/plain; charset=utf-8' }).end(code === 403 ? 'not readable' : 'not found');
}

function fresh(req, etag, mtime) {
  const match = req.headers['if-none-match'];
  if (match) return match.split(',').some((t) => t.trim() === etag || t.trim() === '*');
  const since = Date.parse(req.headers['if-modified-since'] || '');
  return Number.isFinite(since) && Math.floor(mtime / 1000) * 1000 <= since;
}

// Serves FOLDER's files; resolves with the listening server (port 0 picks a free one). Options for tests:
// sent(address, bytes, status) after each answer (bytes on the wire, headers included), and offline() which,
// while true, drops every connection unanswered.
function serve(folder, port, options = {}) {
  const root = fs.realpathSync(folder);
  const sent = options.sent || (() => {});
  const offline = options.offline || (() => false);
  const server = http.createServer((req, res) => {
    if (offline()) {
      req.socket.destroy();
      return;
    }
    const socket = req.socket;
    const before = socket.bytesWritten;
    res.on('finish', () => sent(req.url, socket.bytesWritten - before, res.statusCode));
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end('bad address');
      return;
    }
    if (name.includes('\0')) {
      res.writeHead(400).end('bad address');
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(root, '.' + path.posix.normalize(name));
    const inside = (p) => p === root || p.startsWith(root + path.sep);
    if (!inside(file)) {
      res.writeHead(404).end('not found');
      return;
    }
    // The real location decides: a link inside the folder to a file outside it is refused.
    fs.realpath(file, (rerr, real) => {
      if (rerr) return failure(res, rerr);
      if (!inside(real)) {
        res.writeHead(403, { 'Content-Type': 'text/plain; charset=utf-8' }).end('outside the page folder');
        return;
      }
      fs.open(real, 'r', (oerr, fd) => {
        if (oerr) return failure(res, oerr);
        let closed = false;
        const close = () => {
          if (!closed) {
            closed = true;
            fs.close(fd, () => {});
          }
        };
        res.on('close', close);
        fs.fstat(fd, (serr, st) => {
          if (serr || !st.isFile()) {
            close();
            return failure(res, serr);
          }
          const ext = path.extname(real).toLowerCase();
          const etag = `W/"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}"`;
          const headers = {
            'Content-Type': types[ext] || 'application/octet-stream',
            'Cache-Control': 'no-cache',  // always checked: a new build is seen at once
            ETag: etag,
            'Last-Modified': new Date(st.mtimeMs).toUTCString(),
            Vary: 'Accept-Encoding',
          };
          if (fresh(req, etag, st.mtimeMs)) {
            close();
            res.writeHead(304, headers).end();
            return;
          }
          const gzip = compressible.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '') && st.size > 256;
          if (!gzip) {
            headers['Content-Length'] = st.size;
            res.writeHead(200, headers);
            if (req.method === 'HEAD') {
              close();
              res.end();
              return;
            }
            const stream = fs.createReadStream(null, { fd, autoClose: false, start: 0 });
            stream.on('error', (e) => failure(res, e));
            stream.pipe(res);
            return;
          }
          gzipOf(real, st, fd, (gerr, body) => {
            close();
            if (gerr) return failure(res, gerr);
            headers['Content-Encoding'] = 'gzip';
            headers['Content-Length'] = body.length;
            res.writeHead(200, headers);
            if (req.method === 'HEAD') {
              res.end();
              return;
            }
            res.end(body);
          });
        });
      });
    });
  });
  server.on('clientError', (err, socket) => socket.destroy());
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const folder = process.argv[2];
  const port = Number(process.argv[3] || 8080);
  if (!folder || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node serve.js FOLDER [PORT]');
    process.exit(2);
  }
  serve(folder, port).then(
    (s) => console.log(`Brakmoor on http://127.0.0.1:${s.address().port}/`),
    (e) => {
      console.error(`cannot serve on 127.0.0.1:${port}: ${e.message}`);
      process.exit(1);
    });
}
