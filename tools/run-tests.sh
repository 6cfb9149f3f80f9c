#!/bin/sh
# Runs ctest in a build folder with one persistent wineserver, so that each
# test process starts fast; extra arguments go to ctest. A test program that
# ends badly is named with its exit code or signal in the test's output, and
# the whole output of each failed test is kept in
# <build>/Testing/failed/<date and time>/<test>.txt.
. "$(dirname "$0")/wine-env.sh"
require_wine
export VANTOREL_NOTE_STATUS=1
build="${BUILD_DIR:-$here/build/$VANTOREL_ARCH}"
# A prefix that Wine made by itself has no virtual desktop: the GUI tests
# refuse to run off it.
"$here/tools/prefix.sh" || exit 1
start_wineserver
cd "$build" || exit 1
ctest --output-on-failure -j"$(nproc)" "$@"
rc=$?
stop_wineserver

# ctest's log of the run holds every test's output, until the next run.
if [ $rc -ne 0 ] && [ -f Testing/Temporary/LastTest.log ]; then
  kept="$build/Testing/failed/$(date +%Y%m%d-%H%M%S)"
  mkdir -p "$kept"
  awk -v kept="$kept" '
    match($0, /^[0-9]+\/[0-9]+ Testing: /) {
      name = substr($0, RLENGTH + 1); text = ""; passed = 0
    }
    name != "" { text = text $0 "\n" }
    name != "" && /^Test Pass/ { passed = 1 }
    name != "" && index($0, "\"" name "\" time elapsed:") == 1 {
      if (!passed) {
        file = name; gsub(/[^A-Za-z0-9._-]/, "_", file)
        printf "%s", text > (kept "/" file ".txt"); close(kept "/" file ".txt")
      }
      name = ""
    }
  ' Testing/Temporary/LastTest.log
  echo "The output of each failed test is kept in $kept."
fi
exit $rc
