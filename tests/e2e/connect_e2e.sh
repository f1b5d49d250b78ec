#!/bin/bash
# A session as a user runs it: under a real X server (Xvfb), keys and clicks
# from xdotool, against a real FTP server (pyftpdlib on 127.0.0.1). Alt+C
# opens "Ferrix Setup", Enter confirms the saved profile, the remote listing
# arrives, a click selects a remote file and "<" receives it, Alt+X ends the
# program. Checks the received bytes, the exit status and that FERRIX_LOG
# holds the whole exchange; keeps screenshots in the build tree.
#
#   connect_e2e.sh FERRIX SOURCE_DIR SHOT_DIR
set -u
ferrix=$(realpath "$1")
source=$(realpath "$2")
shots=$(realpath -m "$3")
mkdir -p "$shots"
work=$(mktemp -d)
app="" server="" xvfb=""
trap 'kill $app $server $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/ferrix.log" ] && cat "$work/ferrix.log" >&2; exit 1; }
source "$source/tests/support/xvfb.sh"

/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null || { echo "SKIP: pyftpdlib is not installed"; exit 0; }
mkdir -p "$work/root/pub" "$work/local"
printf 'the file the user receives\r\nsecond line\n' > "$work/root/pub/readme.txt"
start_ftp_session "$source" "$work"

cd "$work/local"
"$ferrix" -i "$work/Ferrix.INI" > "$work/stdout.log" 2>&1 &
app=$!
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ferrix$' | head -n1)
[ -n "$main" ] || fail "no main window"

connect_with_setup "$main" "$work" "$shots/ferrix_setup.png"
sleep 0.5
import -window root "$shots/main_window_connected.png" 2>/dev/null

# The first entry of the remote file list (at the default 500 x 440 its
# first row is near x 280, y 152 of the window), then "<".
xdotool mousemove --window "$main" 280 152 click 1
sleep 0.3
xdotool key --clearmodifiers less
waitfor 20 test -f "$work/local/readme.txt" || fail "nothing was received"
waitfor 10 grep -q 'Received .* transfer succeeded' "$work/ferrix.log" || fail "the receive did not end"
cmp -s <(tr -d '\r' < "$work/root/pub/readme.txt") "$work/local/readme.txt" \
  || cmp -s "$work/root/pub/readme.txt" "$work/local/readme.txt" || fail "the received bytes differ"

close_with_alt_x "$main" "$app"
[ "$status" = 0 ] || fail "exit status $status"
for line in 'USER ann' 'PASS x*' 'CWD /pub' 'RETR readme.txt' 'QUIT'; do
  grep -q "^$line" "$work/ferrix.log" || fail "FERRIX_LOG lacks \"$line\""
done
grep -q secret "$work/ferrix.log" && fail "the password reached the log"
echo "connect e2e: passed (screenshots in $shots)"
