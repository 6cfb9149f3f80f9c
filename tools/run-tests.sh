#!/bin/sh
# Runs ctest in a build folder, extra arguments to ctest. A test program that
# ends badly is named with its exit code or signal in the test's output, and
# the whole output of each failed test is kept in
# <build>/Testing/failed/<date and time>/<test>.txt.
#
# The suite runs in two halves side by side, each with a Wine prefix,
# wineserver, X display and desktop of its own, and each under one
# persistent wineserver, so that each test process starts fast. The tests
# that hold a lock (the foreground, zqserver's pipes, service starts) wait
# for each other within a half only: what they share lives in the
# wineserver, the display and the prefix. A half takes whole test folders
# (ctest labels: tests/CMakeLists.txt), since the tests of one folder share
# the files of its build folder. The second half's prefix is a fresh copy of
# the first's, and its output follows the first's.
. "$(dirname "$0")/wine-env.sh"
require_wine
export VANTOREL_NOTE_STATUS=1
build="${BUILD_DIR:-$here/build/$VANTOREL_ARCH}"
# The second half's folders: about half the time spent holding each lock. A
# folder not named here runs in the first half.
second='^(batch|batch_sheets|batch_view|components|console_shell|diagram|engine|job_sheets|mail|model|oscalls|schedules|seguard|zqdb32)$'
# A prefix that Wine made by itself has no virtual desktop: the GUI tests
# refuse to run off it.
"$here/tools/prefix.sh" || exit 1
cd "$build" || exit 1
rm -rf "$WINEPREFIX-second" && cp -a "$WINEPREFIX" "$WINEPREFIX-second" || exit 1
mkdir -p Testing && rm -f Testing/first.xml Testing/second.xml

# Together the halves run as many tests at once as the machine has cores.
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 2 ] || jobs=2
# A test's wait ends on what it waits for; its bound, given for a quiet
# machine, is scaled (tests/support/wait_bound.h): the fewer processors the
# tests share, the later what they wait for comes. 2 on 8 processors, 8 on 2.
cores=$(nproc)
export VANTOREL_WAIT_SCALE="${VANTOREL_WAIT_SCALE:-$(( cores >= 8 ? 2 : 16 / cores ))}"

# half NAME LABEL-OPTION [ctest arguments]: one half's ctest, with its JUnit
# file Testing/NAME.xml, under the wineserver already started.
half() {
  name=$1 option=$2
  shift 2
  ctest --output-on-failure --no-label-summary -j"$jobs" --output-junit Testing/"$name".xml "$option" "$second" "$@"
}
# ctest lists the tests of each program that changed by running it, and
# writes the list into the build folder: done once, before the halves start,
# as two at once would write the same lists; the folders side by side, as
# ctest lists one program after another.
start_wineserver
listings=""
for folder in tests/*/; do
  (cd "$folder" && ctest -N >/dev/null) &
  listings="$listings $!"
done
wait $listings
second_log=Testing/second.log
(
  export WINEPREFIX="$WINEPREFIX-second"
  start_wineserver
  half second -L "$@"
  status=$?
  stop_wineserver
  exit $status
) >"$second_log" 2>&1 &
second_pid=$!
first_rc=0
half first -LE "$@" || first_rc=$?
stop_wineserver
second_rc=0
wait "$second_pid" || second_rc=$?
echo "== the second half of the tests"
cat "$second_log"
rc=$((first_rc | second_rc))

# Each failed test's whole output, from the halves' JUnit files.
if [ $rc -ne 0 ]; then
  kept="$build/Testing/failed/$(date +%Y%m%d-%H%M%S)"
  mkdir -p "$kept"
  /usr/bin/python3 - "$kept" Testing/first.xml Testing/second.xml <<'EOF'
import re, sys, xml.etree.ElementTree as tree
kept = sys.argv[1]
for junit in sys.argv[2:]:
    try:
        cases = tree.parse(junit).getroot().iter("testcase")
    except (OSError, tree.ParseError):
        continue
    for case in cases:
        if case.get("status") in ("fail", "timeout", "notrun") or case.find("failure") is not None:
            name = re.sub(r"[^A-Za-z0-9._-]", "_", case.get("name", "unnamed"))
            with open(f"{kept}/{name}.txt", "w") as out:
                out.write(case.findtext("system-out") or "")
EOF
  echo "The output of each failed test is kept in $kept."
fi
exit $rc
