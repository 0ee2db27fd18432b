#!/usr/bin/env bash
# The whole suite, as `make test` runs it: the plain build, ASan+UBSan,
# TSan (the threaded tests), the fuzz corpora and the package. The two
# tests that wait out the real two-minute limits (label slow) mostly sleep:
# they run from the ASan build in the background while the other stages
# go on, and the suite waits for them at the end. Each stage ends with
# its wall and CPU seconds.
#   scripts/test.sh     (JOBS, TEST_JOBS and CMAKE_FLAGS as in the Makefile)
set -eu
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Most tests wait on the real clock rather than use a core: more of them
# run at once than there are cores.
test_jobs=${TEST_JOBS:-$((jobs > 8 ? jobs : 8))}
flags=${CMAKE_FLAGS:-}
log=build-asan/slow-tests.log
slow=

# CPU seconds of the children this shell has waited for.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%.1f", ($14 + $15) / hz }' /proc/$$/stat; }
name=
times=
began=$SECONDS
cpu_began=$(cpu)
# Ends the stage before (its line in the table of times) and starts the next.
stage() {
  local now=$SECONDS used line
  used=$(cpu)
  if [ -n "$name" ]; then
    line=$(awk -v n="$name" -v s=$((now - began)) -v c="$used" -v b="$cpu_began" \
      'BEGIN { printf "%-18s %4d s wall %6.1f s CPU", n, s, c - b }')
    echo "== $line"
    times+="$line"$'\n'
  fi
  name=$*
  began=$now
  cpu_began=$used
  [ -z "$name" ] || echo "== $name ($(date +%T))"
}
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
stage "plain tests"
(cd build && ctest --output-on-failure -j "$test_jobs" -LE slow)

stage "ASan+UBSan"
# shellcheck disable=SC2086
cmake -S . -B build-asan -DTAZVIK_SANITIZE=address,undefined $flags >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1
(cd build-asan && exec ctest --output-on-failure -j 2 -L slow) >"$log" 2>&1 &
slow=$!
stage "ASan+UBSan tests"
(cd build-asan && ctest --output-on-failure -j "$test_jobs" -LE slow)

stage TSan
# shellcheck disable=SC2086
cmake -S . -B build-tsan -DTAZVIK_SANITIZE=thread $flags >/dev/null
cmake --build build-tsan -j "$jobs"
stage "TSan tests"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$test_jobs" -L 'threaded|tsan')

stage fuzz
make --no-print-directory test-fuzz
stage package
make --no-print-directory test-package

stage "the two-minute limits"
status=0
wait "$slow" || status=$?
slow=
cat "$log"
stage
printf '== times\n%s' "$times"
exit "$status"
