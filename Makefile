# Build, run and test the engine. `make run` starts the engine in this folder, where its book
# kesbook.pgn lies; `make test` installs what the tests need and runs all of them.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all build run test deps test-release test-sanitize test-tools install clean

all: build

build:
	@command -v cmake >/dev/null && command -v g++ >/dev/null || \
	  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake g++ make)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKESTROVA_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target kestrova

run: build
	./$(BUILD)/kestrova

deps:
	sh tools/install-test-deps

test: deps test-release test-sanitize test-tools

test-release:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTROVA_TESTS=ON >/dev/null
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS) --timeout 900

test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_SANITIZE=ON -DKESTROVA_TESTS=ON >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -L quick --timeout 900

test-tools:
	@for t in tools/test-*; do [ -x "$$t" ] || continue; echo "== $$t"; "$$t" || exit 1; done

install: build
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/kestrova
	install -m 755 $(BUILD)/kestrova $(DESTDIR)$(PREFIX)/bin/kestrova
	install -m 644 kesbook.pgn $(DESTDIR)$(PREFIX)/share/kestrova/kesbook.pgn

clean:
	rm -rf build build-sanitize build-fuzz
