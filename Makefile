# make        build the programs: build/tazvik, build/tazvik-check and
#             build/tazvik-league
# make play   a local game on the shipped files, in run/
# make demo   the demonstration run, in run/
# make check  the quick loop: the plain build and its tests, but for the
#             two that wait out the real two-minute limits (key, stall)
# make test   the whole suite: plain, ASan+UBSan, TSan (threaded tests and a
#             whole game), the fuzz corpora as regression tests and the
#             package (scripts/test.sh; the two-minute waits run in the
#             background meanwhile)
# make fuzz   each fuzz target for FUZZ_SECONDS (default 60)
# make bench  every benchmark, one table
# make screenshots  docs/*.png: the opening screen, a level and the hall of
#             fame, rendered by headless Chromium
# make install PREFIX=/opt/bbs   the programs in PREFIX/bin, the game files
#             in the door directory PREFIX/share/tazvik (default /usr/local)
# make package  the source and binary packages from debian/, built by
#             dpkg-buildpackage in build-package/ (package/build.sh), and
#             tazvik_<version>_<arch>.deb copied here; installs what it
#             needs first, as `make deps` does
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Tests at once: most wait on the real clock, so at least 8 on any machine.
TEST_JOBS ?= $(shell j=$(JOBS); echo $$((j > 8 ? j : 8)))
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
# Every program `make install` installs.
PROGRAMS = tazvik tazvik-check tazvik-league

.PHONY: all run build install package play demo check screenshots test test-plain test-asan test-tsan test-fuzz test-package fuzz bench deps clean

all: build

deps:
	@scripts/deps.sh

build:
	@cmake -S . -B build $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS) --target $(PROGRAMS) manpages

install: build
	cmake --install build --prefix $(PREFIX)

run: build
	@mkdir -p run
	@for f in content/Tazvik.*; do n=$$(basename $$f); [ "$$n" = Tazvik.HiS ] && [ -e run/$$n ] || cp $$f run/$$n; done

package:
	@scripts/deps.sh package
	@JOBS=$(JOBS) package/build.sh build-package

play: run
	@cd run && ../build/tazvik 0

demo: run
	@cd run && ../build/tazvik 0 DEMO

screenshots: deps build
	@scripts/screenshots.sh

test: deps
	@JOBS=$(JOBS) TEST_JOBS=$(TEST_JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/test.sh

check: deps
	cmake -S . -B build $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(TEST_JOBS) -LE slow

test-plain:
	cmake -S . -B build $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(TEST_JOBS)

test-asan:
	cmake -S . -B build-asan -DTAZVIK_SANITIZE=address,undefined $(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(TEST_JOBS)

test-tsan:
	cmake -S . -B build-tsan -DTAZVIK_SANITIZE=thread $(CMAKE_FLAGS) >/dev/null
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(TEST_JOBS) -L 'threaded|tsan'

test-fuzz:
	@if [ -f fuzz/CMakeLists.txt ]; then \
	  CXX=clang++ cmake -S . -B build-fuzz -DTAZVIK_FUZZ=ON -DTAZVIK_TESTS=OFF $(CMAKE_FLAGS) >/dev/null && \
	  cmake --build build-fuzz -j $(JOBS) && fuzz/run.sh regress build-fuzz; \
	fi

# lintian on the source and binary packages, hardening-check on the
# programs, then the unpacked checker on the unpacked game files.
test-package: package
	package/check.sh build-package/tazvik_*.changes

fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DTAZVIK_FUZZ=ON -DTAZVIK_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run.sh fuzz build-fuzz $(FUZZ_SECONDS)

bench:
	@TAZVIK_BENCH_DEPS=1 scripts/deps.sh
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAZVIK_BENCH=ON -DTAZVIK_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build-bench -j $(JOBS)
	bench/run.sh build-bench

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench build-package
