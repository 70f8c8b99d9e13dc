# Quick start: `make run` sets up and starts the editor, `make test` sets up and runs every test.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all deps build build-asan run test clean

all: build

deps:
	@tools/deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)

run: build
	./build/tonewright $(ARGS)

test: build build-asan
	tools/test.sh

clean:
	rm -rf build build-asan build-fuzz
