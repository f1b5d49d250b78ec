#!/bin/bash
# The built program as a user meets it: under a real X server (Xvfb), keys
# from xdotool. Starts Ferrix on a throw-away INI file, opens the Message Log
# window with Alt+L, closes it, exits with Alt+X, and checks the exit status
# and the INI file's SESSION. Keeps screenshots in the build tree.
#
#   main_window_e2e.sh FERRIX SHOT_DIR
set -u
ferrix=$(realpath "$1")
shots=$(realpath -m "$2")
mkdir -p "$shots"
work=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 "$work/run"
unset QT_QPA_PLATFORM

printf '[_config_]\nSESSION=e2e\nAUTOSTART=0\n\n[e2e]\nHOST=127.0.0.1\n' > "$work/Ferrix.INI"
cd "$work"
"$ferrix" -i "$work/Ferrix.INI" > "$work/ferrix.log" 2>&1 &
app=$!

main=$(timeout 20 xdotool search --sync --onlyvisible --name "^Ferrix$" | head -n1)
[ -n "$main" ] || fail "no main window"
sleep 0.5
import -window root "$shots/main_window.png" 2>/dev/null

xdotool windowfocus --sync "$main" key --clearmodifiers alt+l
log=$(timeout 10 xdotool search --sync --onlyvisible --name '^Message Log$' | head -n1)
[ -n "$log" ] || fail "Alt+L opened no Message Log window"
sleep 0.3
import -window root "$shots/message_log.png" 2>/dev/null
xdotool windowfocus --sync "$log" key --clearmodifiers alt+c
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Message Log$' > /dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Message Log$' > /dev/null 2>&1 && fail "the Message Log window did not close"

# Alt+O opens "Options"; "&Ferrix Options..." opens "Program Options";
# "Alter&nate Screen Layout" and Enter save it and lay the window out again.
gone() { ! xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
xdotool windowfocus --sync "$main" key --clearmodifiers alt+o
options=$(timeout 10 xdotool search --sync --onlyvisible --name '^Options$' | head -n1)
[ -n "$options" ] || fail "Alt+O opened no Options"
xdotool windowfocus --sync "$options" key --clearmodifiers alt+f
program=$(timeout 10 xdotool search --sync --onlyvisible --name '^Program Options$' | head -n1)
[ -n "$program" ] || fail "Ferrix Options... opened no Program Options"
sleep 0.3
import -window root "$shots/program_options.png" 2>/dev/null
xdotool windowfocus --sync "$program" key --clearmodifiers alt+n
sleep 0.3
xdotool key --clearmodifiers Return
waitfor 10 gone '^Program Options$' || fail "Program Options did not close"
xdotool windowfocus --sync "$options" key Escape
waitfor 10 gone '^Options$' || fail "Options did not close"
grep -qx 'LAYOUT=1' "$work/Ferrix.INI" || fail "LAYOUT not saved: $(cat "$work/Ferrix.INI")"
sleep 0.5
import -window root "$shots/main_window_alternate.png" 2>/dev/null
cmp -s "$shots/main_window.png" "$shots/main_window_alternate.png" && fail "the window was not laid out again"

# "&About" opens the about box.
xdotool windowfocus --sync "$main" key --clearmodifiers alt+a
about=$(timeout 10 xdotool search --sync --onlyvisible --name '^About$' | head -n1)
[ -n "$about" ] || fail "Alt+A opened no About"
sleep 0.3
import -window root "$shots/about.png" 2>/dev/null
xdotool windowfocus --sync "$about" key Escape
waitfor 10 gone '^About$' || fail "About did not close"

close_with_alt_x "$main" "$app"
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/ferrix.log")"
grep -qx 'SESSION=e2e' "$work/Ferrix.INI" || fail "SESSION not written: $(cat "$work/Ferrix.INI")"
echo "main window e2e: passed (screenshots in $shots)"
