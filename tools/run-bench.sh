#!/bin/sh
# Runs every benchmark program (*_bench.exe) of the build under Wine and
# prints its figures, two ways: pinned to one processor, then unpinned.
# VANTOREL_BENCH_WAYS (make bench WAYS=...) names the ways to run: "pinned",
# "unpinned" or both (the default). A program whose run takes less than
# half a minute runs three times, and each figure printed is the median of
# its three runs (a goal's verdict worked out again from the median figure).
# At the end the lines that give a ratio or a goal are printed again,
# each way's under the other's.
#
# Anchors: a benchmark compares its figure with one measured in the same run
# by something else (SQLite, Python's mail modules, ...). Each script
# bench/<area>/*_anchor.py runs first, under Debian's /usr/bin/python3, in the
# build folder of its area (so that files it writes land on the same disk as
# the benchmark's), and prints lines "NAME VALUE". Every such line becomes
# the environment variable ANCHOR_NAME=VALUE for the benchmark programs of
# the same area (Wine passes the environment through); they read it with
# AnchorValue("NAME") from bench/bench_anchor.h and print their figure, the
# anchor's and the ratio. An anchor that fails leaves its names unset, and
# the programs print their own figures alone. Once every run of an area's
# programs is over, the script writes anchors.end in the area's build
# folder: an anchor that left peers running for the programs stops them then.
# Benchmarks that make windows get the X display and desktop the tests get.
#
# Pinned, everything runs on one processor: the benchmarks, their peers,
# Wine's server and the X display. Under Wine every window call and every
# call between our processes is a round trip to another process. On a
# virtual machine whose idle processors halt, a round trip between two
# processors waits for the host to wake the other one, 6 to 15 times as long
# as one on a single processor, and that wait, not the programs' work, would
# decide the figures of programs that make many calls. On one processor a
# figure and its anchor pay the same plain switch between processes.
# Unpinned, they run as a user runs them, on every processor.
. "$(dirname "$0")/wine-env.sh"
require_wine
build="${BUILD_DIR:-$here/build/$VANTOREL_ARCH}"
export BUILD_DIR="$build"

# One way's run: VANTOREL_BENCH_WAY names it.
if [ -n "$VANTOREL_BENCH_WAY" ]; then
  start_wineserver
  status=0
  runs=$(mktemp -d)
  for folder in "$build"/bench/*/; do
    area=$(basename "$folder")
    anchors=""
    ended=""
    for anchor in "$here"/bench/"$area"/*_anchor.py; do
      [ -e "$anchor" ] || continue
      ended="$folder"anchors.end
      rm -f "$ended"
      echo "== $(basename "$anchor")"
      output=$(cd "$folder" && /usr/bin/python3 "$anchor") || { status=1; continue; }
      echo "$output"
      anchors="$anchors$(echo "$output" | awk 'NF == 2 && $1 ~ /^[A-Za-z0-9_]+$/ { printf "ANCHOR_%s=%s ", $1, $2 }')"
    done
    for bench in "$folder"*_bench.exe; do
      [ -e "$bench" ] || continue
      echo "== $(basename "$bench")"
      rm -f "$runs"/*
      failed=0
      for run in 1 2 3; do
        began=$(date +%s)
        if ! (cd "$folder" && env $anchors "$WINE" "$bench") >"$runs/$run" 2>&1; then
          cat "$runs/$run"
          failed=1
          status=1
          break
        fi
        [ $(( $(date +%s) - began )) -lt 30 ] || break
      done
      [ $failed -eq 1 ] || /usr/bin/python3 "$here/tools/bench-median.py" "$runs"/*
    done
    [ -z "$ended" ] || : >"$ended"
  done
  rm -rf "$runs"
  stop_wineserver
  exit $status
fi

# The median script first combines sample runs and checks what it printed.
/usr/bin/python3 "$here/tools/bench-median.py" --check || exit 1

status=0
results="$build/bench-results"
mkdir -p "$results"
for way in ${VANTOREL_BENCH_WAYS:-pinned unpinned}; do
  case "$way" in
    pinned)
      # The last processor this script may run on.
      cpu=$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')
      echo "==== pinned: every program, Wine's server and the X display on processor $cpu"
      VANTOREL_BENCH_WAY=pinned taskset -c "$cpu" "$0" "$@" ;;
    unpinned)
      echo "==== unpinned: on the $(nproc) processors this script may use"
      VANTOREL_BENCH_WAY=unpinned "$0" "$@" ;;
    *) echo "VANTOREL_BENCH_WAYS names \"pinned\", \"unpinned\" or both, not \"$way\"." >&2; exit 1 ;;
  esac > "$results/$way.txt" 2>&1 || status=1
  cat "$results/$way.txt"
done
echo "==== the ratios and goals, each way (median of three where a run is short)"
/usr/bin/python3 "$here/tools/bench-median.py" --ratios "$results"/pinned.txt "$results"/unpinned.txt
exit $status
