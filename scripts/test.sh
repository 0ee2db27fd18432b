#!/usr/bin/env bash
# The whole suite, as `make test` runs it: the plain build and its tests,
# ASan+UBSan, TSan (the threaded tests and two whole games), the fuzz
# corpora and the package. Tests that wait on the clock run beside the
# builds only where they stand the load: the two that wait out the real
# two-minute limits (label slow) run from the ASan build beside everything
# after it, and the TSan tests beside the fuzz and package builds; a
# background run's output is shown when it has ended. The builds give way
# to those tests (nice 19), and use Ninja where it is installed. The end
# is a table of each step's wall and CPU seconds.
#   scripts/test.sh     (JOBS, TEST_JOBS and CMAKE_FLAGS as in the Makefile)
set -eu
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Tests at once, within one run.
test_jobs=${TEST_JOBS:-$((jobs > 8 ? jobs : 8))}
flags=${CMAKE_FLAGS:-}
began=$SECONDS
times=
declare -A running  # a background run's name: its pid, log and start

# CPU seconds of the children a shell (this one, or the pid given) has
# waited for.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%.1f", ($14 + $15) / hz }' "/proc/${1:-$$}/stat"; }
# A line of the table of times: name, wall seconds, CPU seconds.
record() {
  local line
  line=$(awk -v n="$1" -v s="$2" -v c="$3" 'BEGIN { printf "%-22s %4d s wall %6.1f s CPU", n, s, c }')
  echo "== $line"
  times+="$line"$'\n'
}

# step NAME COMMAND...: in the foreground.
step() {
  local name=$1 start=$SECONDS used
  shift
  echo "== $name ($(date +%T))"
  used=$(cpu)
  "$@"
  record "$name" $((SECONDS - start)) "$(awk -v a="$(cpu)" -v b="$used" 'BEGIN { print a - b }')"
}

# start NAME DIR COMMAND...: in DIR in the background, its output kept in
# DIR/NAME.log until finish NAME; its own times, at its end, in
# DIR/NAME.times.
start() {
  local name=$1 dir=$2 log
  shift 2
  log=$dir/$(tr -c 'A-Za-z0-9\n' - <<<"$name")
  echo "== $name ($(date +%T)), in the background"
  (
    me=$BASHPID
    since=$SECONDS
    status=0
    (cd "$dir" && exec "$@") || status=$?
    echo "$((SECONDS - since)) $(cpu "$me")" >"$log.times"
    exit "$status"
  ) >"$log.log" 2>&1 &
  running[$name]="$! $log"
}

# finish NAME: waits for it, shows its output; stops the suite if it failed.
finish() {
  local pid log wall used status=0
  read -r pid log <<<"${running[$1]}"
  wait "$pid" || status=$?
  unset "running[$1]"
  cat "$log.log"
  read -r wall used <"$log.times"
  record "$1" "$wall" "$used"
  [ "$status" = 0 ] || { echo "== $1 failed" >&2; exit "$status"; }
}

# A process and everything it started, children first.
stop_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do stop_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
# shellcheck disable=SC2317  # called by the trap
stop_running() {
  local name pid log
  for name in "${!running[@]}"; do
    read -r pid log _ <<<"${running[$name]}"
    stop_tree "$pid"
    echo "== $name stopped unfinished: $log.log" >&2
  done
}
trap stop_running EXIT

# Ninja when it is there: on two cores it builds the same tree several
# seconds sooner than make. It only chooses for a new build folder; one
# that exists keeps its generator. The package stage is left to debhelper's.
gen=()
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null; then gen=(env CMAKE_GENERATOR=Ninja); fi
configure() {
  # shellcheck disable=SC2086
  "${gen[@]}" cmake -S . -B "$1" "${@:2}" $flags >/dev/null
}
build() { configure "$@" && nice -n 19 cmake --build "$1" -j "$jobs"; }

step plain build build
step "plain tests" ctest --test-dir build --output-on-failure -j "$test_jobs" -LE slow

# The two-minute waits are built first, so that they run beside the rest.
configure build-asan -DTAZVIK_SANITIZE=address,undefined
mapfile -t slow < <(ctest --test-dir build-asan -N -L slow | sed -n 's/^ *Test *#[0-9]*: //p')
step "ASan+UBSan slow ones" nice -n 19 cmake --build build-asan -j "$jobs" --target "${slow[@]}"
export ASAN_OPTIONS=detect_leaks=1
start "the two-minute limits" build-asan ctest --output-on-failure -j 2 -L slow
step "ASan+UBSan" build build-asan -DTAZVIK_SANITIZE=address,undefined
step "ASan+UBSan tests" ctest --test-dir build-asan --output-on-failure -j "$test_jobs" -LE slow

step TSan build build-tsan -DTAZVIK_SANITIZE=thread
start "TSan tests" build-tsan env TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$test_jobs" -L 'threaded|tsan'
step fuzz "${gen[@]}" nice -n 19 make --no-print-directory test-fuzz
step package nice -n 19 make --no-print-directory test-package

finish "TSan tests"
finish "the two-minute limits"
record "make test" $((SECONDS - began)) "$(cpu)"
printf '== times\n%s' "$times"
