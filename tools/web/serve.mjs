#!/usr/bin/env node
// node tools/web/serve.mjs [FOLDER] [PORT]: serves FOLDER (default dist/web) on localhost, with the
// cross-origin isolation headers that give a page SharedArrayBuffer (the threaded engine), and
// prints the address. PORT 0 (the default is 8031, then the next free one) takes any free port.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';

const root = resolve(process.argv[2] || 'dist/web');
const wantedPort = process.argv[3] !== undefined ? Number(process.argv[3]) : 8031;
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8', '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.ico': 'image/x-icon', '.pgn': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8', '.md': 'text/plain; charset=utf-8', '.map': 'application/json',
  '.woff2': 'font/woff2',
};

try {
  if (!statSync(root).isDirectory()) throw new Error();
} catch {
  console.error(`serve: no folder ${root} (make web builds dist/web)`);
  process.exit(1);
}

function send(res, status, headers, body) {
  res.writeHead(status, {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'Cache-Control': 'no-cache',
    ...headers,
  });
  res.end(body);
}

const server = createServer((req, res) => {
  if (req.method !== 'GET' && req.method !== 'HEAD') return send(res, 405, { Allow: 'GET, HEAD' }, 'method not allowed\n');
  let path;
  try {
    path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  } catch {
    return send(res, 400, {}, 'bad request\n');
  }
  // Only what lies inside the folder.
  let file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) return send(res, 403, {}, 'forbidden\n');
  let stat;
  try {
    stat = statSync(file);
    if (stat.isDirectory()) {
      file = join(file, 'index.html');
      stat = statSync(file);
    }
  } catch {
    return send(res, 404, { 'Content-Type': 'text/plain' }, 'not found\n');
  }
  const headers = { 'Content-Type': TYPES[extname(file).toLowerCase()] || 'application/octet-stream', 'Content-Length': stat.size };
  if (req.method === 'HEAD') return send(res, 200, headers);
  res.writeHead(200, {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'Cache-Control': 'no-cache',
    ...headers,
  });
  createReadStream(file).on('error', () => res.destroy()).pipe(res);
});

let port = wantedPort;
server.on('error', (e) => {
  // The default port taken: the next one, a few times.
  if (e.code === 'EADDRINUSE' && process.argv[3] === undefined && port < wantedPort + 20) {
    server.listen(++port, '127.0.0.1');
    return;
  }
  console.error(`serve: ${e.message}`);
  process.exit(1);
});
server.on('listening', () => {
  console.log(`Serving ${root} at http://localhost:${server.address().port}/ (Ctrl-C ends)`);
});
server.listen(port, '127.0.0.1');
