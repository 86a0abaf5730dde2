// The page of dist/web in headless Chromium, served with the cross-origin isolation headers: it
// loads without an error, plays a whole game through the Move box and board clicks to a result
// (every position checked by chess.js), analyses with legal lines, sets a game up from the
// address, and keeps screenshots (desktop and phone width) in build/web-artefacts/.
import {test, before, after} from "node:test"
import assert from "node:assert/strict"
import {spawn} from "node:child_process"
import {mkdirSync, mkdtempSync, rmSync} from "node:fs"
import {tmpdir} from "node:os"
import {dirname, join, resolve} from "node:path"
import {fileURLToPath} from "node:url"
import {createRequire} from "node:module"
import puppeteer from "puppeteer-core"

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..")
const dist = process.env.KESTROVA_WEB_DIR || join(root, "dist", "web")
const artefacts = join(root, "build", "web-artefacts")
// The page's own chess.js (web/package-lock.json), as the page uses it.
const {Chess} = createRequire(join(root, "web", "package.json"))("chess.js")

let server, base, browser, profile
const problems = []

// Starts tools/web/serve.mjs on a free port and reads the address it prints.
function startServer() {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(process.execPath, [join(root, "tools", "web", "serve.mjs"), dist, "0"], {
      stdio: ["ignore", "pipe", "inherit"],
    })
    let out = ""
    const timer = setTimeout(() => reject(new Error(`no address from serve.mjs: ${out}`)), 10000)
    child.stdout.on("data", (d) => {
      out += d
      const m = /http:\/\/[^\s]+/.exec(out)
      if (m) {
        clearTimeout(timer)
        resolvePromise({child, url: m[0].endsWith("/") ? m[0] : m[0] + "/"})
      }
    })
    child.on("exit", (code) => reject(new Error(`serve.mjs ended (${code}): ${out}`)))
  })
}

before(async () => {
  mkdirSync(artefacts, {recursive: true})
  // KESTROVA_WEB_URL tests a page served elsewhere.
  if (process.env.KESTROVA_WEB_URL) base = process.env.KESTROVA_WEB_URL
  else ({child: server, url: base} = await startServer())
  profile = mkdtempSync(join(tmpdir(), "kestrova-chromium-"))
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`]
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox")
  browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args})
})

after(async () => {
  await browser?.close()
  server?.kill()
  if (profile) rmSync(profile, {recursive: true, force: true})
})

// A page at the address, with every console error and page error kept.
async function open(query = "", width = 1280, height = 900) {
  const page = await browser.newPage()
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "assert") problems.push(`console ${m.type()}: ${m.text()} (${query})`)
  })
  page.on("pageerror", (e) => problems.push(`page error: ${e.message} (${query})`))
  page.on("requestfailed", (r) => problems.push(`request failed: ${r.url()} ${r.failure()?.errorText} (${query})`))
  await page.setViewport({width, height})
  await page.goto(base + (query ? "?" + query : ""), {waitUntil: "load"})
  await page.waitForFunction(() => document.getElementById("engine-state").textContent.includes("thread"), {timeout: 30000})
  return page
}

const moveBox = "::-p-aria([name=\"Move\"][role=\"textbox\"])"
const fenBox = "::-p-aria([name=\"FEN\"][role=\"textbox\"])"

// What the page shows: its moves, its FEN box, the board's pieces, its result line.
function shown(page) {
  return page.evaluate(() => ({
    sans: [...document.querySelectorAll("#moves .san")].map((b) => b.textContent),
    fen: document.getElementById("fen").value,
    board: window.kestrovaPage.boardFen(),
    // The pieces drawn, as a FEN's first field.
    drawn: (() => {
      const at = {}
      for (const e of document.querySelectorAll("#board [data-piece]")) {
        const p = e.getAttribute("data-piece")
        at[e.getAttribute("data-square")] = p[0] === "w" ? p[1].toUpperCase() : p[1]
      }
      const ranks = []
      for (let r = 8; r >= 1; r--) {
        let row = "", empty = 0
        for (const f of "abcdefgh") {
          const p = at[f + r]
          if (!p) empty++
          else {
            row += (empty || "") + p
            empty = 0
          }
        }
        ranks.push(row + (empty || ""))
      }
      return ranks.join("/")
    })(),
    start: window.kestrovaPage.startFen(),
    idle: window.kestrovaPage.boardIdle(),
    result: document.getElementById("result").textContent,
    status: document.getElementById("status").textContent,
  }))
}

// The moves shown follow legally from the start, and the FEN box and the board show where they lead.
function checkShown(s) {
  const c = new Chess(s.start)
  for (const san of s.sans) assert.ok(c.move(san), `illegal ${san} after ${c.fen()}`)
  assert.equal(s.fen, c.fen(), `the FEN box after ${s.sans.join(" ")}`)
  assert.equal(s.board, c.fen().split(" ")[0], "the board's pieces")
  if (s.drawn !== undefined && s.idle) assert.equal(s.drawn, s.board, "the pieces drawn")
  return c
}

// Waits until the board's last slide has ended.
const settle = (page) => page.waitForFunction(() => window.kestrovaPage.boardIdle())

async function typeMove(page, text) {
  await page.locator(moveBox).fill(text)
  await page.keyboard.press("Enter")
}

// Clicks the centre of a square of the board (from a square, then to one).
async function clickSquare(page, square) {
  const box = await page.evaluate((sq) => {
    const r = document.querySelector(`#board [data-square="${sq}"]`).getBoundingClientRect()
    return {x: r.x + r.width / 2, y: r.y + r.height / 2}
  }, square)
  await page.mouse.click(box.x, box.y)
}

const VALUE = {p: 1, n: 3, b: 3, r: 5, q: 9, k: 0}

// The player's move: the biggest capture, else a move chosen by a fixed sequence (so a game
// comes to an end soon and always the same way against a fixed seed).
function chooseMove(c, n) {
  const moves = c.moves({verbose: true})
  const captures = moves.filter((m) => m.captured).sort((a, b) => VALUE[b.captured] - VALUE[a.captured])
  if (captures.length && n % 3 !== 2) return captures[0]
  return moves[(n * 7919) % moves.length]
}

function resultReason(c) {
  if (c.isCheckmate()) return /checkmate/
  if (c.isStalemate()) return /stalemate/
  if (c.isInsufficientMaterial()) return /insufficient material/
  if (c.isThreefoldRepetition()) return /repetition/
  if (c.isDrawByFiftyMoves()) return /fifty-move/
  return null
}

test("a whole game against the lowest level, by the Move box and by clicks, to a result", async () => {
  const page = await open("side=white&level=800")
  let n = 0
  for (;;) {
    await settle(page)
    const s = await shown(page)
    const c = checkShown(s)
    if (s.result) {
      const reason = resultReason(c)
      assert.ok(reason, `a result where chess.js sees none: ${s.result}`)
      assert.match(s.result, reason)
      break
    }
    assert.ok(n < 300, "the game ends")
    assert.equal(c.turn(), "w", "the page waits for the player's move")
    const m = chooseMove(c, n)
    const plies = s.sans.length
    if (n % 2 === 1 && !m.promotion) {
      // A click lands on a piece once the last move's slide is over.
      await settle(page)
      await clickSquare(page, m.from)
      await clickSquare(page, m.to)
    } else {
      await typeMove(page, n % 4 === 0 ? m.from + m.to + (m.promotion || "") : m.san)
    }
    n++
    // The player's move, then the engine's reply unless the game is over.
    await page
      .waitForFunction(
        (p) => {
          const k = document.querySelectorAll("#moves .san").length
          return k >= p + 2 || (k === p + 1 && document.getElementById("result").textContent)
        },
        {timeout: 30000},
        plies,
      )
      .catch(async (e) => {
        throw new Error(`${e.message} after the move ${m.san} (${n % 2 ? "typed" : "clicked"}): ${JSON.stringify(await shown(page))}`)
      })
  }
  await settle(page)
  await page.screenshot({path: join(artefacts, "game-desktop.png")})
  // Take back after the end: the game goes on from the player's last move.
  const before = (await shown(page)).sans.length
  await page.click("#takeback")
  const s = await shown(page)
  checkShown(s)
  assert.equal(s.result, "")
  assert.ok(s.sans.length < before && s.sans.length % 2 === 0, `taken back from ${before} to ${s.sans.length}`)
  await page.close()
})

test("the address sets up a game: the engine moves first when it has the move", async () => {
  const fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
  const page = await open(`side=black&level=1200&fen=${encodeURIComponent(fen)}`)
  await page.waitForFunction(() => document.querySelectorAll("#moves .san").length === 1, {timeout: 30000})
  const s = await shown(page)
  assert.equal(s.start, fen)
  checkShown(s)
  assert.equal(new Chess(s.fen).turn(), "b")
  const settings = await page.evaluate(() => ({
    side: document.getElementById("side").value,
    level: document.getElementById("level").value,
    orientation: window.kestrovaPage.board.getOrientation(),
    first: document.querySelector("#moves .n").textContent,
  }))
  assert.deepEqual(settings, {side: "black", level: "1200", orientation: "b", first: "3."})
  // A move typed in SAN, then a hint drawn for the next one.
  const c = new Chess(s.fen)
  const reply = c.moves()[0]
  await typeMove(page, reply)
  await page.waitForFunction(() => document.querySelectorAll("#moves .san").length === 3, {timeout: 30000})
  checkShown(await shown(page))
  await page.click("#hint")
  await page.waitForFunction(() => /^Hint: /.test(document.getElementById("status").textContent), {timeout: 30000})
  const hint = (await shown(page)).status.slice(6)
  assert.ok(new Chess((await shown(page)).fen).move(hint), `the hint ${hint} is legal`)
  // A move that is not legal is refused and says so.
  await typeMove(page, "Ke5")
  const err = await page.evaluate(() => document.getElementById("move-error").textContent)
  assert.match(err, /Not a legal move/)
  assert.equal((await shown(page)).sans.length, 3)
  await page.close()
})

test("the results of the clock, of resignation, and refused set-ups", async () => {
  // A three-second game that the player lets run out.
  let page = await open("side=white&level=800&time=0.05%2B0")
  await page.waitForFunction(() => document.getElementById("result").textContent, {timeout: 20000})
  assert.match((await shown(page)).result, /^0-1 — Black wins on time/)
  await page.close()
  // The engine has only its king: the player's flag is a draw.
  page = await open(`side=white&level=800&time=0.05%2B0&fen=${encodeURIComponent("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")}`)
  await page.waitForFunction(() => document.getElementById("result").textContent, {timeout: 20000})
  assert.match((await shown(page)).result, /^1\/2-1\/2 — Draw: White's time ran out, but Black cannot mate/)
  await page.close()
  // Resignation after a move.
  page = await open("side=white&level=800")
  await typeMove(page, "e4")
  await page.waitForFunction(() => document.querySelectorAll("#moves .san").length === 2, {timeout: 30000})
  await page.click("#resign")
  assert.match((await shown(page)).result, /^0-1 — Black wins: White resigns/)
  assert.match(await page.$eval("#pgn", (t) => t.value), /\[Result "0-1"\][\s\S]*1\. e4 \S+ 0-1\s*$/)
  // A FEN with the side not to move in check is refused; a legal one is set up (mate in one).
  await page.locator(fenBox).fill("4k2R/8/8/8/8/8/8/4K3 w - - 0 1")
  await page.click("#fen-set")
  assert.match(await page.$eval("#fen-error", (e) => e.textContent), /not to move is in check/)
  const mateIn1 = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"
  await page.locator(fenBox).fill(mateIn1)
  await page.click("#fen-set")
  await page.waitForFunction((f) => window.kestrovaPage.startFen() === f, {}, mateIn1)
  await typeMove(page, "Ra8#")
  await page.waitForFunction(() => document.getElementById("result").textContent, {timeout: 10000})
  assert.match((await shown(page)).result, /^1-0 — White wins by checkmate/)
  checkShown(await shown(page))
  await page.close()
})

test("a drag with a promotion chosen in the board's dialog, to a draw by material", async () => {
  const page = await open(`side=white&level=800&fen=${encodeURIComponent("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1")}`)
  await settle(page)
  const centre = (sq) =>
    page.evaluate((s) => {
      const r = document.querySelector(`#board [data-square="${s}"]`).getBoundingClientRect()
      return {x: r.x + r.width / 2, y: r.y + r.height / 2}
    }, sq)
  const from = await centre("e7")
  const to = await centre("e8")
  await page.mouse.move(from.x, from.y)
  await page.mouse.down()
  await page.mouse.move(to.x, to.y, {steps: 8})
  await page.mouse.up()
  const knight = await page.waitForSelector('.promotion-dialog-button-group[data-piece="wn"]', {visible: true})
  await knight.click()
  await page.waitForFunction(() => document.getElementById("result").textContent, {timeout: 10000})
  const s = await shown(page)
  assert.deepEqual(s.sans, ["e8=N+"])
  checkShown(s)
  assert.match(s.result, /^1\/2-1\/2 — Draw: neither side can mate/)
  await page.close()
})

test("PGN loads into the game and comes back out", async () => {
  const page = await open("mode=analysis")
  await page.$eval("#pgn-box", (d) => (d.open = true))
  const pgn = '[Event "t"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 *'
  await page.$eval("#pgn", (t, v) => (t.value = v), pgn)
  await page.click("#pgn-load")
  const s = await shown(page)
  assert.deepEqual(s.sans, ["e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7"])
  checkShown(s)
  await page.click("body")
  const out = await page.$eval("#pgn", (t) => t.value)
  assert.match(out, /1\. e4 e5 2\. Nf3 Nc6 3\. Bb5 a6 4\. Ba4 Nf6 5\. O-O Be7/)
  await page.close()
})

// The lines shown, each as SAN moves without their numbers.
async function linesShown(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#lines li")].map((li) => ({
      score: li.querySelector(".score").textContent,
      meta: li.querySelector(".meta").textContent,
      pv: li.querySelector(".pv").textContent,
    })),
  )
}

function checkLines(lines, fen, count) {
  assert.equal(lines.length, count, "one line a MultiPV")
  // Lines of one depth start with different moves (a line of a deeper iteration may already
  // stand beside those of the one before).
  const firsts = new Map()
  for (const l of lines) {
    assert.match(l.score, /^([+−]?\d+\.\d\d|#-?\d+)$/)
    assert.match(l.meta, /^depth \d+ · /)
    const c = new Chess(fen)
    const sans = l.pv.split(/\s+/).filter((t) => !/^\d+(\.|…)$/.test(t))
    assert.ok(sans.length >= 1, "a line has moves")
    for (const san of sans) assert.ok(c.move(san), `illegal ${san} in the line ${l.pv} from ${fen}`)
    const depth = /depth (\d+)/.exec(l.meta)[1]
    assert.ok(!firsts.get(depth)?.has(sans[0]), `two lines of depth ${depth} start with ${sans[0]}`)
    firsts.set(depth, new Set([...(firsts.get(depth) || []), sans[0]]))
  }
}

test("analysis shows MultiPV lines, legal from the position, and follows the moves made", async () => {
  const fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8"
  const page = await open(`mode=analysis&fen=${encodeURIComponent(fen)}`)
  const waitLines = (n, depth) =>
    page.waitForFunction(
      (k, d) => {
        const lines = [...document.querySelectorAll("#lines li .meta")]
        return lines.length === k && lines.every((m) => Number(/depth (\d+)/.exec(m.textContent)[1]) >= d)
      },
      {timeout: 60000},
      n,
      depth,
    )
  await waitLines(3, 6)
  checkLines(await linesShown(page), fen, 3)
  const bar = await page.$eval("#eval-bar", (b) => !b.hidden && b.getBoundingClientRect().height > 100)
  assert.ok(bar, "the evaluation bar shows")
  await page.screenshot({path: join(artefacts, "analysis-desktop.png")})
  // A move on the board, then the lines of the new position; then one line only.
  const c = new Chess(fen)
  c.move("e4")
  await typeMove(page, "e4")
  await page.waitForFunction((f) => document.getElementById("fen").value === f, {}, c.fen())
  await waitLines(3, 5)
  checkLines(await linesShown(page), c.fen(), 3)
  await page.select("#multipv", "1")
  await waitLines(1, 5)
  checkLines(await linesShown(page), c.fen(), 1)
  // Back a move: the lines are the first position's again.
  await page.click("#analysis-back")
  await page.waitForFunction((f) => document.getElementById("fen").value === f, {}, fen)
  await waitLines(1, 5)
  const [best] = await linesShown(page)
  checkLines([best], fen, 1)
  // A click on a line plays its first move (the line read as it is clicked: a deeper one may
  // come at any time).
  const clicked = await page.evaluate(() => {
    const li = document.querySelector("#lines li")
    const pv = li.querySelector(".pv").textContent
    li.click()
    return pv
  })
  const after = new Chess(fen)
  after.move(clicked.split(/\s+/)[1])
  await page.waitForFunction((f) => document.getElementById("fen").value === f, {}, after.fen())
  await page.close()
})

test("at a phone's width the page fits, in a game and in analysis", async () => {
  let page = await open("side=white&level=800&time=5%2B3", 375, 812)
  await typeMove(page, "d4")
  await page.waitForFunction(() => document.querySelectorAll("#moves .san").length === 2, {timeout: 30000})
  const fits = () => page.evaluate(() => ({
    scroll: document.documentElement.scrollWidth,
    board: document.getElementById("board").getBoundingClientRect().right,
  }))
  let f = await fits()
  assert.ok(f.scroll <= 375 && f.board <= 375, `fits: ${JSON.stringify(f)}`)
  await settle(page)
  await page.screenshot({path: join(artefacts, "game-phone.png"), fullPage: true})
  await page.close()
  page = await open(`mode=analysis&fen=${encodeURIComponent("8/5pk1/6p1/8/2Q5/6P1/5PK1/3q4 w - - 0 40")}`, 375, 812)
  await page.waitForFunction(() => document.querySelectorAll("#lines li").length === 3, {timeout: 60000})
  await new Promise((r) => setTimeout(r, 1500))
  f = await fits()
  assert.ok(f.scroll <= 375 && f.board <= 375, `fits: ${JSON.stringify(f)}`)
  await page.screenshot({path: join(artefacts, "analysis-phone.png"), fullPage: true})
  await page.close()
})

test("without cross-origin isolation the page plays and analyses with the single-threaded engine", async () => {
  const page = await browser.newPage()
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(`console error: ${m.text()} (not isolated)`)
  })
  page.on("pageerror", (e) => problems.push(`page error: ${e.message} (not isolated)`))
  // The page itself without the isolation headers (its response's headers dropped on the way);
  // what it loads comes as served.
  const cdp = await page.createCDPSession()
  cdp.on("Fetch.requestPaused", async (e) => {
    const responseHeaders = e.responseHeaders.filter((h) => !/^cross-origin-(opener|embedder)-policy$/i.test(h.name))
    const {body, base64Encoded} = await cdp.send("Fetch.getResponseBody", {requestId: e.requestId})
    cdp.send("Fetch.fulfillRequest", {
      requestId: e.requestId,
      responseCode: e.responseStatusCode,
      responseHeaders,
      body: base64Encoded ? body : Buffer.from(body).toString("base64"),
    })
  })
  await cdp.send("Fetch.enable", {patterns: [{urlPattern: "*", resourceType: "Document", requestStage: "Response"}]})
  await page.goto(base + "?side=black&level=1000", {waitUntil: "load"})
  await page
    .waitForFunction(() => document.getElementById("engine-state").textContent.includes("thread"), {timeout: 30000})
    .catch(async (e) => {
      throw new Error(`${e.message}: ${await page.evaluate(() => document.getElementById("engine-state").textContent)}`)
    })
  assert.equal(await page.evaluate(() => [self.crossOriginIsolated, window.kestrovaPage.engine.url]).then((x) => x.join(" ")), "false kestrova.js")
  assert.match(await page.$eval("#engine-state", (e) => e.textContent), /· 1 thread$/)
  await page.waitForFunction(() => document.querySelectorAll("#moves .san").length === 1, {timeout: 30000})
  const c = checkShown(await shown(page))
  await typeMove(page, c.moves()[0])
  await page.waitForFunction(() => document.querySelectorAll("#moves .san").length === 3, {timeout: 30000})
  const s = await shown(page)
  checkShown(s)
  // Analysis of the game's position, two lines; a move stops the search and starts the next.
  await page.click("#mode-analyse")
  await page.select("#multipv", "2")
  const waitTwo = () =>
    page.waitForFunction(() => [...document.querySelectorAll("#lines li .meta")].filter((m) => /depth ([5-9]|\d\d)/.test(m.textContent)).length === 2, {timeout: 60000})
  await waitTwo()
  checkLines(await linesShown(page), s.fen, 2)
  const next = new Chess(s.fen)
  const reply = next.moves()[0]
  next.move(reply)
  await typeMove(page, reply)
  await page.waitForFunction((f) => document.getElementById("fen").value === f, {}, next.fen())
  await waitTwo()
  checkLines(await linesShown(page), next.fen(), 2)
  assert.equal(await page.$eval("#threads", (t) => t.disabled), true)
  await page.close()
})

test("no console or page error on any page", () => {
  assert.deepEqual(problems, [])
})
