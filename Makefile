# The two commands of the README. Both are self-contained on a fresh Debian 12 machine.
.PHONY: test run build deps asan tsan clean

JOBS ?= $(shell nproc)

deps:
	@tools/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build build -j $(JOBS)

test: build
	@ctest --test-dir build --output-on-failure -j $(JOBS) -LE 'fuzz|bench'

run: build
	@tools/run-system

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ctest --test-dir build-asan --output-on-failure -j $(JOBS) -LE 'fuzz|bench'

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -LE 'fuzz|bench'

clean:
	@rm -rf build build-asan build-tsan
