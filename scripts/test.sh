#!/usr/bin/env bash
# The whole suite, as `make test` runs it: the plain build, ASan+UBSan,
# TSan (the threaded tests), the fuzz corpora and the package. The two
# tests that wait out the real two-minute limits (label slow) mostly sleep:
# they run from the ASan build in the background while the other stages
# go on, and the suite waits for them at the end.
#   scripts/test.sh     (JOBS and CMAKE_FLAGS as in the Makefile)
set -eu
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
flags=${CMAKE_FLAGS:-}
log=build-asan/slow-tests.log
slow=

stage() { echo "== $* ($(date +%T))"; }
# shellcheck disable=SC2317  # called by the trap
finish() {
  if [ -n "$slow" ]; then
    pkill -P "$slow" 2>/dev/null || true
    kill "$slow" 2>/dev/null || true
  fi
}
trap finish EXIT

stage plain
# shellcheck disable=SC2086
cmake -S . -B build $flags >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" -LE slow)

stage "ASan+UBSan"
# shellcheck disable=SC2086
cmake -S . -B build-asan -DTAZVIK_SANITIZE=address,undefined $flags >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1
(cd build-asan && exec ctest --output-on-failure -j 2 -L slow) >"$log" 2>&1 &
slow=$!
(cd build-asan && ctest --output-on-failure -j "$jobs" -LE slow)

stage TSan
# shellcheck disable=SC2086
cmake -S . -B build-tsan -DTAZVIK_SANITIZE=thread $flags >/dev/null
cmake --build build-tsan -j "$jobs"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" -L 'threaded|tsan')

stage fuzz
make --no-print-directory test-fuzz
stage package
make --no-print-directory test-package

stage "the two-minute limits"
status=0
wait "$slow" || status=$?
slow=
cat "$log"
exit "$status"
