#!/usr/bin/env node
// The WebAssembly engine's speed beside the native engine's, in one run (tools/bench/web-bench):
//   - one thread: the nodes per second of fixed-depth searches of the bench positions (the
//     engines' own counts and times, summed) by the native engine, the worker under Node and in
//     headless Chromium, each flavour, in rounds that take turns so that a busy machine weighs on
//     all alike; and the bench programs' nps (native, and under Node without the worker's
//     Asyncify, which gives its cost);
//   - threads: the threaded flavour's nodes per second at 1, 2 and 4 threads in Chromium and under
//     Node, beside the native engine's, over searches of a fixed time.
// Usage: node tests/web/web-bench.mjs WEB_DIR BUILD_WEB NATIVE_BUILD [DEPTH [ROUNDS]]
// WEB_DIR: dist/web; BUILD_WEB: build-web (kestrova-bench.js); NATIVE_BUILD: build (kestrova,
// kestrova-bench).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { MIDDLEGAME, lastCounts, lastNps, openEnginePage, uciSearches } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [webDir, buildWeb, nativeBuild] = process.argv.slice(2, 5).map((p) => p && resolve(p));
const depth = Number(process.argv[5] || 8), rounds = Number(process.argv[6] || 2);
if (!webDir || !buildWeb || !nativeBuild) {
  console.error('usage: web-bench.mjs WEB_DIR BUILD_WEB NATIVE_BUILD [DEPTH [ROUNDS]]');
  process.exit(2);
}
const positionsFile = join(here, '../../tools/bench/bench-positions.epd');
const fens = readFileSync(positionsFile, 'utf8').split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));
const searches = fens.map((f) => ({ setup: ['ucinewgame', `position fen ${f}`], go: `go depth ${depth}` }));

// Sums of the searches' last thinking lines: { nodes, ms }.
function total(results) {
  const t = { nodes: 0, ms: 0 };
  for (const lines of results) {
    const c = lastCounts(lines);
    if (c) { t.nodes += c.nodes; t.ms += c.ms; }
  }
  return t;
}
const nps = (t) => (t.ms ? (t.nodes * 1000) / t.ms : 0);
const M = (x) => `${(x / 1e6).toFixed(2)}M`;

async function main() {
  console.log(`web-bench: ${fens.length} positions at depth ${depth}, ${rounds} rounds; ${cpus().length} cores, ` +
              `load ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  const { page, problems, close } = await openEnginePage(webDir);
  const sums = {};
  const add = (name, t) => {
    const s = (sums[name] ||= { nodes: 0, ms: 0 });
    s.nodes += t.nodes;
    s.ms += t.ms;
  };
  const inPage = async (script, threads) => total(await page.evaluate(async (s, t, list) => {
    if (!(await readyEngine('bench', s))) return [];
    if (t) send('bench', `setoption name Threads value ${t}`);
    const out = [];
    for (const x of list) out.push(await search('bench', x.setup, x.go, 300000));
    engines.bench.worker.terminate();
    return out;
  }, script, threads, searches));
  const node = (script, options = []) => uciSearches(process.execPath, [join(webDir, script)], searches, options).then(total);
  const bench = (cmd, args) => {
    const out = execFileSync(cmd, args, { encoding: 'utf8', cwd: nativeBuild });
    return { nps: Number((out.match(/^nps (\d+)/m) || [])[1]), signature: (out.match(/^signature (\d+)/m) || [])[1] };
  };
  const benchSums = { native: [], node: [] };
  try {
    for (let r = 0; r < rounds; r++) {
      add('native', await uciSearches(join(nativeBuild, 'kestrova'), [], searches).then(total));
      add('node kestrova.js', await node('kestrova.js'));
      add('node kestrova-mt.js', await node('kestrova-mt.js', ['setoption name Threads value 1']));
      add('chromium kestrova.js', await inPage('kestrova.js', 0));
      add('chromium kestrova-mt.js', await inPage('kestrova-mt.js', 1));
      benchSums.native.push(bench(join(nativeBuild, 'kestrova-bench'), ['9', positionsFile]));
      benchSums.node.push(bench(process.execPath, [join(buildWeb, 'kestrova-bench.js'), '9', positionsFile]));
    }
    const native = nps(sums.native);
    console.log('\nOne thread, the engines over UCI (nodes per second, and against native):');
    for (const [name, s] of Object.entries(sums))
      console.log(`  ${name.padEnd(26)} ${M(nps(s)).padStart(8)}  ${(nps(s) / native).toFixed(3)}x  (${s.nodes} nodes)`);
    const mean = (list) => list.reduce((a, b) => a + b.nps, 0) / list.length;
    const nb = mean(benchSums.native), wb = mean(benchSums.node);
    console.log(`  bench programs at depth 9: native ${M(nb)}, node (no worker, no Asyncify) ${M(wb)}: ${(wb / nb).toFixed(3)}x; ` +
                `signatures ${benchSums.native[0].signature} and ${benchSums.node[0].signature}`);
    const asyncCost = 1 - nps(sums['node kestrova.js']) / nps(sums['node kestrova-mt.js']);
    console.log(`  the single-threaded worker's Asyncify against the threaded build at one thread, under Node: ` +
                `${(asyncCost * 100).toFixed(1)} % slower`);

    console.log('\nThreads, the threaded flavour over 4 s searches of a middlegame (nodes per second, and against 1 thread):');
    const timed = [{ setup: ['ucinewgame', `position fen ${MIDDLEGAME}`], go: 'go movetime 4000' }];
    const threadCounts = [1, 2, 4].filter((t) => t <= cpus().length);
    const rows = { chromium: [], node: [], native: [] };
    for (const t of threadCounts) {
      rows.chromium.push(lastNps(await page.evaluate(async (th, list) => {
        if (!(await readyEngine('threads', 'kestrova-mt.js'))) return [];
        send('threads', `setoption name Threads value ${th}`);
        const l = await search('threads', list[0].setup, list[0].go, 60000);
        engines.threads.worker.terminate();
        return l;
      }, t, timed)));
      const opt = [`setoption name Threads value ${t}`];
      rows.node.push(lastNps((await uciSearches(process.execPath, [join(webDir, 'kestrova-mt.js')], timed, opt))[0]));
      rows.native.push(lastNps((await uciSearches(join(nativeBuild, 'kestrova'), [], timed, opt))[0]));
    }
    for (const [name, list] of Object.entries(rows))
      console.log(`  ${name.padEnd(9)} ` + list.map((v, i) => `${threadCounts[i]}: ${M(v)} (${(v / list[0]).toFixed(2)}x)`).join('   '));
    console.log(`\nload at the end ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
    if (problems.length) console.log(`page problems: ${problems.join('; ')}`);
  } finally {
    await close();
  }
}

main().catch((e) => {
  console.error(`web-bench: ${e.stack || e}`);
  process.exit(1);
});
