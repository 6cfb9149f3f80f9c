#!/bin/sh
# The console demo: zqserver, zqagent and the demo's batch under Wine in a
# scratch folder (build/console-demo) on a fresh database, then zqadmin
# connected to them, showing a script template, the demo's batch and its
# run log. On the user's X display zqadmin stays until the user closes it;
# without a display it runs on a private one, is pictured into
# build/<arch>/pictures/console-demo-script.png (the script, run to a
# breakpoint), console-demo-runlog.png (the run log) and console-demo.png (the
# batch), and closed.
. "$(dirname "$0")/wine-env.sh"
require_wine
build="${BUILD_DIR:-$here/build/$VANTOREL_ARCH}"
demo="$here/build/console-demo"
rm -rf "$demo" && mkdir -p "$demo" "$build/pictures" || exit 1
cp "$build/server/zqserver.exe" "$build/agent/zqagent.exe" "$build/console/shell/zqadmin.exe" \
   "$build/tests/console_shell/console_demo.exe" "$demo/" || exit 1
# What zqadmin reads beside itself: the tips, the help topics and file, the
# icon library, the script engine and its keywords.
cp -r "$build/console/shell/Tips.txt" "$build/console/shell/Help" "$build/console/shell/Icon Library" \
   "$build/console/shell/Enable40.dll" "$build/console/shell/serverscript.dat" "$demo/" || exit 1
cd "$demo" || exit 1
if [ -n "$DISPLAY" ] && command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1; then
  wineserver -p </dev/null >/dev/null 2>&1
  "$WINE" wineboot </dev/null >/dev/null 2>&1
  "$WINE" console_demo.exe
  status=$?
  wineserver -k </dev/null >/dev/null 2>&1
  exit $status
fi
start_wineserver
"$WINE" console_demo.exe -picture console-demo.png
status=$?
stop_wineserver
for png in console-demo*.png; do
  [ -f "$png" ] && cp "$png" "$build/pictures/$png" && echo "--- the console: $build/pictures/$png"
done
exit $status
