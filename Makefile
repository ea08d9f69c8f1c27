# The two commands of the README. Both are self-contained on a fresh Debian 12 machine.
.PHONY: test run build deps asan tsan clean page-api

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

clean:
	@rm -rf build build-asan build-tsan
