# The two commands of this project: `make run` and `make test`.
# Everything else here is a step they are made of, usable on its own.

SHELL := /bin/bash
NATIVE := build/native
SANITIZE := build/native-sanitize
TSAN := build/native-tsan
WIN := build/win
WIN32 := build/win32
BENCH := build/bench
CONFIGURE := cmake -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
MINGW64 := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw64.cmake
MINGW32 := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw32.cmake

# A rebuild on a machine that built before (CI runs where the session built)
# takes its objects from ccache; paths relative to the checkout let another
# clone of the same sources hit the same cache.
ifneq ($(shell command -v ccache),)
export CMAKE_C_COMPILER_LAUNCHER ?= ccache
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
endif

.PHONY: test run dist screenshots setup native sanitize win win-run win32 test-native test-sanitize test-tsan test-win bench bench-win clean

test: setup
	@$(MAKE) --no-print-directory test-native test-sanitize test-tsan test-win win32
	@echo "make test: every build and test passed"

run: setup win-run
	@scripts/run $(WIN)

setup:
	@scripts/setup

# The setup program for Windows, with the deliverables of the 64-bit build
# and a demo recording: build/dist/lumiview-setup.exe.
dist: setup
	@$(CONFIGURE) $(MINGW64) -S . -B $(WIN) >/dev/null
	@cmake --build $(WIN) --target dist
	@mkdir -p build/dist && cp $(WIN)/dist/lumiview-setup.exe build/dist/
	@echo "build/dist/lumiview-setup.exe"

# The README's pictures (docs/images), taken again by the tests that draw
# them: the installed viewer, a mosaic page of a real recording (which needs
# ../shared/data) and the search dialog.
screenshots: setup
	@$(CONFIGURE) $(MINGW64) -S . -B $(WIN) >/dev/null
	@cmake --build $(WIN) --target InstallerTest PageImagesTest ViewerSearchTest
	@scripts/test-win $(WIN) -R '^(InstallerTest|PageImagesTest|ViewerSearchTest)$$'
	@mkdir -p docs/images
	@cp $(WIN)/screenshots/installed-viewer-page100.png docs/images/viewer-page100.png
	@cp $(WIN)/screenshots/PageImages-bbc2-298-mosaics.png docs/images/mosaic-page.png
	@cp $(WIN)/screenshots/viewer-search-dialog.png docs/images/search-dialog.png

native:
	@$(CONFIGURE) -S . -B $(NATIVE) >/dev/null
	@cmake --build $(NATIVE)

sanitize:
	@$(CONFIGURE) -S . -B $(SANITIZE) -DTTX_SANITIZE=address,undefined >/dev/null
	@cmake --build $(SANITIZE)

win:
	@$(CONFIGURE) $(MINGW64) -S . -B $(WIN) >/dev/null
	@cmake --build $(WIN)

# Only what scripts/run uses (the deliverables and the tools it drives), in
# the same tree as `win`, so a later `make test` builds just the rest.
win-run:
	@$(CONFIGURE) $(MINGW64) -S . -B $(WIN) >/dev/null
	@cmake --build $(WIN) --target run_programs

# The original platform was 32-bit: everything must still compile for it.
win32:
	@$(CONFIGURE) $(MINGW32) -S . -B $(WIN32) >/dev/null
	@cmake --build $(WIN32)

test-native: native
	@ctest --test-dir $(NATIVE) --output-on-failure --no-tests=error -j2

test-sanitize: sanitize
	@ctest --test-dir $(SANITIZE) --output-on-failure --no-tests=error -j2

# The concurrency tests under ThreadSanitizer: only they are built and run.
test-tsan:
	@$(CONFIGURE) -S . -B $(TSAN) -DTTX_SANITIZE=thread >/dev/null
	@cmake --build $(TSAN) --target concurrency_tests
	@ctest --test-dir $(TSAN) --output-on-failure --no-tests=error -L concurrency

test-win: win
	@scripts/test-win $(WIN)

# Measurements through the Windows layer, under Wine.
bench-win: win
	@scripts/bench-win $(WIN)

# Native release build of the benchmarks, run with the ratios to libzvbi.
bench: setup
	@cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DTTX_BENCH=ON -S . -B $(BENCH) >/dev/null
	@cmake --build $(BENCH) --target benchmarks
	@scripts/bench $(BENCH)

clean:
	rm -rf build
