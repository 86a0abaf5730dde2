// The engine in its Web Worker, spoken to over UCI: one line a message each way. One search runs
// at a time; a new one stops the one running and starts when its bestmove has come, so every
// bestmove belongs to the search it answers and lines of a stopped search go nowhere.

export class Engine {
  constructor(url) {
    this.url = url
    this.worker = new Worker(url)
    this.waiters = []
    this.current = null
    this.next = null
    this.options = new Map()
    this.name = ""
    this.onLine = null
    this.worker.onmessage = (e) => this.receive(String(e.data))
    this.worker.onerror = (e) => {
      e.preventDefault?.()
      this.failed = e.message || "the engine could not start"
      this.onFailure?.(this.failed)
    }
  }

  send(line) {
    this.worker.postMessage(line)
  }

  // Resolves with the first line the test accepts.
  waitFor(test) {
    return new Promise((resolve) => this.waiters.push({test, resolve}))
  }

  async start() {
    const ok = this.waitFor((l) => l === "uciok")
    this.send("uci")
    await ok
    await this.ready()
  }

  ready() {
    const ok = this.waitFor((l) => l === "readyok")
    this.send("isready")
    return ok
  }

  receive(text) {
    for (const line of text.split("\n")) {
      if (!line) continue
      this.onLine?.(line)
      if (line.startsWith("id name ")) this.name = line.slice(8)
      if (line.startsWith("option name ")) {
        const m = /^option name (.+?) type (\w+)(?: default (\S*))?(?: min (-?\d+))?(?: max (-?\d+))?/.exec(line)
        if (m) this.options.set(m[1], {type: m[2], default: m[3], min: Number(m[4]), max: Number(m[5])})
      }
      const w = this.waiters.findIndex((x) => x.test(line))
      if (w >= 0) this.waiters.splice(w, 1)[0].resolve(line)
      const s = this.current
      if (!s) continue
      if (line.startsWith("info ")) s.onInfo?.(parseInfo(line))
      else if (line.startsWith("bestmove")) {
        const parts = line.split(/\s+/)
        this.current = null
        s.resolve({move: parts[1], ponder: parts[3], stopped: s.stopped})
        this.launch()
      }
    }
  }

  setOption(name, value) {
    this.send(`setoption name ${name} value ${value}`)
  }

  // Searches: setup is a list of lines sent before the go line (options, position).
  // Resolves with {move, stopped}; a search replaced by a later one resolves stopped.
  search(setup, go, onInfo) {
    return new Promise((resolve) => {
      if (this.next) this.next.resolve({move: null, stopped: true})
      this.next = {setup, go, onInfo, resolve, stopped: false}
      if (this.current) this.stopCurrent()
      else this.launch()
    })
  }

  launch() {
    if (this.current || !this.next) return
    const s = this.next
    this.next = null
    this.current = s
    for (const l of s.setup) this.send(l)
    this.send(s.go)
  }

  // Stops whatever runs or waits; its promise resolves (stopped) when the engine has answered.
  stop() {
    if (this.next) {
      this.next.resolve({move: null, stopped: true})
      this.next = null
    }
    this.stopCurrent()
  }

  stopCurrent() {
    if (this.current && !this.current.stopped) {
      this.current.stopped = true
      this.current.onInfo = null
      this.send("stop")
    }
  }

  get busy() {
    return !!(this.current || this.next)
  }
}

// The fields of an info line: numbers, the score from the side to move, the variation.
export function parseInfo(line) {
  const t = line.split(/\s+/)
  const info = {}
  for (let i = 1; i < t.length; i++) {
    const k = t[i]
    if (k === "pv") {
      info.pv = t.slice(i + 1)
      break
    }
    if (k === "string") {
      info.string = t.slice(i + 1).join(" ")
      break
    }
    if (k === "score") {
      const kind = t[i + 1]
      const v = Number(t[i + 2])
      if (kind === "cp") info.cp = v
      else if (kind === "mate") info.mate = v
      i += 2
      if (t[i + 1] === "lowerbound" || t[i + 1] === "upperbound") info.bound = t[++i]
      continue
    }
    if (["depth", "seldepth", "multipv", "nodes", "nps", "time", "hashfull", "currmovenumber"].includes(k)) {
      info[k] = Number(t[++i])
      continue
    }
    if (k === "currmove") info.currmove = t[++i]
  }
  return info
}
