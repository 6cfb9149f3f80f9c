#!/bin/sh
# Runs ctest in a build folder, extra arguments to ctest. A test program that
# ends badly is named with its exit code or signal in the test's output, and
# the whole output of each failed test is kept in
# <build>/Testing/failed/<date and time>/<test>.txt. The last lines name the
# tests that were skipped (a test that needs what the machine lacks, such as
# the right to mount a small file system), each with its reason, then the
# tests that failed, in any group, each with the lines that say how.
#
# The suite runs in groups side by side, each with a Wine prefix,
# wineserver, X display and desktop of its own, and each under one
# persistent wineserver, so that each test process starts fast. The tests
# that hold a lock (the foreground, zqserver's pipes, service starts) wait
# for each other within a group only: what they share lives in the
# wineserver, the display and the prefix. A group takes whole test folders
# (ctest labels: tests/CMakeLists.txt), since the tests of one folder share
# the files of its build folder. Each group after the first runs in a fresh
# copy of the first's prefix, and its output follows the first's.
. "$(dirname "$0")/wine-env.sh"
require_wine
export VANTOREL_NOTE_STATUS=1
build="${BUILD_DIR:-$here/build/$VANTOREL_ARCH}"
# The groups' folders. The tests that hold the foreground, and those that
# hold zqserver's pipes, run one at a time within a group: the longer of
# those two chains sets a group's length. The folders are spread so that
# each group's chains, and all its tests, take about as long as the others'
# (the times of a whole run: the frame toolkit's window tests alone hold the
# foreground about as long as a group lasts). Below 8 processors the fourth
# group's folders run in the first, and below 6 the third's too: more groups
# would only crowd each other. A folder named in no group runs in the first.
second='components|enable40|job_sheets|runlog|schedules|scripts|zqdb32'
third='agent|batch_sheets|console|console_shell|diagram|model|seguard'
fourth='batch|controls|editor|framework|oscalls|server'
cores=$(nproc)
if [ "$cores" -ge 8 ]; then
  groups="second third fourth"
elif [ "$cores" -ge 6 ]; then
  groups="second third"
  fourth=""
else
  groups="second"
  third=""
  fourth=""
fi
# A prefix that Wine made by itself has no virtual desktop: the GUI tests
# refuse to run off it.
"$here/tools/prefix.sh" || exit 1
cd "$build" || exit 1
mkdir -p Testing && rm -f Testing/*.xml Testing/*.log

# Together the groups run half as many tests again as the machine has
# cores (rounded up, at least 2 each): a test spends most of its time waiting
# on the programs it drives, not on the processor.
count=$(( $(echo $groups | wc -w) + 1 ))
jobs=$(( (cores * 3 / 2 + count - 1) / count ))
[ "$jobs" -ge 2 ] || jobs=2
# A test's wait ends on what it waits for; its bound, given for a quiet
# machine, is scaled (tests/support/wait_bound.h): the fewer processors the
# tests share, the later what they wait for comes. 2 on 8 processors, 8 on 2.
export VANTOREL_WAIT_SCALE="${VANTOREL_WAIT_SCALE:-$(( cores >= 8 ? 2 : 16 / cores ))}"

# group NAME [ctest arguments]: one group's ctest, with its JUnit file
# Testing/NAME.xml, under the wineserver already started.
group() {
  name=$1
  shift
  case $name in
    first) labels="^($second${third:+|$third}${fourth:+|$fourth})\$"; option=-LE ;;
    second) labels="^($second)\$"; option=-L ;;
    third) labels="^($third)\$"; option=-L ;;
    fourth) labels="^($fourth)\$"; option=-L ;;
  esac
  ctest --output-on-failure --no-label-summary -j"$jobs" --output-junit Testing/"$name".xml "$option" "$labels" "$@"
}
# ctest lists the tests of each program that changed by running it, and
# writes the list into the build folder: done once, before the groups start,
# as two at once would write the same lists; the folders side by side, as
# ctest lists one program after another.
start_wineserver
listings=""
for folder in tests/*/; do
  (cd "$folder" && ctest -N >/dev/null) &
  listings="$listings $!"
done
wait $listings
pids=""
for name in $groups; do
  rm -rf "$WINEPREFIX-$name" && cp -a "$WINEPREFIX" "$WINEPREFIX-$name" || exit 1
  (
    export WINEPREFIX="$WINEPREFIX-$name"
    start_wineserver
    group "$name" "$@"
    status=$?
    stop_wineserver
    exit $status
  ) >"Testing/$name.log" 2>&1 &
  pids="$pids $!"
done
rc=0
group first "$@" || rc=1
stop_wineserver
for pid in $pids; do
  wait "$pid" || rc=1
done
for name in $groups; do
  echo "== the $name group of the tests"
  cat "Testing/$name.log"
done

# The tests that were skipped, with their reasons, and the failed tests with
# how they failed, from the groups' JUnit files; each failed test's whole
# output is kept.
kept=""
if [ $rc -ne 0 ]; then
  kept="$build/Testing/failed/$(date +%Y%m%d-%H%M%S)"
  mkdir -p "$kept"
fi
/usr/bin/python3 "$here/tools/junit-summary.py" ${kept:+--keep "$kept"} Testing/*.xml
[ -z "$kept" ] || echo "The output of each failed test is kept in $kept."
exit $rc
