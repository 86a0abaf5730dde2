// The size of dist/web as a browser fetches it (gzip): the whole folder, the engine included, at
// most 1.5 MB. Prints each file and each part.
import {test} from "node:test"
import assert from "node:assert/strict"
import {readdirSync, readFileSync, statSync} from "node:fs"
import {dirname, join, relative, resolve} from "node:path"
import {fileURLToPath} from "node:url"
import {gzipSync} from "node:zlib"

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..")
const dist = process.env.KESTROVA_WEB_DIR || join(root, "dist", "web")
const LIMIT = 1500000

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name)
    return statSync(path).isDirectory() ? files(path) : [path]
  })
}

function part(name) {
  if (/^kestrova-mt[.-]/.test(name)) return "threaded engine"
  if (/^kestrova[.]/.test(name)) return "engine"
  if (/^(index\.html|page\.|assets\/)/.test(name)) return "page"
  return "other"
}

test("dist/web is at most 1.5 MB gzipped", (t) => {
  const rows = files(dist).map((path) => {
    const bytes = readFileSync(path)
    const name = relative(dist, path)
    return {name, part: part(name), raw: bytes.length, gzip: gzipSync(bytes, {level: 9}).length}
  })
  assert.ok(rows.some((r) => r.name === "index.html"), "the page is there")
  assert.ok(rows.some((r) => r.name === "kestrova.js"), "the engine is there")
  const parts = {}
  for (const r of rows) {
    t.diagnostic(`${r.name}: ${r.raw} bytes, ${r.gzip} gzipped`)
    parts[r.part] = (parts[r.part] || 0) + r.gzip
  }
  for (const [name, gzip] of Object.entries(parts)) t.diagnostic(`${name}: ${gzip} bytes gzipped`)
  const total = rows.reduce((s, r) => s + r.gzip, 0)
  t.diagnostic(`total: ${total} bytes gzipped (limit ${LIMIT})`)
  assert.ok(total <= LIMIT, `dist/web is ${total} bytes gzipped, over ${LIMIT}`)
})
