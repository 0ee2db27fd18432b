#!/usr/bin/env bash
# Runs every benchmark against a Release build and prints one table:
# figure, measured value, target, met or missed. Benchmarks never fail the
# run; the details of each (per-run figures, warnings) go to the log.
#   bench/run.sh [BUILD_DIR]      (default build-bench)
# TAZVIK_BENCH_QUICK=1 shortens the windows (for trying the scripts out);
# TAZVIK_BENCH_RUNS sets how many runs the side-by-side takes the spread of
# (default 5, each about 10 s).
set -u
build=${1:-build-bench}
bin=$build/bench
log=$build/bench.log
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
quick=${TAZVIK_BENCH_QUICK:-0}

for t in tazvik-bench-mirror tazvik-bench-door tazvik-bench-pty tazvik-bench-floor tazvik-bench-replay tazvik-bench-league \
  tazvik-bench-league-mail; do
  [ -x "$bin/$t" ] || { echo "missing $bin/$t: build with -DTAZVIK_BENCH=ON first" >&2; exit 1; }
done

: >"$log"
step() { echo "== $*" >&2; echo "== $*" >>"$log"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)

if [ "$quick" = 1 ]; then
  min_time=0.1 idle=2 keys=50 starts=5 pace_window=5000 runs=1 window=3000 scale="50 100" scale_window=2000
else
  min_time=0.5 idle=10 keys=200 starts=20 pace_window=30000 runs=5 window=8000 scale="50 100 200 300 500" scale_window=5000
fi
runs=${TAZVIK_BENCH_RUNS:-$runs}

# 1. The mirror against libvterm, stream by stream (MB/s from CPU time).
step "mirror throughput"
"$bin/tazvik-bench-mirror" --benchmark_format=csv --benchmark_min_time="$min_time" 2>>"$log" |
  tee -a "$log" |
  awk -F, '
    /^"MirrorWrite\// { split($1, n, "/"); s = n[2]; gsub(/"/, "", s); ours[s] = $6; order[++count] = s }
    /^"libvterm\//    { split($1, n, "/"); s = n[2]; gsub(/"/, "", s); vt[s] = $6 }
    END {
      for (i = 1; i <= count; i++) {
        s = order[i]
        ratio = vt[s] > 0 ? ours[s] / vt[s] : 0
        printf "ROW\tMirror: %s stream, MirrorWrite / libvterm\t%.0f / %.0f MB/s = %.2fx\t>= 3x\t%s\n",
               s, ours[s] / 1e6, vt[s] / 1e6, ratio, (ratio >= 3 ? "met" : "MISSED")
      }
    }' >>"$rows"

# 2-6. The real door on socketpairs; pace and scale beside the floor.
step "idle cost"
"$bin/tazvik-bench-door" idle "$idle" 2>>"$log" >>"$rows"
step "key latency"
"$bin/tazvik-bench-door" latency "$keys" 2>>"$log" >>"$rows"
step "start-up"
"$bin/tazvik-bench-door" startup "$starts" 2>>"$log" >>"$rows"
step "pace accuracy"
"$bin/tazvik-bench-door" pace "$pace_window" 2>>"$log" >>"$rows"
step "scale"
# shellcheck disable=SC2086
"$bin/tazvik-bench-door" scale $scale --window="$scale_window" 2>>"$log" >>"$rows"

# 7. Local drawing against the wire.
step "local drawing"
"$bin/tazvik-bench-door" local 2>>"$log" >>"$rows"

step "signals"
"$bin/tazvik-bench-door" signals "$starts" 2>>"$log" >>"$rows"

# 8. Beside worm and nsnake on pseudo-terminals, at the same steps per second.
step "side by side ($runs runs)"
"$bin/tazvik-bench-pty" "$runs" "$window" 2>>"$log" >>"$rows"

# 9. Records: re-play speed and bytes, from whole games played in process.
step "records"
"$bin/tazvik-bench-replay" 2>>"$log" >>"$rows"

# 10. The league's pass, every entry a ten-level game, beside libsodium
# checking the same signatures and the rules re-playing the same games alone.
step "league pass"
"$bin/tazvik-bench-league" --benchmark_format=csv --benchmark_min_time="$min_time" 2>>"$log" |
  tee -a "$log" |
  awk -F, '
    /^"BM_/ {
      split($1, n, "/"); name = n[1]; gsub(/"/, "", name); t[name, n[2]] = $3; c[name, n[2]] = $4
      if (!(n[2] in seen)) { seen[n[2]] = 1; sizes[++count] = n[2] }
      if (name == "BM_MemberTakesTheBundle" && match($0, /bundle [0-9]+ bytes/)) bytes[n[2]] = substr($0, RSTART + 7, RLENGTH - 13)
    }
    END {
      for (i = 1; i <= count; i++) {
        m = sizes[i]; run = t["BM_HubNewGames", m]; cpu = c["BM_HubNewGames", m]
        floor = t["BM_VerifyHubFloor", m] + t["BM_ReplayFloor", m]
        target = m == 1000 ? "< 10 s" : "-"
        printf "ROW\tLeague hub, %d members each sending 15 new records of ten-level games (all re-played)\t%.0f ms (%.0f ms CPU; verifying and re-playing alone %.0f ms)\t%s\t%s\n",
               m, run, cpu, floor, target, (m == 1000 ? (run < 10000 ? "met" : "MISSED") : "-")
      }
      for (i = 1; i <= count; i++) {
        m = sizes[i]; run = t["BM_HubNothingNew", m]
        printf "ROW\tLeague hub, %d members, a pass with nothing new (nothing re-played)\t%.1f ms\t%s\t%s\n",
               m, run, (m == 1000 ? "< 420 ms (2x the 210 ms of version 1)" : "-"),
               (m == 1000 ? (run < 420 ? "met" : "MISSED") : "-")
      }
      for (i = 1; i <= count; i++) {
        m = sizes[i]; run = t["BM_MemberTakesTheBundle", m]; size = bytes[m] + 0
        printf "ROW\tLeague member, %d members, taking the bundle (the standings re-played)\t%.1f ms\t-\t-\n", m, run
        printf "ROW\tLeague bundle at %d members, fifteen games each, the standings records and the levels\t%.0f bytes (%.2f MiB)\t%s\t%s\n",
               m, size, size / 1048576, (m == 1000 ? "< 2 MiB" : "-"), (m == 1000 ? (size < 2097152 ? "met" : "MISSED") : "-")
      }
    }' >>"$rows"

# 11. The league over real binkd: a hub and 20 members, one whole cycle.
step "league over binkd"
"$bin/tazvik-bench-league-mail" 20 2>>"$log" >>"$rows"

load_after=$(load)
echo
echo "Tazvik benchmarks ($(date '+%Y-%m-%d %H:%M'), $(nproc) cores; load average before $load_before, after $load_after)"
grep '^ROW' "$rows" | cut -f2- |
  awk -F'\t' '
    { fig[NR] = $1; val[NR] = $2; tgt[NR] = $3; res[NR] = $4
      if (length($1) > w1) w1 = length($1); if (length($2) > w2) w2 = length($2); if (length($3) > w3) w3 = length($3) }
    END {
      if (w1 < 6) w1 = 6; if (w2 < 14) w2 = 14; if (w3 < 6) w3 = 6
      printf "%-" w1 "s  %-" w2 "s  %-" w3 "s  %s\n", "Figure", "Measured value", "Target", "Result"
      line = ""; for (i = 0; i < w1 + w2 + w3 + 6 + 6; i++) line = line "-"; print line
      for (i = 1; i <= NR; i++) printf "%-" w1 "s  %-" w2 "s  %-" w3 "s  %s\n", fig[i], val[i], tgt[i], res[i]
    }'
echo "(details: $log)"
exit 0
