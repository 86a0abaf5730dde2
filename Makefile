# Build, run and test the engine. `make run` starts the engine in this folder, where its book
# kesbook.pgn lies; `make test` installs what the tests need and runs all of them.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all build run test deps test-release test-sanitize test-tsan test-tools install dist deb web serve clean

all: build

build:
	@command -v cmake >/dev/null && command -v g++ >/dev/null || \
	  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake g++ make)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKESTROVA_TESTS=OFF -DKESTROVA_BOOK_DIR=$(BOOKDIR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target kestrova

run: build
	./$(BUILD)/kestrova

deps:
	sh tools/test/install-test-deps

test: deps test-release test-sanitize test-tsan test-tools

test-release:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTROVA_TESTS=ON >/dev/null
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS) --timeout 900

test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_SANITIZE=ON -DKESTROVA_TESTS=ON >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -L quick --timeout 900

# The searches on several threads under ThreadSanitizer: the thread tests of this process and the
# protocol tests run with four search threads (the engine built with it too), and the input and
# output path with its reader thread; any report fails. Left out: the two whose bounds in
# milliseconds the sanitizer's slowness does not keep.
test-tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_TSAN=ON -DKESTROVA_TESTS=ON >/dev/null
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --output-on-failure -j $(JOBS) \
	  -R '^(SearchThreads|FourThreads|IoProtocol|MoveCheck|HashMemory)[.]' \
	  -E '[.](SearchmovesNodesAndMovetime|LongSearchesSayTheirCurrentRootMove)' --timeout 900

test-tools:
	@for t in tools/test/test-*; do [ -x "$$t" ] || continue; echo "== $$t"; "$$t" || exit 1; done

# Installed as Debian installs its xboard engines: the binary, its book, the man page and an
# engine plugin file that lists the engine in xboard's engine list (started in the book's folder).
BINDIR = $(PREFIX)/bin
BOOKDIR = $(PREFIX)/share/kestrova
MANDIR = $(PREFIX)/share/man/man6
PLUGINDIR = $(PREFIX)/share/games/plugins/xboard
# On the search path of every user the plugin names the bare command, as Debian's do.
ENGINE_COMMAND = $(if $(filter /usr /usr/local,$(PREFIX)),kestrova,$(BINDIR)/kestrova)

install: build
	install -d $(DESTDIR)$(BINDIR) $(DESTDIR)$(BOOKDIR) $(DESTDIR)$(MANDIR) $(DESTDIR)$(PLUGINDIR)
	install -m 755 $(BUILD)/kestrova $(DESTDIR)$(BINDIR)/kestrova
	install -m 644 kesbook.pgn $(DESTDIR)$(BOOKDIR)/kesbook.pgn
	install -m 644 doc/kestrova.6 $(DESTDIR)$(MANDIR)/kestrova.6
	# xboard reads a plugin file only after its header line: the format's keyword and version 0.0.
	{ printf 'plugin %s%s 0.0\n' sp ec; \
	  sed -e 's|@BOOKDIR@|$(BOOKDIR)|' -e 's|@COMMAND@|$(ENGINE_COMMAND)|' doc/kestrova.eng.in; } \
	  >$(DESTDIR)$(PLUGINDIR)/kestrova.eng
	chmod 644 $(DESTDIR)$(PLUGINDIR)/kestrova.eng

# Release archives for Windows x86-64 and Linux x86-64 and aarch64, each with its SHA-256 sum, in
# dist/ (reproducible: the same sources give the same bytes); the cross compilers come with
# tools/test/install-test-deps.
dist: deps
	JOBS=$(JOBS) tools/release/dist dist

# The Debian package, built with Debian's hardening flags, in dist/.
deb: deps
	JOBS=$(JOBS) tools/release/deb dist

# The engine in WebAssembly (a Web Worker, single-threaded and threaded) and the page, in dist/web
# (tools/web/build-web); emscripten comes with tools/test/install-test-deps. `make serve` serves it on
# localhost with the cross-origin isolation headers the threaded engine needs.
web:
	@command -v emcmake >/dev/null || sh tools/test/install-test-deps
	JOBS=$(JOBS) tools/web/build-web dist/web

serve:
	@[ -f dist/web/kestrova.js ] || $(MAKE) web
	node tools/web/serve.mjs dist/web

clean:
	rm -rf build-web build-web-mt
	rm -rf build build-sanitize build-fuzz build-install build-clang build-windows build-aarch64 build-deb \
	  build-dist-* build-dist-again-* build-tsan dist stress-logs
