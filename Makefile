# Quick start: `make run` sets up and starts the editor, `make test` sets up and runs every test.
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local
# What tools/deps.sh installs: run (building and running), deb (and packaging), test (and testing).
DEPS ?= run

.PHONY: all deps build build-asan run test fuzz-long install deb clean

all: build

deps:
	@tools/deps.sh $(DEPS)

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)

# Only what running needs: the editor and junosim, not the tests and benchmarks.
run: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS) --target tonewright junosim
	./build/tonewright $(ARGS)

test: DEPS = test
test: build build-asan
	JOBS=$(JOBS) tools/test.sh

# Each fuzz target for FUZZ_SECONDS (default 600) instead of the 20 s of `make test`.
fuzz-long: DEPS = test
fuzz-long: deps
	JOBS=$(JOBS) FUZZ_SECONDS=$${FUZZ_SECONDS:-600} tools/fuzz.sh

# PREFIX=/usr/local by default; DESTDIR=... stages the files elsewhere.
install: build
	cmake --install build --prefix $(PREFIX)

# build/tonewright_VERSION_ARCH.deb; install it with `sudo apt install ./build/tonewright_*.deb`.
deb: DEPS = deb
deb: build
	cd build && cpack -G DEB

clean:
	rm -rf build build-asan build-fuzz
