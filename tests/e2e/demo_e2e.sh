#!/bin/bash
# The README's run command on a machine with a display: scripts/demo starts
# its server and opens the main window on the demo profile; OK in "Ferrix
# Setup" connects, the remote pane shows the demo folder /pub, Alt+X ends it.
#
#   demo_e2e.sh FERRIX SOURCE_DIR SHOT_DIR
set -u
ferrix=$(realpath "$1")
source=$(realpath "$2")
shots=$(realpath -m "$3")
mkdir -p "$shots"
work=$(mktemp -d)
demo="" xvfb=""
trap 'kill $demo $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/demo.out" >&2; exit 1; }
source "$source/tests/support/xvfb.sh"
/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null || { echo "SKIP: pyftpdlib is not installed"; exit 0; }
start_xvfb "$work"
unset QT_QPA_PLATFORM

FERRIX="$ferrix" "$source/scripts/demo" > "$work/demo.out" 2>&1 &
demo=$!
setup=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ferrix Setup$' | head -n1)
[ -n "$setup" ] || fail "the demo opened no Ferrix Setup"
xdotool windowfocus --sync "$setup" key Return
log=$(sed -n 's/^The log goes to \(.*\); close.*/\1/p' "$work/demo.out")
[ -n "$log" ] || fail "the demo did not say where its log goes"
waitfor 20 grep -q '^257 "/pub"' "$log" || fail "the demo folder was not entered"
waitfor 20 grep -q '^226' "$log" || fail "the demo folder was not listed"
sleep 0.5
import -window root "$shots/demo_connected.png" 2>/dev/null
main=$(xdotool search --onlyvisible --name '^Ferrix 127.0.0.1$' | head -n1)
[ -n "$main" ] || fail "no connected main window"
xdotool windowfocus --sync "$main" key --clearmodifiers alt+x
waitfor 20 bash -c "! kill -0 $demo 2>/dev/null" || fail "the demo did not end"
wait "$demo"
status=$?
[ "$status" = 0 ] || fail "the demo ended with status $status"
echo "demo e2e: passed"
