// Kestrova in the browser: play against the engine at a level, or analyse with it.
import {Chess, DEFAULT_POSITION, validateFen} from "chess.js"
import {Chessboard, COLOR, INPUT_EVENT_TYPE, BORDER_TYPE} from "cm-chessboard/src/Chessboard.js"
import {Markers, MARKER_TYPE} from "cm-chessboard/src/extensions/markers/Markers.js"
import {Arrows, ARROW_TYPE} from "cm-chessboard/src/extensions/arrows/Arrows.js"
import {PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE} from "cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js"
import {Engine} from "./engine.js"

const $ = (id) => document.getElementById(id)

// The levels of UCI_Elo, by rating; "full" is the engine without a limit.
const LEVELS = [800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000]
const FULL = "full"
// Without a clock the engine at full strength thinks this long a move (a level stops at its
// budget of nodes much sooner).
const NO_CLOCK_MOVETIME = 2000
const HINT_MOVETIME = 1000

const game = {
  mode: "play",
  human: "w",
  level: 1500,
  time: "none",
  startFen: DEFAULT_POSITION,
  line: [],          // the moves from startFen, verbose (chess.js)
  ply: 0,            // how many of them the board shows (analysis steps back; play is at the end)
  result: null,      // {score, reason}
  token: 0,          // changes whenever a search's answer would no longer fit the game
  thinking: false,
  hint: null,
  orientation: "w",
}

const clock = {enabled: false, base: 0, inc: 0, w: 0, b: 0, running: null, since: 0}

let engine = null
let threadsMax = 1
let board = null

// ---- the position ----

function positionAt(ply) {
  const c = new Chess(game.startFen)
  for (let i = 0; i < ply; i++) c.move(game.line[i])
  return c
}

let current = new Chess()

function rebuild() {
  current = positionAt(game.ply)
}

function turn() {
  return current.turn()
}

function uciOf(m) {
  return m.from + m.to + (m.promotion || "")
}

function positionLine() {
  const moves = game.line.slice(0, game.ply).map(uciOf)
  const start = game.startFen === DEFAULT_POSITION ? "startpos" : `fen ${game.startFen}`
  return `position ${start}${moves.length ? " moves " + moves.join(" ") : ""}`
}

// The game's end in this position, or null.
function resultOf(c) {
  const mover = c.turn() === "w" ? "Black" : "White"
  if (c.isCheckmate()) return {score: c.turn() === "w" ? "0-1" : "1-0", reason: `${mover} wins by checkmate`}
  if (c.isStalemate()) return {score: "1/2-1/2", reason: "Draw by stalemate"}
  if (c.isInsufficientMaterial()) return {score: "1/2-1/2", reason: "Draw: neither side can mate (insufficient material)"}
  if (c.isThreefoldRepetition()) return {score: "1/2-1/2", reason: "Draw by threefold repetition"}
  if (c.isDrawByFiftyMoves()) return {score: "1/2-1/2", reason: "Draw by the fifty-move rule"}
  return null
}

// Can this side still mate (for a flag: a side that cannot mate does not win on time)?
function canMate(c, colour) {
  let minors = 0
  for (const row of c.board()) {
    for (const sq of row) {
      if (!sq || sq.color !== colour) continue
      if (sq.type === "p" || sq.type === "q" || sq.type === "r") return true
      if (sq.type === "n" || sq.type === "b") minors++
    }
  }
  return minors >= 2
}

const colourName = (c) => (c === "w" ? "White" : "Black")

// A FEN the engine takes: legal for chess.js, one king each, no pawn on the first or last
// rank, the side not to move not in check. Returns an error text or null.
function fenProblem(fen) {
  const v = validateFen(fen)
  if (!v.ok) return v.error
  const placement = fen.split(/\s+/)[0]
  for (const k of ["K", "k"]) {
    const n = placement.split("").filter((ch) => ch === k).length
    if (n !== 1) return `Each side needs exactly one king`
  }
  const rows = placement.split("/")
  if (/[pP]/.test(rows[0]) || /[pP]/.test(rows[7])) return "A pawn stands on the first or last rank"
  const f = fen.split(/\s+/)
  f[1] = f[1] === "w" ? "b" : "w"
  f[3] = "-"
  try {
    if (new Chess(f.join(" ")).isCheck()) return "The side not to move is in check"
  } catch (e) {
    return String(e.message || e)
  }
  return null
}

// ---- the board ----

function humanMayMove(colour) {
  if (game.result && game.mode === "play") return false
  if (!engine && game.mode === "play") return false
  if (game.mode === "analysis") return colour === turn()
  return colour === game.human && turn() === game.human && !game.thinking
}

function onBoardInput(event) {
  if (event.type === INPUT_EVENT_TYPE.movingOverSquare) return
  if (event.type !== INPUT_EVENT_TYPE.moveInputFinished) board.removeLegalMovesMarkers()
  if (event.type === INPUT_EVENT_TYPE.moveInputStarted) {
    if (!humanMayMove(event.piece.charAt(0))) return false
    const moves = current.moves({square: event.squareFrom, verbose: true})
    board.addLegalMovesMarkers(moves)
    return moves.length > 0
  }
  if (event.type === INPUT_EVENT_TYPE.validateMoveInput) {
    const moves = current.moves({square: event.squareFrom, verbose: true}).filter((m) => m.to === event.squareTo)
    if (!moves.length) return false
    if (moves[0].promotion) {
      const colour = event.piece.charAt(0) === "w" ? COLOR.white : COLOR.black
      board.showPromotionDialog(event.squareTo, colour, (r) => {
        if (r.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
          playMove({from: event.squareFrom, to: event.squareTo, promotion: r.piece.charAt(1)})
        } else {
          showPosition(false)
        }
      })
      return true
    }
    // Played once the board has finished its own part of the move input.
    const move = {from: event.squareFrom, to: event.squareTo}
    board.state.moveInputProcess.then(() => playMove(move))
    return true
  }
}

function showPosition(animated) {
  // Only a change: each call queues a slide of its own.
  if (board.getPosition() !== current.fen().split(" ")[0]) board.setPosition(current.fen(), animated)
  board.removeMarkers(MARKER_TYPE.square)
  board.removeMarkers(MARKER_TYPE.circleDanger)
  board.removeArrows()
  const last = game.line[game.ply - 1]
  if (last) {
    board.addMarker(MARKER_TYPE.square, last.from)
    board.addMarker(MARKER_TYPE.square, last.to)
  }
  if (current.isCheck()) {
    const king = current.findPiece({type: "k", color: turn()})[0]
    if (king) board.addMarker(MARKER_TYPE.circleDanger, king)
  }
  if (game.hint) board.addArrow(ARROW_TYPE.info, game.hint.from, game.hint.to)
}

// ---- moves ----

// Plays a move given as chess.js takes it (SAN text, or {from, to, promotion}); false when illegal.
function playMove(move) {
  let made
  try {
    made = current.move(move)
  } catch {
    return false
  }
  if (!made) return false
  if (game.mode === "analysis" && game.ply < game.line.length) game.line.length = game.ply
  game.line.push(made)
  game.ply = game.line.length
  game.hint = null
  afterMove(made.color)
  return true
}

function afterMove(mover) {
  const end = resultOf(current)
  if (game.mode === "play") {
    clockMoved(mover)
    if (end) finish(end)
  }
  refresh(true)
  if (game.mode === "play" && !game.result && turn() !== game.human) engineMove()
  if (game.mode === "analysis") analyse()
}

function finish(result) {
  game.result = result
  stopClock()
  game.token++
  engine?.stop()
  game.thinking = false
}

// ---- the engine's moves ----

function levelSetup() {
  if (game.level === FULL) return ["setoption name UCI_LimitStrength value false"]
  return ["setoption name UCI_LimitStrength value true", `setoption name UCI_Elo value ${game.level}`]
}

async function engineMove() {
  if (!engine || game.result || game.mode !== "play" || turn() === game.human) return
  const token = ++game.token
  game.thinking = true
  refresh(false)
  let go = `go movetime ${NO_CLOCK_MOVETIME}`
  if (clock.enabled) {
    const now = clockNow()
    go = `go wtime ${Math.max(1, Math.round(now.w))} btime ${Math.max(1, Math.round(now.b))}` +
      (clock.inc ? ` winc ${clock.inc} binc ${clock.inc}` : "")
  }
  const setup = [...levelSetup(), "setoption name MultiPV value 1", "setoption name Threads value 1", positionLine()]
  const answer = await engine.search(setup, go)
  if (token !== game.token || answer.stopped) return
  game.thinking = false
  const m = answer.move
  if (!m || m === "0000" || m === "(none)") {
    setStatus("The engine found no move to play in this position.")
    refresh(false)
    return
  }
  const ok = playMove({from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4]})
  if (!ok) {
    setStatus(`The engine sent a move the page cannot play: ${m}`)
    console.error(`illegal engine move ${m} in ${current.fen()}`)
    refresh(false)
  }
}

async function hint() {
  if (!engine || game.mode !== "play" || game.result || turn() !== game.human || game.thinking) return
  const token = ++game.token
  game.thinking = true
  setStatus("Looking for a good move…")
  refresh(false)
  const setup = ["setoption name UCI_LimitStrength value false", "setoption name MultiPV value 1", positionLine()]
  const answer = await engine.search(setup, `go movetime ${HINT_MOVETIME}`)
  if (token !== game.token || answer.stopped) return
  game.thinking = false
  const m = answer.move
  if (m && m.length >= 4) {
    const c = new Chess(current.fen())
    try {
      const made = c.move({from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4]})
      game.hint = {from: made.from, to: made.to, san: made.san}
    } catch {
      game.hint = null
    }
  }
  refresh(false)
}

// ---- clocks ----

function parseTime(t) {
  if (!t || t === "none") return null
  const m = /^(\d+(?:\.\d+)?)\+(\d+)$/.exec(t)
  return m ? {base: Number(m[1]) * 60000, inc: Number(m[2]) * 1000} : null
}

function resetClock() {
  const tc = parseTime(game.time)
  clock.enabled = !!tc
  clock.base = tc ? tc.base : 0
  clock.inc = tc ? tc.inc : 0
  clock.w = clock.b = clock.base
  clock.running = null
}

function clockNow() {
  const now = {w: clock.w, b: clock.b}
  if (clock.running) now[clock.running] -= performance.now() - clock.since
  return now
}

function startClock() {
  if (!clock.enabled || game.result || game.mode !== "play") return
  if (clock.running === turn()) return
  stopClock()
  clock.running = turn()
  clock.since = performance.now()
}

function stopClock() {
  if (!clock.running) return
  clock[clock.running] -= performance.now() - clock.since
  clock.running = null
}

function clockMoved(mover) {
  if (!clock.enabled) return
  if (clock.running === mover) {
    stopClock()
    clock[mover] += clock.inc
  }
  startClock()
}

function flagCheck() {
  if (!clock.enabled || !clock.running || game.result) return
  const now = clockNow()
  const side = clock.running
  if (now[side] > 0) return
  stopClock()
  clock[side] = 0
  const other = side === "w" ? "b" : "w"
  if (canMate(current, other)) {
    finish({score: other === "w" ? "1-0" : "0-1", reason: `${colourName(other)} wins on time`})
  } else {
    finish({score: "1/2-1/2", reason: `Draw: ${colourName(side)}'s time ran out, but ${colourName(other)} cannot mate`})
  }
  refresh(false)
}

function formatClock(ms) {
  if (ms <= 0) return "0:00.0"
  if (ms < 10000) {
    const tenths = Math.floor(ms / 100)
    return `0:0${Math.floor(tenths / 10)}.${tenths % 10}`
  }
  const s = Math.ceil(ms / 1000)
  const h = Math.floor(s / 3600)
  const mm = Math.floor((s % 3600) / 60)
  const ss = String(s % 60).padStart(2, "0")
  return h ? `${h}:${String(mm).padStart(2, "0")}:${ss}` : `${mm}:${ss}`
}

function drawClocks() {
  const top = game.orientation === "w" ? "b" : "w"
  const bottom = top === "w" ? "b" : "w"
  const now = clockNow()
  for (const [el, side] of [[$("top-clock"), top], [$("bottom-clock"), bottom]]) {
    const show = clock.enabled && game.mode === "play"
    el.hidden = !show
    if (!show) continue
    el.textContent = formatClock(now[side])
    el.classList.toggle("running", clock.running === side)
    el.classList.toggle("low", now[side] < 10000)
  }
}

// ---- analysis ----

const analysis = {lines: [], depth: 0, drawPending: false, multipv: 3, threads: 1}

function analyse() {
  if (!engine || game.mode !== "analysis") return
  analysis.lines = []
  drawLines()
  const end = resultOf(current)
  if (current.isCheckmate() || current.isStalemate()) {
    engine.stop()
    $("lines").innerHTML = ""
    setStatus(end.reason)
    return
  }
  const token = ++game.token
  const fen = current.fen()
  const moverSign = turn() === "w" ? 1 : -1
  const setup = [
    "setoption name UCI_LimitStrength value false",
    `setoption name MultiPV value ${analysis.multipv}`,
    `setoption name Threads value ${analysis.threads}`,
    positionLine(),
  ]
  engine.search(setup, "go infinite", (info) => {
    if (token !== game.token || !info.pv || !info.pv.length) return
    const k = (info.multipv || 1) - 1
    if (k >= analysis.multipv) return
    const white = info.mate !== undefined ? {mate: info.mate * moverSign} : {cp: (info.cp || 0) * moverSign}
    analysis.lines[k] = {...white, depth: info.depth, nps: info.nps, nodes: info.nodes, san: sanLine(fen, info.pv), first: info.pv[0], bound: info.bound}
    if (!analysis.drawPending) {
      analysis.drawPending = true
      requestAnimationFrame(() => {
        analysis.drawPending = false
        if (token === game.token) drawLines()
      })
    }
  })
}

// The variation in SAN with move numbers, as far as it is legal from fen.
function sanLine(fen, pv) {
  const c = new Chess(fen)
  const out = []
  for (const m of pv) {
    let made
    try {
      made = c.move({from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4]})
    } catch {
      break
    }
    const n = made.before.split(" ")[5]
    if (made.color === "w") out.push(`${n}. ${made.san}`)
    else out.push(out.length ? made.san : `${n}… ${made.san}`)
  }
  return out.join(" ")
}

function scoreText(s) {
  if (s.mate !== undefined) return s.mate > 0 ? `#${s.mate}` : `#-${-s.mate}`
  const v = s.cp / 100
  return (v > 0 ? "+" : v < 0 ? "−" : "") + Math.abs(v).toFixed(2)
}

function formatNps(nps) {
  if (!nps) return ""
  if (nps >= 1e6) return `${(nps / 1e6).toFixed(1)} Mn/s`
  return `${Math.round(nps / 1000)} kn/s`
}

// The lines drawn into the same elements each time, so that a click on one is not lost to a
// redraw between its press and its release.
function drawLines() {
  const ol = $("lines")
  const lines = analysis.lines.filter(Boolean)
  while (ol.children.length > lines.length) ol.lastChild.remove()
  while (ol.children.length < lines.length) {
    const li = document.createElement("li")
    li.title = "Click to play this line's first move"
    for (const c of ["score", "meta", "pv"]) {
      const span = document.createElement("span")
      span.className = c
      li.append(span)
    }
    li.onclick = () => {
      const m = li.dataset.first
      if (m) playMove({from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] || undefined})
    }
    ol.append(li)
  }
  lines.forEach((l, i) => {
    const li = ol.children[i]
    const [score, meta, pv] = li.children
    const v = l.mate ?? l.cp
    score.className = "score " + (v > 0 ? "plus" : v < 0 ? "minus" : "")
    score.textContent = scoreText(l)
    meta.textContent = `depth ${l.depth} · ${formatNps(l.nps)}`
    pv.textContent = l.san
    li.dataset.first = l.first || ""
  })
  drawEvalBar(analysis.lines[0])
}

function drawEvalBar(best) {
  const bar = $("eval-bar")
  bar.hidden = game.mode !== "analysis"
  if (!best) {
    $("eval-fill").style.height = "50%"
    bar.title = ""
    return
  }
  let share
  if (best.mate !== undefined) share = best.mate > 0 ? 1 : 0
  else share = 1 / (1 + Math.exp(-best.cp / 250))
  // The share of the side at the bottom, in its colour, from the bottom.
  const fill = game.orientation === "w" ? share : 1 - share
  $("eval-fill").style.height = `${(fill * 100).toFixed(1)}%`
  $("eval-fill").classList.toggle("black-fill", game.orientation !== "w")
  bar.title = `Evaluation ${scoreText(best)}`
}

// ---- what the page shows ----

function setStatus(text) {
  $("status").textContent = text
}

function statusText() {
  if (!engine) return engineFailure || "Starting the engine…"
  if (game.result) return game.result.reason
  if (game.mode === "analysis") return `${colourName(turn())} to move`
  if (game.thinking && game.hint === null && turn() === game.human) return "Looking for a good move…"
  if (game.thinking) return "Kestrova is thinking…"
  if (game.hint) return `Hint: ${game.hint.san}`
  const check = current.isCheck() ? " (check)" : ""
  return turn() === game.human ? `Your move${check}` : `Kestrova to move${check}`
}

function levelName(level) {
  return level === FULL ? "full strength" : String(level)
}

function refresh(animated) {
  showPosition(animated)
  setStatus(statusText())
  const names = {w: "", b: ""}
  const engineName = `Kestrova${game.level === FULL ? "" : " " + levelName(game.level)}`
  if (game.mode === "play") {
    names[game.human] = "You"
    names[game.human === "w" ? "b" : "w"] = engineName
  } else {
    names.w = "White"
    names.b = "Black"
  }
  const top = game.orientation === "w" ? "b" : "w"
  $("top-name").textContent = names[top]
  $("bottom-name").textContent = names[top === "w" ? "b" : "w"]
  drawClocks()
  drawMoves()
  const fenBox = $("fen")
  if (document.activeElement !== fenBox) fenBox.value = current.fen()
  const pgnBox = $("pgn")
  if (document.activeElement !== pgnBox) pgnBox.value = pgnText()
  $("result").textContent = game.result ? `${game.result.score} — ${game.result.reason}` : ""
  const playing = game.mode === "play"
  $("takeback").disabled = !playing || game.line.length === 0
  $("resign").disabled = !playing || !!game.result || game.line.length === 0
  $("hint").disabled = !playing || !!game.result || turn() !== game.human || game.thinking
  $("analysis-back").disabled = game.ply === 0
  $("analysis-forward").disabled = game.ply >= game.line.length
  drawEvalBar(analysis.lines[0])
}

function drawMoves() {
  const ol = $("moves")
  ol.innerHTML = ""
  const firstNumber = Number(game.startFen.split(" ")[5]) || 1
  const blackFirst = game.startFen.split(" ")[1] === "b"
  let li = null
  game.line.forEach((m, i) => {
    const index = i + (blackFirst ? 1 : 0)
    if (index % 2 === 0 || !li) {
      li = document.createElement("li")
      const n = document.createElement("span")
      n.className = "n"
      n.textContent = `${firstNumber + Math.floor(index / 2)}.${index % 2 ? "…" : ""}`
      li.append(n)
      ol.append(li)
    }
    const b = document.createElement("button")
    b.type = "button"
    b.className = "san" + (i + 1 === game.ply ? " current" : "")
    b.textContent = m.san
    b.dataset.ply = String(i + 1)
    li.append(b)
  })
  const cur = ol.querySelector(".current")
  if (cur) cur.scrollIntoView({block: "nearest"})
}

function pgnText() {
  const c = new Chess(game.startFen)
  const date = new Date()
  const d = `${date.getFullYear()}.${String(date.getMonth() + 1).padStart(2, "0")}.${String(date.getDate()).padStart(2, "0")}`
  const engineName = `Kestrova${game.level === FULL ? "" : " " + game.level}`
  c.setHeader("Event", game.mode === "play" ? "Game against Kestrova" : "Analysis")
  c.setHeader("Site", "Kestrova in the browser")
  c.setHeader("Date", d)
  c.setHeader("White", game.mode === "play" ? (game.human === "w" ? "You" : engineName) : "?")
  c.setHeader("Black", game.mode === "play" ? (game.human === "b" ? "You" : engineName) : "?")
  if (game.mode === "play" && clock.enabled) c.setHeader("TimeControl", `${clock.base / 1000}+${clock.inc / 1000}`)
  for (const m of game.line) c.move(m)
  const result = game.result ? game.result.score : "*"
  c.setHeader("Result", result)
  if (game.result) c.setHeader("Termination", game.result.reason)
  let text = c.pgn({maxWidth: 72})
  if (!text.trim().endsWith(result)) text = text.trimEnd() + " " + result
  return text
}

// ---- commands ----

function newGame({fen = DEFAULT_POSITION, line = []} = {}) {
  game.token++
  engine?.stop()
  engine?.send("ucinewgame")
  game.startFen = fen
  game.line = line
  game.ply = line.length
  game.result = null
  game.thinking = false
  game.hint = null
  analysis.lines = []
  rebuild()
  resetClock()
  if (game.mode === "play") {
    game.result = resultOf(current)
    startClock()
  }
  refresh(false)
  if (game.mode === "play") engineMove()
  else analyse()
}

function takeBack() {
  if (game.mode !== "play" || !game.line.length) return
  // Back to the last position, before the end, where the player was to move.
  const startTurn = game.startFen.split(" ")[1]
  let target = game.line.length - 1
  while (target >= 0 && (target % 2 === 0 ? startTurn : startTurn === "w" ? "b" : "w") !== game.human) target--
  if (target < 0) return
  game.token++
  engine?.stop()
  game.thinking = false
  game.hint = null
  game.line.length = target
  game.ply = target
  rebuild()
  game.result = null
  if (clock.enabled) {
    stopClock()
    startClock()
  }
  refresh(false)
}

function resign() {
  if (game.mode !== "play" || game.result) return
  const winner = game.human === "w" ? "b" : "w"
  finish({score: winner === "w" ? "1-0" : "0-1", reason: `${colourName(winner)} wins: ${colourName(game.human)} resigns`})
  refresh(false)
}

function setOrientation(colour) {
  game.orientation = colour
  board.setOrientation(colour === "w" ? COLOR.white : COLOR.black)
  refresh(false)
}

function setMode(mode) {
  if (mode === game.mode) return
  game.token++
  engine?.stop()
  game.thinking = false
  game.hint = null
  if (game.mode === "analysis") {
    // Play goes on from the position shown.
    game.line.length = game.ply
  }
  game.mode = mode
  stopClock()
  $("mode-play").setAttribute("aria-pressed", String(mode === "play"))
  $("mode-analyse").setAttribute("aria-pressed", String(mode === "analysis"))
  $("play-controls").hidden = mode !== "play"
  $("analysis-controls").hidden = mode !== "analysis"
  document.body.classList.toggle("analysing", mode === "analysis")
  analysis.lines = []
  drawLines()
  game.result = mode === "play" ? resultOf(current) : null
  refresh(false)
  if (mode === "play") {
    startClock()
    engineMove()
  } else {
    analyse()
  }
}

function goToPly(ply) {
  if (game.mode !== "analysis") return
  game.ply = Math.max(0, Math.min(ply, game.line.length))
  game.hint = null
  rebuild()
  refresh(true)
  analyse()
}

// A move typed in SAN (Nf3, exd5, O-O, e8=Q) or coordinates (g1f3, e7e8q, g1-f3).
function typedMove(text) {
  const t = text.trim()
  if (!t) return false
  if (game.mode === "play" && !humanMayMove(turn())) return "It is not your move."
  const coord = /^([a-h][1-8])[-x]?([a-h][1-8])=?([qrbnQRBN])?$/.exec(t)
  if (coord) {
    const [, from, to, piece] = coord
    const options = current.moves({square: from, verbose: true}).filter((m) => m.to === to)
    if (options.length) {
      const promotion = options[0].promotion ? (piece || "q").toLowerCase() : undefined
      if (playMove({from, to, promotion})) return true
    }
  }
  const san = t.replace(/0-0-0/g, "O-O-O").replace(/0-0/g, "O-O")
  if (playMove(san)) return true
  return `Not a legal move here: ${t}`
}

function loadPgn(text) {
  const c = new Chess()
  try {
    c.loadPgn(text, {strict: false})
  } catch (e) {
    return `Cannot read this PGN: ${e.message || e}`
  }
  const headers = c.getHeaders ? c.getHeaders() : c.header()
  const start = headers.FEN || DEFAULT_POSITION
  const line = c.history({verbose: true})
  newGame({fen: start, line})
  return null
}

// ---- start-up ----

function readUrl() {
  const q = new URLSearchParams(location.search)
  const side = q.get("side")
  if (side === "black" || side === "b") game.human = "b"
  const level = q.get("level")
  if (level) {
    if (level === "full" || Number(level) >= 2050) game.level = FULL
    else if (Number(level) > 0) game.level = nearestLevel(Number(level))
  }
  const time = q.get("time")
  if (time && (time === "none" || parseTime(time))) game.time = time
  if (q.get("mode") === "analysis" || q.get("mode") === "analyse") game.mode = "analysis"
  const fen = q.get("fen")
  if (fen) {
    const problem = fenProblem(fen)
    if (problem) urlProblem = `The position in the address was not set up: ${problem}`
    else game.startFen = new Chess(fen).fen()
  }
}
let urlProblem = null
let engineFailure = null

function nearestLevel(n) {
  let best = LEVELS[0]
  for (const l of LEVELS) if (Math.abs(l - n) < Math.abs(best - n)) best = l
  return best
}

function fillSelects() {
  const level = $("level")
  for (const l of LEVELS) level.append(new Option(String(l), String(l)))
  level.append(new Option("Full strength", FULL))
  level.value = String(game.level)
  $("side").value = game.human === "w" ? "white" : "black"
  $("time").value = game.time
  if (![...$("time").options].some((o) => o.value === game.time)) {
    $("time").append(new Option(game.time.replace("+", " + "), game.time))
    $("time").value = game.time
  }
}

function fillThreads() {
  const sel = $("threads")
  sel.innerHTML = ""
  for (let t = 1; t <= threadsMax; t++) sel.append(new Option(String(t), String(t)))
  analysis.threads = Math.min(threadsMax, Math.max(1, Math.min(4, Math.floor((navigator.hardwareConcurrency || 1) / 2))))
  sel.value = String(analysis.threads)
  sel.disabled = threadsMax <= 1
  $("threads-note").textContent = threadsMax > 1 ? "" :
    "One thread: more need a cross-origin-isolated page (served with COOP and COEP headers)."
}

function wire() {
  $("mode-play").onclick = () => setMode("play")
  $("mode-analyse").onclick = () => setMode("analysis")
  $("new-game").onclick = () => {
    game.human = $("side").value === "black" ? "b" : "w"
    game.time = $("time").value
    setOrientation(game.human)
    newGame()
  }
  $("side").onchange = () => {
    const side = $("side").value === "black" ? "b" : "w"
    if (side === game.human) return
    game.human = side
    game.token++
    engine?.stop()
    game.thinking = false
    game.hint = null
    setOrientation(side)
    if (game.mode === "play" && !game.result && turn() !== game.human) engineMove()
  }
  $("level").onchange = () => {
    const v = $("level").value
    game.level = v === FULL ? FULL : Number(v)
    refresh(false)
  }
  $("time").onchange = () => {
    game.time = $("time").value
    // A clock chosen before the first move applies at once; later, from the next game.
    if (game.mode === "play" && game.line.length === 0) {
      resetClock()
      startClock()
      refresh(false)
    }
  }
  $("takeback").onclick = takeBack
  $("hint").onclick = hint
  $("flip").onclick = () => setOrientation(game.orientation === "w" ? "b" : "w")
  $("analysis-flip").onclick = () => setOrientation(game.orientation === "w" ? "b" : "w")
  $("resign").onclick = resign
  $("analysis-back").onclick = () => goToPly(game.ply - 1)
  $("analysis-forward").onclick = () => goToPly(game.ply + 1)
  $("analysis-new").onclick = () => newGame()
  $("multipv").onchange = () => {
    analysis.multipv = Number($("multipv").value)
    analyse()
  }
  $("threads").onchange = () => {
    analysis.threads = Number($("threads").value)
    analyse()
  }
  $("moves").onclick = (e) => {
    const ply = e.target?.dataset?.ply
    if (ply && game.mode === "analysis") goToPly(Number(ply))
  }
  const moveBox = $("move")
  moveBox.onkeydown = (e) => {
    if (e.key !== "Enter") return
    e.preventDefault()
    const r = typedMove(moveBox.value)
    if (r === true) {
      moveBox.value = ""
      moveBox.removeAttribute("aria-invalid")
      $("move-error").textContent = ""
    } else if (r) {
      moveBox.setAttribute("aria-invalid", "true")
      $("move-error").textContent = r
    }
  }
  $("fen-copy").onclick = () => copy($("fen").value)
  $("fen-set").onclick = () => {
    const fen = $("fen").value.trim()
    const problem = fenProblem(fen)
    $("fen-error").textContent = problem ? `Not set up: ${problem}` : ""
    if (!problem) newGame({fen: new Chess(fen).fen()})
  }
  $("fen").onkeydown = (e) => {
    if (e.key === "Enter") $("fen-set").click()
  }
  $("pgn-copy").onclick = () => copy($("pgn").value)
  $("pgn-load").onclick = () => {
    const problem = loadPgn($("pgn").value)
    $("pgn-error").textContent = problem || ""
  }
  document.addEventListener("keydown", (e) => {
    if (game.mode !== "analysis" || e.target.closest?.("input, textarea, select")) return
    if (e.key === "ArrowLeft") goToPly(game.ply - 1)
    if (e.key === "ArrowRight") goToPly(game.ply + 1)
  })
  setInterval(() => {
    flagCheck()
    drawClocks()
  }, 100)
}

async function copy(text) {
  try {
    await navigator.clipboard.writeText(text)
    setStatus("Copied.")
  } catch {
    setStatus("The browser did not allow copying: select the text and copy it.")
  }
}

// The threaded engine where the page may share memory with it, else the single-threaded one.
async function startEngine() {
  const urls = self.crossOriginIsolated ? ["kestrova-mt.js", "kestrova.js"] : ["kestrova.js"]
  for (const url of urls) {
    const e = new Engine(url)
    const failed = new Promise((resolve) => (e.onFailure = resolve))
    const result = await Promise.race([e.start().then(() => "ok"), failed])
    if (result === "ok") {
      e.onFailure = (why) => {
        engineFailure = `The engine stopped: ${why}`
        setStatus(engineFailure)
      }
      return e
    }
    e.worker.terminate()
  }
  return null
}

async function main() {
  readUrl()
  fillSelects()
  game.orientation = game.human
  board = new Chessboard($("board"), {
    position: game.startFen,
    orientation: game.orientation === "w" ? COLOR.white : COLOR.black,
    assetsUrl: "./assets/",
    style: {borderType: BORDER_TYPE.none, showCoordinates: true, animationDuration: 200},
    extensions: [{class: Markers, props: {autoMarkers: MARKER_TYPE.frame}}, {class: Arrows}, {class: PromotionDialog}],
  })
  board.enableMoveInput(onBoardInput)
  wire()
  resetClock()
  rebuild()
  threadsMax = 1
  fillThreads()
  $("play-controls").hidden = game.mode !== "play"
  $("analysis-controls").hidden = game.mode !== "analysis"
  $("mode-play").setAttribute("aria-pressed", String(game.mode === "play"))
  $("mode-analyse").setAttribute("aria-pressed", String(game.mode === "analysis"))
  document.body.classList.toggle("analysing", game.mode === "analysis")
  refresh(false)
  engine = await startEngine()
  if (!engine) {
    engineFailure = "The engine could not be started in this browser."
    $("engine-state").textContent = "No engine"
    setStatus(engineFailure)
    return
  }
  const threads = engine.options.get("Threads")
  const threaded = engine.url.includes("-mt")
  threadsMax = threaded && threads ? Math.max(1, Math.min(threads.max || 1, navigator.hardwareConcurrency || 1)) : 1
  fillThreads()
  $("engine-state").textContent = `${engine.name || "Kestrova"} · ${threaded ? `up to ${threadsMax} threads` : "1 thread"}`
  window.kestrovaPage.engine = engine
  if (urlProblem) $("fen-error").textContent = urlProblem
  newGame({fen: game.startFen})
  if (urlProblem) setStatus(urlProblem)
}

// What a test or a curious user may read: the board's pieces and the game.
window.kestrovaPage = {
  get board() { return board },
  get game() { return game },
  boardFen: () => board.getPosition(),
  // No slide of a piece is under way or waiting.
  boardIdle: () => !board.positionAnimationsQueue.workingOnPromise && board.positionAnimationsQueue.queue.length === 0,
  fen: () => current.fen(),
  sanMoves: () => game.line.map((m) => m.san),
  startFen: () => game.startFen,
  analysisLines: () => analysis.lines.filter(Boolean).map((l) => ({...l})),
}

main()
