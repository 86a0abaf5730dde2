// What the browser test and the web benchmark share: the engine's files served on an empty page
// with the cross-origin isolation headers, headless Chromium on it, the page's engine driver, and
// UCI searches of the native engine or the engine under Node, read by their thinking lines.
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
export const MIDDLEGAME = 'r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 8';

// The last thinking line's node count at the depth, and the bestmove, of a search's lines.
export function searchResult(lines, depth) {
  let nodes = null;
  for (const l of lines) {
    const m = l.match(/^info depth (\d+) .*\bnodes (\d+) /);
    if (m && Number(m[1]) === depth) nodes = Number(m[2]);
  }
  const best = lines.find((l) => l.startsWith('bestmove'));
  return { nodes, best: best && best.split(' ')[1] };
}

// The nodes and milliseconds of the last thinking line (the engine's own counts).
export function lastCounts(lines) {
  let counts = null;
  for (const l of lines) {
    const m = l.match(/^info depth .*\bnodes (\d+) .*\btime (\d+)/);
    if (m) counts = { nodes: Number(m[1]), ms: Number(m[2]) };
  }
  return counts;
}

// Nodes per second of the last thinking line of at least 300 ms.
export function lastNps(lines) {
  const c = lastCounts(lines);
  return c && c.ms >= 300 ? (c.nodes * 1000) / c.ms : null;
}

// Runs a UCI engine program (command and arguments) on searches, one after the other: each
// { setup: [lines], go: 'go ...' }; resolves with each search's output lines.
export function uciSearches(command, args, searches, options = []) {
  return new Promise((done, fail) => {
    const engine = spawn(command, args, { cwd: tmpdir(), stdio: ['pipe', 'pipe', 'ignore'] });
    const results = [];
    let lines = [], partial = '', next = 0;
    const start = () => {
      if (next === searches.length) return engine.stdin.end('quit\n');
      const s = searches[next++];
      engine.stdin.write([...s.setup, s.go].join('\n') + '\n');
    };
    engine.stdout.on('data', (d) => {
      const parts = (partial + d).split('\n');
      partial = parts.pop();
      for (const line of parts) {
        lines.push(line);
        if (line.startsWith('bestmove')) {
          results.push(lines);
          lines = [];
          start();
        }
      }
    });
    engine.on('error', fail);
    engine.on('close', () => done(results));
    engine.stdin.write(['uci', 'setoption name OwnBook value false', ...options, 'isready', ''].join('\n'));
    start();
  });
}

// The page's side: engine workers by name, their lines kept, waits for a line by its start.
const DRIVER = `
window.engines = {};
window.startEngine = (name, script) => {
  const e = { worker: new Worker(script), lines: [], waiters: [], sentAt: 0 };
  e.worker.onmessage = (event) => {
    const line = String(event.data), at = performance.now();
    e.lines.push(line);
    e.waiters = e.waiters.filter((w) => {
      if (!line.startsWith(w.start)) return true;
      w.resolve({ line, ms: at - e.sentAt });
      return false;
    });
  };
  e.worker.onerror = (event) => console.error('worker error: ' + event.message);
  engines[name] = e;
};
window.send = (name, line) => {
  engines[name].sentAt = performance.now();
  engines[name].worker.postMessage(line);
};
// The first line from now on that starts so, and the milliseconds since the last send (null when
// none comes in time).
window.waitLine = (name, start, timeoutMs) => new Promise((resolve) => {
  const e = engines[name];
  const w = { start, resolve };
  e.waiters.push(w);
  setTimeout(() => { e.waiters = e.waiters.filter((x) => x !== w); resolve(null); }, timeoutMs);
});
window.takeLines = (name) => { const l = engines[name].lines; engines[name].lines = []; return l; };
window.sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Starts an engine and waits until it is ready; false when it does not answer.
window.readyEngine = async (name, script) => {
  startEngine(name, script);
  send(name, 'uci');
  if (!(await waitLine(name, 'uciok', 30000))) return false;
  send(name, 'setoption name OwnBook value false');
  send(name, 'isready');
  return !!(await waitLine(name, 'readyok', 10000));
};
// The lines of one search: the setup lines, then go, up to its bestmove.
window.search = async (name, setup, go, timeoutMs) => {
  takeLines(name);
  for (const l of setup) send(name, l);
  send(name, go);
  await waitLine(name, 'bestmove', timeoutMs);
  return takeLines(name);
};
`;

// Serves the engine's files of webDir on an empty page with the headers and opens it in headless
// Chromium; resolves with { page, problems (console errors and page errors), close }.
export async function openEnginePage(webDir) {
  const site = mkdtempSync(join(tmpdir(), 'kestrova-web-'));
  for (const f of readdirSync(webDir))
    if (/^kestrova(-mt)?\.(js|wasm|worker\.js)$/.test(f)) cpSync(join(webDir, f), join(site, f));
  writeFileSync(join(site, 'engine.html'),
                '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><title>engine</title>\n');
  const server = spawn(process.execPath, [join(here, '../../tools/web/serve.mjs'), site, '0'],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise((done, fail) => {
    let text = '';
    server.on('exit', () => fail(new Error('the server ended')));
    server.stdout.on('data', (d) => {
      text += d;
      const m = text.match(/http:\/\/localhost:(\d+)\//);
      if (m) done(`http://127.0.0.1:${m[1]}/`);
    });
  });
  const userDataDir = mkdtempSync(join(tmpdir(), 'kestrova-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${userDataDir}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, protocolTimeout: 900000 });
  const close = async () => {
    await browser.close().catch(() => {});
    server.kill();
    rmSync(site, { recursive: true, force: true });
    rmSync(userDataDir, { recursive: true, force: true });
  };
  try {
    const problems = [];
    const page = await browser.newPage();
    page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    await page.goto(address + 'engine.html');
    await page.evaluate(DRIVER);
    return { page, problems, close };
  } catch (e) {
    await close();
    throw e;
  }
}
