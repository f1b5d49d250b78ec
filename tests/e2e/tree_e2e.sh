#!/bin/bash
# A whole folder as a user receives it: under a real X server (Xvfb), keys
# and clicks from xdotool, against a real FTP server (pyftpdlib on
# 127.0.0.1, its data slowed so the transfer can be watched). Alt+C and Enter
# connect with the saved profile, a click selects the remote directory, "<"
# receives it with everything under it while "Xfer Status" shows each file,
# Alt+X ends the program. Checks the tree name for name and byte for byte,
# the count of files in the log and the exit status; keeps screenshots of the
# window during and after the tree and of the dialog in the build tree.
#
#   tree_e2e.sh FERRIX SOURCE_DIR SHOT_DIR
set -u
ferrix=$(realpath "$1")
source=$(realpath "$2")
shots=$(realpath -m "$3")
mkdir -p "$shots"
work=$(mktemp -d)
app="" server="" xvfb=""
trap 'kill $app $server $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/ferrix.log" ] && tail -n 40 "$work/ferrix.log" >&2; exit 1; }
source "$source/tests/support/xvfb.sh"

/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null || { echo "SKIP: pyftpdlib is not installed"; exit 0; }
rate=16384
mkdir -p "$work/root/pub/tree/sub/deeper" "$work/root/pub/tree/empty" "$work/local"
# Three files of three times the rate: each stops half way for a moment.
for f in tree/first.bin tree/sub/second.bin tree/sub/deeper/third.bin; do
  head -c $((3 * rate)) /dev/urandom > "$work/root/pub/$f"
done
printf 'small\n' > "$work/root/pub/tree/sub/small.txt"
start_ftp_session "$source" "$work" --rate=$rate

cd "$work/local"
"$ferrix" -i "$work/Ferrix.INI" > "$work/stdout.log" 2>&1 &
app=$!
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ferrix$' | head -n1)
[ -n "$main" ] || fail "no main window"

connect_with_setup "$main" "$work"
sleep 0.5

# The second entry of the remote directory list ("..", then "tree"): at the
# default 500 x 440 its row is near x 280, y 75 of the window. Then "<".
xdotool mousemove --window "$main" 280 75 click 1
sleep 0.3
import -window root "$shots/tree_selected.png" 2>/dev/null
xdotool key --clearmodifiers less
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Xfer Status$' | head -n1)
[ -n "$dialog" ] || fail "no Xfer Status while the tree came"
sleep 0.5
import -window root "$shots/tree_during.png" 2>/dev/null
import -window "$dialog" "$shots/tree_progress_dialog.png" 2>/dev/null
tree_done() { awk '/\(1 of 4\)/ {f = 1} f && /transfer succeeded/ {n++} END {exit n < 4}' "$work/ferrix.log"; }
waitfor 40 tree_done || fail "the tree's four files did not all come"
gone() { ! xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
waitfor 10 gone '^Xfer Status$' || fail "Xfer Status stayed after the tree"
sleep 1
import -window root "$shots/tree_after.png" 2>/dev/null

diff -r "$work/root/pub/tree" "$work/local/tree" > "$work/diff.txt" || fail "the tree differs: $(cat "$work/diff.txt")"
[ -d "$work/local/tree/empty" ] || fail "the empty directory did not come"
for n in 1 2 3 4; do
  grep -q "receiving .* ($n of 4)" "$work/ferrix.log" || fail "no file $n of 4 in the log"
done

close_with_alt_x "$main" "$app"
[ "$status" = 0 ] || fail "exit status $status"
echo "tree e2e: passed (screenshots in $shots)"
