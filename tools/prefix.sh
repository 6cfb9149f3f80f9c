#!/bin/sh
# Creates the build's Wine prefix once, with the fonts Wine needs and the
# one virtual desktop, "Vantorel", that every window of the prefix opens on;
# a program that faults there ends at once with a backtrace on its error
# output. Says so and fails where this machine cannot run the target's Wine.
set -e
. "$(dirname "$0")/wine-env.sh"
require_wine
if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  touch "$WINEPREFIX/.ready"
fi
if [ ! -f "$WINEPREFIX/.desktop" ]; then
  name=${VANTOREL_DESKTOP%%,*}
  "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d "$name" /f </dev/null >/dev/null 2>&1
  "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$name" /d "${VANTOREL_DESKTOP#*,}" /f </dev/null >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.desktop"
fi
# Wine's debugger, started on a fault (AeDebug: winedbg --auto), would show
# its crash dialog and wait for a click: the test's time-out. Without the
# dialog it prints the backtrace and ends the program.
if [ ! -f "$WINEPREFIX/.crash" ]; then
  "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.crash"
fi
