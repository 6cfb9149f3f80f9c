# Sourced by the build and test scripts: sets the Windows architecture the
# build targets, VANTOREL_ARCH, and the Wine variables for it.
# The target is x86_64 (64-bit Windows) unless VANTOREL_ARCH=i686 asks for
# 32-bit Windows programs; those build on every machine but run only where
# the kernel runs 32-bit programs and Wine's i386 half is installed. Stored
# records keep their fixed 32-bit layouts on both targets.
here=$(cd "$(dirname "$0")/.." && pwd)

# Without Wine's preloader (Debian ships none), Wine maps its fixed areas,
# the shared user data page at 0x7ffe0000 among them, only after the C heap
# has been placed above the loader; randomised, that heap now and then sits
# on the page and Wine ends at start ("failed to map the shared user data").
# So the scripts run themselves, and every Wine process under them, without
# address randomisation, unless the kernel refuses it.
case "$0" in
  tools/*|*/tools/*)
    if [ -z "$VANTOREL_NO_RANDOMISE" ] &&
       setarch "$(uname -m)" -R true 2>/dev/null; then
      export VANTOREL_NO_RANDOMISE=1
      exec setarch "$(uname -m)" -R "$0" "$@"
    fi ;;
esac
export VANTOREL_ARCH="${VANTOREL_ARCH:-x86_64}"
case "$VANTOREL_ARCH" in
  x86_64|i686) ;;
  *) echo "VANTOREL_ARCH is x86_64 (the default) or i686, not \"$VANTOREL_ARCH\"." >&2; exit 1 ;;
esac
export WINEDEBUG="${WINEDEBUG:--all}"
# Xlib looks for the user's X resource files again on each lookup while it has
# found none (two failed opens and a uname, hundreds of times a second while
# windows come and go): an empty resource file is found once.
export XENVIRONMENT="${XENVIRONMENT:-/dev/null}"
if [ "$VANTOREL_ARCH" = i686 ]; then
  export WINEARCH=win32 WINE=/usr/lib/wine/wine
else
  export WINEARCH=win64 WINE=/usr/lib/wine/wine64 WINELOADER=/usr/lib/wine/wine64
fi
export WINEPREFIX="${WINEPREFIX:-$here/build/prefix-$VANTOREL_ARCH}"

# wine_runs: whether this machine runs the target's Windows programs.
# require_wine: ends the calling script, saying why, where it does not.
wine_runs() {
  "$WINE" --version >/dev/null 2>&1
}
require_wine() {
  wine_runs && return 0
  if [ "$VANTOREL_ARCH" != i686 ]; then
    echo "Wine does not run here ($WINE): run tools/setup.sh." >&2
  elif [ ! -e "$WINE" ]; then
    echo "32-bit Wine is not installed: run VANTOREL_ARCH=i686 tools/setup.sh (make setup ARCH=i686)." >&2
  else
    echo "This machine cannot run 32-bit Wine ($WINE --version fails: the kernel" \
         "runs no 32-bit programs), so the i686 programs build here but cannot" \
         "run; the default target, x86_64, runs here." >&2
  fi
  exit 1
}

# One persistent wineserver for a run of many test processes, so that each
# starts fast; Wine's system processes are kept off the caller's output.
# Windows need an X display: start_wineserver first starts a private Xvfb
# (it picks a free display number and reports it through -displayfd) and
# exports DISPLAY, so that every Wine process, wineboot's included, shares
# it; then one Wine desktop "Vantorel", kept until the end (keep_desktop),
# that all windows of the prefix live on. stop_wineserver ends what
# start_wineserver started, by process id.
# start_wineserver FILE appends what the wineserver prints to FILE: it says
# there why it ended a process (a protocol error, for one).
VANTOREL_DESKTOP=Vantorel,1280x1024
start_display() {
  command -v Xvfb >/dev/null 2>&1 || return 0
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$displayfile" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  tries=0
  while [ ! -s "$displayfile" ] && [ $tries -lt 100 ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
    tries=$((tries + 1))
  done
  display=$(cat "$displayfile")
  rm -f "$displayfile"
  if [ -z "$display" ]; then
    kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    return 1
  fi
  export DISPLAY=":$display"
}
# Wine closes a desktop a second after the last program on it (its own
# program aside) has ended; the next program makes it anew and starts its
# program again, and a program that came while the desktop's program was
# ending, or that waited for one that ended before it made the desktop's
# window, could make no window at all. So a program that waits for a key
# that never comes (its input is a pipe whose both ends it holds) stays on
# the desktop until stop_wineserver: the desktop and its program are made
# once, here, and outside any test's job.
keep_desktop() {
  keeper=$(mktemp -u)
  mkfifo "$keeper" || return 1
  exec 9<>"$keeper"
  rm -f "$keeper"
  "$WINE" cmd /c pause <&9 >/dev/null 2>&1 &
  keeper_pid=$!
  exec 9<&-
}
start_wineserver() {
  start_display
  wineserver -p </dev/null >/dev/null 2>>"${1:-/dev/null}"
  "$WINE" wineboot </dev/null >/dev/null 2>&1
  if [ -n "$xvfb_pid" ]; then
    "$WINE" explorer /desktop="$VANTOREL_DESKTOP" </dev/null >/dev/null 2>&1 &
    desktop_pid=$!
    keep_desktop
  fi
}
stop_wineserver() {
  [ -n "$keeper_pid" ] && kill "$keeper_pid" 2>/dev/null
  [ -n "$desktop_pid" ] && kill "$desktop_pid" 2>/dev/null
  wineserver -k </dev/null >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  keeper_pid=""
  desktop_pid=""
  xvfb_pid=""
}
