# The two commands of the README. Both are self-contained on a fresh Debian 12 machine.
.PHONY: test run build deps asan tsan fuzz clean page-api

JOBS ?= $(shell nproc)
# The launcher's port for `make run` (it moves up to eight ports on when this one is taken).
PORT ?= 23400

deps:
	@tools/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build build -j $(JOBS)

# Progress, failures with their output, skipped tests with their reasons, and the summary.
test: build
	@JOBS=$(JOBS) tools/run-tests build

run: build
	@tools/run-system $(PORT)

# Writes docs/page-api.md from the components just built (commit it with the methods it lists).
page-api: build
	@cmake --build build --target page-api

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@JOBS=$(JOBS) tools/run-tests build-asan

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@JOBS=$(JOBS) tools/run-tests build-tsan

# Builds every fuzz target and runs each for FUZZ_SECONDS: libFuzzer under clang where clang is
# installed (tools/install-deps --fuzz installs it), the replay driver under g++ elsewhere. What
# libFuzzer finds goes to build-fuzz/fuzz-found/<target>; a crash fails its target's run.
FUZZ_SECONDS ?= 60
FUZZ_PRESET := $(if $(shell command -v clang++ 2>/dev/null),fuzz,fuzz-gcc)
fuzz: deps
	@cmake --preset $(FUZZ_PRESET) -DPP_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build build-$(FUZZ_PRESET) -j $(JOBS) --target fuzz
	@ctest --test-dir build-$(FUZZ_PRESET) -L fuzz --output-on-failure -j $(JOBS)

clean:
	@rm -rf build build-asan build-tsan build-fuzz build-fuzz-gcc
