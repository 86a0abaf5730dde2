#!/usr/bin/env node
// The WebAssembly engine as a Web Worker in headless Chromium, on a page served with the
// cross-origin isolation headers (tools/web/serve.mjs), both flavours:
//   - the node counts and moves of fixed-depth searches equal the native engine's;
//   - isready, stop and ponderhit are answered within 50 ms while it searches;
//   - the threaded flavour takes as many threads as navigator.hardwareConcurrency, no more;
//   - the threaded flavour at 4 threads searches at least 2.5 times the nodes per second of 1
//     (with 4 cores or more; on a machine so busy that the native engine, measured alongside,
//     does not scale so either, at least 0.8 of the native engine's scaling);
//   - no console error and no page error.
// Usage: node tests/web/engine-browser.mjs WEB_DIR NATIVE_ENGINE
// WEB_DIR holds kestrova.js and kestrova-mt.js (dist/web); NATIVE_ENGINE is the native program.
import { cpus, loadavg } from 'node:os';
import { resolve } from 'node:path';
import { MIDDLEGAME, lastNps, openEnginePage, searchResult, uciSearches } from './browser.mjs';

const [webDir, nativeEngine] = process.argv.slice(2).map((p) => p && resolve(p));
if (!webDir || !nativeEngine) {
  console.error('usage: engine-browser.mjs WEB_DIR NATIVE_ENGINE');
  process.exit(2);
}
const RESPONSE_MS = 50;
// Fixed-depth searches whose counts must equal the native engine's.
const SEARCHES = [
  { setup: ['ucinewgame', 'position startpos moves e2e4 c7c5'], depth: 10 },
  { setup: ['ucinewgame', `position fen ${MIDDLEGAME}`], depth: 9 },
].map((s) => ({ ...s, go: `go depth ${s.depth}` }));

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

async function main() {
  // Each search by an engine of its own (what one search leaves, killers and history, steers the
  // next).
  const natives = [];
  for (const s of SEARCHES) natives.push(searchResult((await uciSearches(nativeEngine, [], [s]))[0], s.depth));
  const { page, problems, close } = await openEnginePage(webDir);
  try {
    check(await page.evaluate(() => self.crossOriginIsolated === true), 'the page is cross-origin isolated');
    const cores = await page.evaluate(() => navigator.hardwareConcurrency);

    for (const [name, script] of [['single', 'kestrova.js'], ['threaded', 'kestrova-mt.js']]) {
      const ok = await page.evaluate((n, s) => readyEngine(n, s), name, script);
      check(ok, `${name}: uci, uciok, readyok`);
      if (!ok) continue;

      for (let i = 0; i < SEARCHES.length; i++) {
        const s = SEARCHES[i];
        const lines = await page.evaluate(async (n, script, setup, go) => {
          if (!(await readyEngine('fresh', script))) return [];
          const l = await search('fresh', setup, go, 120000);
          engines.fresh.worker.terminate();
          return l;
        }, name, script, s.setup, s.go);
        const got = searchResult(lines, s.depth);
        check(got.nodes !== null && got.nodes === natives[i].nodes && got.best === natives[i].best,
              `${name}: ${s.setup[1].slice(0, 40)}... depth ${s.depth}: nodes ${got.nodes} bestmove ${got.best}` +
              ` (native ${natives[i].nodes} ${natives[i].best})`);
      }

      // Answers while it searches: the time from the line sent to the reply received.
      const times = await page.evaluate(async (n, position) => {
        send(n, position);
        send(n, 'go infinite');
        await sleep(1500);
        send(n, 'isready');
        const ready = await waitLine(n, 'readyok', 5000);
        await sleep(300);
        send(n, 'stop');
        const stopped = await waitLine(n, 'bestmove', 5000);
        // Pondered longer than the clock's hard limit: the bestmove follows the ponderhit at once.
        send(n, 'go ponder wtime 10000 btime 10000');
        await sleep(2500);
        send(n, 'ponderhit');
        const hit = await waitLine(n, 'bestmove', 5000);
        return [ready && ready.ms, stopped && stopped.ms, hit && hit.ms];
      }, name, `position fen ${MIDDLEGAME}`);
      ['isready', 'stop', 'ponderhit'].forEach((what, k) => {
        check(times[k] !== null && times[k] <= RESPONSE_MS,
              `${name}: ${what} during a search answered in ${times[k] === null ? 'never' : times[k].toFixed(1) + ' ms'}`);
      });
    }

    // Threads: 4 against 1 in the threaded flavour, by the engine's own counts over 3 s searches.
    if (cores >= 4 && cpus().length >= 4) {
      const timed = (t) => ({ setup: ['ucinewgame', `position fen ${MIDDLEGAME}`], go: 'go movetime 3000', threads: t });
      const wasmNps = async (t) => lastNps(await page.evaluate(async (s) => {
        send('threaded', `setoption name Threads value ${s.threads}`);
        return search('threaded', s.setup, s.go, 20000);
      }, timed(t)));
      const nativeAt = async (t) => lastNps((await uciSearches(nativeEngine, [], [timed(t)], [`setoption name Threads value ${t}`]))[0]);
      // The best of three turns each: other work on the machine only ever slows a search down.
      let one = 0, four = 0, nativeOne = 0, nativeFour = 0;
      for (let turn = 0; turn < 3; turn++) {
        one = Math.max(one, await wasmNps(1));
        four = Math.max(four, await wasmNps(4));
        nativeOne = Math.max(nativeOne, await nativeAt(1));
        nativeFour = Math.max(nativeFour, await nativeAt(4));
      }
      const scaling = four / one, nativeScaling = nativeFour / nativeOne;
      const wanted = Math.min(2.5, 0.8 * nativeScaling);
      const line = `threaded: 4 threads ${Math.round(four)} nps, 1 thread ${Math.round(one)} nps: ${scaling.toFixed(2)}x ` +
                   `(native ${nativeScaling.toFixed(2)}x, load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores; ` +
                   `wanted ${wanted.toFixed(2)}x)`;
      if (!(nativeScaling >= 1.5)) console.log(`skip ${line}: the machine is too busy to tell`);
      else check(scaling >= wanted, line);
    } else {
      console.log(`skip threads: ${cores} cores`);
    }
    // The threaded flavour's threads go up to the cores the browser tells.
    const most = await page.evaluate(async () => {
      send('threaded', 'setoption name Threads value 512');
      const said = await waitLine('threaded', 'info string Threads 512', 20000);
      send('threaded', 'setoption name Threads value 1');
      send('threaded', 'isready');
      await waitLine('threaded', 'readyok', 20000);
      return said && said.line;
    });
    check(most === `info string Threads 512: only ${cores} threads can be had`,
          `threaded: Threads up to navigator.hardwareConcurrency (${cores}): ${most}`);

    await page.evaluate(() => { for (const n in engines) engines[n].worker.terminate(); });
  } finally {
    await close();
  }
  check(problems.length === 0, `no console or page errors${problems.length ? ': ' + problems.join('; ') : ''}`);
  console.log(failures ? `engine-browser: ${failures} failed` : 'engine-browser: ok');
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.error(`engine-browser: ${e.stack || e}`);
  process.exit(1);
});
