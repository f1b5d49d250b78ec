#!/bin/bash
# A first run as a new user meets it: an empty home, no INI file anywhere,
# under a real X server. The main window must open with the default
# placement, and ending the program must leave nothing behind. A run that
# does save something (here the start-up profile's name, at close) makes
# the INI file in the configuration directory, private to the user.
#
#   first_run_test.sh FERRIX
set -u
ferrix=$(realpath "$1")
work=$(mktemp -d)
app="" xvfb=""
trap '[ -n "$app" ] && kill $app 2>/dev/null; kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY FERRIX_LOG
mkdir -m 0700 "$work/home" "$work/cwd" "$work/xdg" "$work/run" "$work/tmp"
export HOME="$work/home" XDG_CONFIG_HOME="$work/xdg" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
# No session bus: where D-Bus autolaunches one (dbus-x11) it would write
# ~/.dbus into the empty home, and only what Ferrix writes is checked here.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/no-session-bus"
cd "$work/cwd"

# Starts Ferrix with the given arguments, checks its window, ends it with Alt+X.
run_and_close() {
  "$ferrix" "$@" > "$work/out.txt" 2>&1 &
  app=$!
  main=$(timeout 20 xdotool search --sync --onlyvisible --name "^Ferrix$" | head -n1)
  [ -n "$main" ] || fail "no main window: $(cat "$work/out.txt")"
  sleep 0.5
  geometry=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: //p')
  [ "$geometry" = 500x440 ] || fail "the main window is $geometry, not the default 500x440"
  # A dialog the first run opens over the window (the connect dialog) is cancelled.
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    [ "$w" = "$main" ] || xdotool windowfocus --sync "$w" key --clearmodifiers Escape 2>/dev/null
  done
  close_with_alt_x "$main" "$app"
  app=""
  [ "$status" = 0 ] || fail "exit status $status: $(cat "$work/out.txt")"
}

written() { find "$work/home" "$work/cwd" "$work/xdg" -mindepth 1 | sort; }

run_and_close
[ -z "$(written)" ] || fail "a run that saved nothing wrote: $(written)"

# The start-up profile's name is remembered at close: the first thing saved.
run_and_close -p first
ini="$work/xdg/ferrix/Ferrix.INI"
[ -f "$ini" ] || fail "no INI file in the configuration directory; written: $(written)"
[ "$(written)" = "$(printf '%s\n%s' "$work/xdg/ferrix" "$ini")" ] || fail "more was written: $(written)"
[ "$(stat -c %a "$ini")" = 600 ] || fail "the INI file has mode $(stat -c %a "$ini")"
[ "$(stat -c %a "$work/xdg/ferrix")" = 700 ] || fail "the configuration directory has mode $(stat -c %a "$work/xdg/ferrix")"
grep -qx 'SESSION=first' "$ini" || fail "SESSION not saved: $(cat "$ini")"
echo "first run: passed"
