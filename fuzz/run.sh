#!/usr/bin/env bash
# Runs the libFuzzer targets built in BUILD (BUILD/fuzz/<name>_fuzz), each
# with its corpus fuzz/corpus/<name>/.
#
#   fuzz/run.sh regress BUILD          every corpus file once; fails on any crash
#   fuzz/run.sh fuzz BUILD SECONDS     each target SECONDS long on a scratch copy
#                                      of its corpus (BUILD/fuzz-scratch), then a
#                                      table of executions and coverage
set -u

usage() {
  echo "usage: $0 regress BUILD | $0 fuzz BUILD SECONDS" >&2
  exit 2
}

[ $# -ge 2 ] || usage
mode=$1
build=$(cd "$2" 2>/dev/null && pwd) || { echo "$0: no build folder $2" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
corpora=$here/corpus
# Inputs up to twice the runtime's file buffer, so its refills get fuzzed.
max_len=8192

targets=()
for source in "$here"/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  binary=$build/fuzz/${name}_fuzz
  if [ ! -x "$binary" ]; then
    echo "$0: $binary is missing (configure with -DTAZVIK_FUZZ=ON and build)" >&2
    exit 2
  fi
  targets+=("$name")
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

regress() {
  local failed=0 name files log
  for name in "${targets[@]}"; do
    files=()
    if [ -d "$corpora/$name" ]; then
      while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$corpora/$name" -type f -print0 | sort -z)
    fi
    if [ ${#files[@]} -eq 0 ]; then
      echo "fuzz regress: $name has no corpus" >&2
      failed=1
      continue
    fi
    log=$(mktemp)
    if "$build/fuzz/${name}_fuzz" "${files[@]}" >"$log" 2>&1; then
      printf 'fuzz regress: %-10s %3d inputs ok\n' "$name" ${#files[@]}
    else
      echo "fuzz regress: $name FAILED" >&2
      tail -n 40 "$log" >&2
      failed=1
    fi
    rm -f "$log"
  done
  return $failed
}

# The last value of a "stat::<key>: N" line, or of "<key>: N" in the last
# status line of libFuzzer's log.
stat_of() { sed -n "s/^stat::$2: *\([0-9]*\).*/\1/p" "$1" | tail -n 1; }
status_of() { grep -E '^#[0-9]+' "$1" | tail -n 1 | sed -n "s/.* $2: \([0-9]*\).*/\1/p"; }

fuzz() {
  local seconds=$1 failed=0 name scratch corpus log start end seeds found execs cov ft artifacts
  scratch=$build/fuzz-scratch
  mkdir -p "$scratch"
  local table=() crashed=()
  for name in "${targets[@]}"; do
    corpus=$scratch/$name/corpus
    artifacts=$scratch/$name/artifacts
    rm -rf "${scratch:?}/$name"
    mkdir -p "$corpus" "$artifacts"
    [ -d "$corpora/$name" ] && cp "$corpora/$name"/* "$corpus"/ 2>/dev/null
    seeds=$(find "$corpus" -type f | wc -l)
    log=$scratch/$name/fuzz.log
    echo "fuzz: $name for ${seconds}s ..."
    start=$(date +%s)
    "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=$max_len -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1
    end=$(date +%s)
    execs=$(stat_of "$log" number_of_executed_units)
    cov=$(status_of "$log" cov)
    ft=$(status_of "$log" ft)
    found=$(( $(find "$corpus" -type f | wc -l) - seeds ))
    if ls "$artifacts"/* >/dev/null 2>&1; then
      failed=1
      crashed+=("$name")
      echo "fuzz: $name CRASHED; inputs kept in $artifacts:" >&2
      ls "$artifacts" >&2
      grep -E 'ERROR|invariant failed|runtime error|SUMMARY' "$log" | head -n 10 >&2
    fi
    table+=("$(printf '%-10s %12s %6s %7s %9s %6ss' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found" $((end - start)))")
  done
  echo
  printf '%-10s %12s %6s %7s %9s %7s\n' target executions cov ft new-input time
  printf '%s\n' "${table[@]}"
  echo "(new inputs stay in $scratch; copy only the telling ones into fuzz/corpus)"
  [ $failed -eq 0 ] || echo "fuzz: crashes in ${crashed[*]} (see $scratch/<target>/artifacts)" >&2
  return $failed
}

case $mode in
  regress) regress ;;
  fuzz)
    [ $# -ge 3 ] || usage
    fuzz "$3"
    ;;
  *) usage ;;
esac
